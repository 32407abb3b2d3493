// The program's own reminder keeps the keyboard and stays in view over a maximised main
// window: a dialog of the main window (the settings, the category picker) that the window
// manager closes (its key, its close message as from a task bar) gives the keyboard back to
// the reminder that had it before,
// and the reminders opened after the "more than ten reminders" question lie above the main
// window as one or two do, in the order they opened, the newest with the keyboard. A reminder
// that falls due while another window of the program is open (a box, the category picker) lies
// above the main window at once, while that window is still open, and once it is closed; a box
// being answered keeps the keyboard meanwhile.
#include "common/datevalue.h"
#include "core/globalobjects.h"
#include "core/settings.h"
#include "desktop/DesktopProgram.h"
#include "mainwindow/frmReminder.h"
#include "mainwindow/reminders.h"
#include "model/tArticle.h"
#include "model/watchlist.h"
#include "platform/MessageBoxDialog.h"
#include "platform/clock.h"
#include "search/SearchPanel.h"
#include "search/frmCategory.h"

#include <QAction>
#include <QElapsedTimer>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <functional>

namespace {

struct Closing {
    const char* name;
    // The dialog of the main window, by its object name, and how the user opens it.
    const char* dialog;
    void (*open)(frmMain* main);
    // true: the dialog has the keyboard and the window manager's key (alt+F4) closes it; false:
    // the reminder keeps the keyboard and the task bar's "Close" closes the dialog behind it.
    bool dialogHasTheKeyboard;
};

void openOptions(frmMain* main)
{
    // The caller waits here until the dialog is closed.
    main->mainButton(QStringLiteral("settings"))->trigger();
}

// Clicks the category button until the picker shows, as a user clicks again: on a busy machine
// a click can come before the window's layout has settled and miss the button.
bool openCategoryPickerByAClick(frmMain* main)
{
    // Shown once is enough: a step run meanwhile may have closed it already.
    struct ShowSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            seen = seen || event->type() == QEvent::Show;
            return false;
        }
    } shown;
    if (frmCategory* picker = categoryWindow())
        picker->installEventFilter(&shown);
    QElapsedTimer clicked;
    return pumpUntil(
        [&] {
            if (shown.seen || openWindow(QStringLiteral("frmCategory")))
                return true;
            if (!clicked.isValid() || clicked.hasExpired(2000)) {
                // The hand comes from elsewhere: a pointer already on the spot makes no move.
                XDesktop::moveMouse(QPoint(700, 700));
                DesktopProgram::clickOn(main->searchPanel->picCat);
                clicked.start();
            }
            return false;
        },
        kDesktopWaitMs);
}

void openCategoryPicker(frmMain* main)
{
    openCategoryPickerByAClick(main);
}

const Closing kClosings[] = {
    {"the settings closed by the window manager's key", "frmOptions", openOptions, true},
    {"the settings closed by the task bar while the reminder has the keyboard", "frmOptions", openOptions, false},
    {"the category picker closed by the window manager's key", "frmCategory", openCategoryPicker, true},
    {"the category picker closed by the task bar while the reminder has the keyboard", "frmCategory", openCategoryPicker, false},
};

class ReminderKeyboard : public DesktopProgram {
protected:
    void TearDown() override
    {
        // A test that stopped half-way leaves no reminder to the next one.
        closeReminders();
        DesktopProgram::TearDown();
    }
    // The main window maximised, as the user keeps it.
    frmMain* startMaximised()
    {
        frmMain* main = start();
        if (!main)
            return nullptr;
        main->showMaximized();
        const std::uint32_t w = XDesktop::windowOf(main);
        if (!pumpUntil(
                [&] {
                    return x.atomNames(w, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"))
                           && main->windowHandle()->isExposed() && x.activeWindow() == w
                           // Qt knows where the window now lies: clicks aim by its idea.
                           && x.screenRect(w) == QRect(main->mapToGlobal(QPoint(0, 0)), main->size());
                },
                kDesktopWaitMs))
            return nullptr;
        return main;
    }
    // Articles ending in ten minutes, their reminders on.
    static void dueArticles(int count)
    {
        g_RemindDefault = 30;
        for (int i = 1; i <= count; ++i) {
            tArticle a;
            a.ArticleNo = QString::number(110000000000LL + i);
            a.ArticleName = QStringLiteral("Erinnerter Artikel ") + a.ArticleNo;
            a.EndTime = datevalue::fromDateTime(Clock::now()) + 10.0 / 1440;
            a.Remind = true;
            s_AddItemRecordsetByAD(a);
        }
    }
    static QList<frmReminder*> reminders()
    {
        QList<frmReminder*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<frmReminder*>(w); r && r->isVisible())
                found << r;
        return found;
    }
    static void closeReminders()
    {
        for (frmReminder* r : reminders())
            r->close();
        flushDeferredDeletes();
    }
};

class DialogClosedByTheWindowManager : public ReminderKeyboard, public ::testing::WithParamInterface<Closing> {};

// A window of the program that is open when a reminder falls due, and how the user closes it.
struct OpenWhenDue {
    const char* name;
    // Opens the window, runs remind while it is open (once it is on the screen), closes it as the
    // user does; false when a step could not be done.
    bool (*openRemindAndClose)(XDesktop& x, frmMain* main, const std::function<void()>& remind);
    // true: the window keeps the keyboard while the reminder comes (the user is answering it).
    bool keepsTheKeyboard;
};

// The limit's end of a box its step never answered.
void answerTheBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<MessageBoxDialog*>(w); box && box->isVisible())
            box->done(vbOK);
}

// A box of the main window, answered by a click on its button.
bool boxAnsweredByAClick(XDesktop& x, frmMain*, const std::function<void()>& remind)
{
    MessageService* recording = setMessageService(nullptr);
    bool answered = false;
    // The step's wait ends with this function, whose variables it uses.
    QObject waits;
    whenShown<MessageBoxDialog>(
        [&x]() -> MessageBoxDialog* {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<MessageBoxDialog*>(w); box && box->isVisible()
                    && x.viewable(XDesktop::windowOf(box)) && box->windowHandle()->isExposed())
                    return box;
            return nullptr;
        },
        [&](MessageBoxDialog* box) {
            remind();
            QAbstractButton* ok = box->buttons().value(0);
            const std::uint32_t win = XDesktop::windowOf(box);
            // Clicked where the X server shows the button (the hand comes from elsewhere).
            XDesktop::moveMouse(QPoint(5, 5));
            answered = ok && XDesktop::click(x.screenRect(win).topLeft() + ok->mapTo(box, ok->rect().center()));
        },
        kDesktopWaitMs, &waits);
    const AnswerLimit limit("the box", answerTheBox);
    MsgBox(QStringLiteral("Die Liste wurde gespeichert."), vbOKOnly, QStringLiteral("Kobrinta"));
    setMessageService(recording);
    return answered;
}

// The category picker, closed from the window list (its close message, as from a task bar).
bool pickerClosedFromTheWindowList(XDesktop& x, frmMain* main, const std::function<void()>& remind)
{
    if (!openCategoryPickerByAClick(main))
        return false;
    QWidget* picker = nullptr;
    if (!pumpUntil(
            [&] {
                picker = openWindow(QStringLiteral("frmCategory"));
                return picker && x.shownNormally(XDesktop::windowOf(picker)) && picker->windowHandle()->isExposed();
            },
            kDesktopWaitMs))
        return false;
    remind();
    x.requestClose(XDesktop::windowOf(picker));
    return pumpUntil([&] { return !picker->isVisible() && main->isEnabled(); }, kDesktopWaitMs);
}

const OpenWhenDue kOpenWhenDue[] = {
    {"a box answered by a click", boxAnsweredByAClick, true},
    {"the category picker closed from the window list", pickerClosedFromTheWindowList, false},
};

class ReminderDueWhileAWindowIsOpen : public ReminderKeyboard, public ::testing::WithParamInterface<OpenWhenDue> {};

} // namespace

TEST_P(DialogClosedByTheWindowManager, LeavesTheKeyboardWithTheReminderThatHadItBefore)
{
    frmMain* main = startMaximised();
    ASSERT_NE(main, nullptr);
    const std::uint32_t mainWin = XDesktop::windowOf(main);
    dueArticles(1);
    bool reached = false;
    std::uint32_t reminderWin = 0;
    QPointer<frmReminder> reminder;
    const QString dialog = QString::fromLatin1(GetParam().dialog);
    // The dialog is open (owned by the main window) when the reminder comes.
    whenShown<QWidget>(
        [this, dialog]() -> QWidget* {
            QWidget* w = openWindow(dialog);
            return w && x.shownNormally(XDesktop::windowOf(w)) && w->windowHandle()->isExposed() ? w : nullptr;
        },
        [&](QWidget* options) {
            const std::uint32_t optionsWin = XDesktop::windowOf(options);
            s_CheckReminder(main->iGrid->resultModel());
            if (reminders().size() != 1)
                return;
            reminder = reminders().first();
            reminderWin = XDesktop::windowOf(reminder);
            if (!pumpUntil([&] { return x.viewable(reminderWin) && reminder->windowHandle()->isExposed(); }, kDesktopWaitMs))
                return;
            // The user reads the reminder: a click into it gives it the keyboard (the hand comes
            // from elsewhere: a pointer already on the spot makes no move).
            XDesktop::moveMouse(QPoint(700, 700));
            clickOn(reminder->txtArticleName);
            if (!pumpUntil([&] { return x.activeWindow() == reminderWin && reminder->isActiveWindow(); }, kDesktopWaitMs))
                return;
            if (GetParam().dialogHasTheKeyboard) {
                // The user turns to the dialog, then closes it with the window manager's key.
                if (!activate(options))
                    return;
                XDesktop::pressKey(QStringLiteral("alt+F4"));
            } else {
                x.requestClose(optionsWin);
            }
            reached = true;
        },
        kDesktopWaitMs, caseWaits());
    {
        const AnswerLimit limit(GetParam().dialog, [dialog] {
            if (QWidget* w = openWindow(dialog))
                w->close();
        });
        GetParam().open(main);
        ASSERT_TRUE(pumpUntil([&] { return reached && !openWindow(dialog); }, 4 * kDesktopWaitMs));
    }
    ASSERT_TRUE(reminder);
    EXPECT_TRUE(pumpUntil([&] { return x.activeWindow() == reminderWin; }, kDesktopWaitMs))
        << "main window " << mainWin << ", the keyboard with " << x.activeWindow();
    EXPECT_TRUE(keysReach(reminder)) << "the keys do not reach the reminder";
    EXPECT_TRUE(pumpUntil([&] { return x.above(reminderWin, mainWin); }, kDesktopWaitMs)) << "the main window covers the reminder";
    closeReminders();
}

INSTANTIATE_TEST_SUITE_P(Closings, DialogClosedByTheWindowManager, ::testing::ValuesIn(kClosings),
                         [](const ::testing::TestParamInfo<Closing>& info) { return std::to_string(info.index); });

// Twelve reminders due at once: ten open, the question "Erinnerungsfenster" is answered with OK
// by a click, the other two open; all twelve lie above the maximised main window.
TEST_F(ReminderKeyboard, RemindersAfterTheQuestionLieAboveTheMainWindow)
{
    frmMain* main = startMaximised();
    ASSERT_NE(main, nullptr);
    const std::uint32_t mainWin = XDesktop::windowOf(main);
    dueArticles(12);
    MessageService* recording = setMessageService(nullptr);
    bool asked = false;
    bool clicked = false;
    whenShown<MessageBoxDialog>(
        [this]() -> MessageBoxDialog* {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<MessageBoxDialog*>(w); box && box->isVisible()
                    && x.viewable(XDesktop::windowOf(box)) && box->windowHandle()->isExposed())
                    return box;
            return nullptr;
        },
        [&](MessageBoxDialog* box) {
            asked = box->windowTitle() == QLatin1String("Erinnerungsfenster");
            // Clicked where the X server shows the button, as the user sees it: icewm moves the
            // box once more when it frames it and Qt's idea of the box's place may lag behind.
            // (The hand comes from elsewhere: a pointer already on the spot makes no move.)
            QAbstractButton* ok = box->buttons().value(0);
            XDesktop::moveMouse(QPoint(5, 5));
            clicked = ok && XDesktop::click(x.screenRect(XDesktop::windowOf(box)).topLeft() + ok->mapTo(box, ok->rect().center()));
        },
        kDesktopWaitMs, caseWaits());
    {
        const AnswerLimit limit("the question", answerTheBox);
        s_CheckReminder(main->iGrid->resultModel());
    }
    setMessageService(recording);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(clicked) << "no click on the question's button";
    const QList<frmReminder*> open = frmReminder::f_OpenReminders();
    ASSERT_EQ(open.size(), 12);
    for (frmReminder* r : open)
        ASSERT_TRUE(pumpUntil([&] { return x.viewable(XDesktop::windowOf(r)); }, kDesktopWaitMs));
    // In the order they opened, each above the main window and the one before it.
    auto inOrderAboveTheMainWindow = [&] {
        std::uint32_t below = mainWin;
        for (frmReminder* r : open) {
            if (!x.above(XDesktop::windowOf(r), below))
                return false;
            below = XDesktop::windowOf(r);
        }
        return true;
    };
    EXPECT_TRUE(pumpUntil(inOrderAboveTheMainWindow, kDesktopWaitMs)) << [&] {
        std::string order;
        for (std::uint32_t w : x.stacking()) {
            if (w == mainWin)
                order += "main ";
            for (qsizetype i = 0; i < open.size(); ++i)
                if (XDesktop::windowOf(open[i]) == w)
                    order += std::to_string(i + 1) + " ";
        }
        return "stacked from the bottom: " + order;
    }();
    // The question was answered with the keyboard in the box: it goes on to the newest reminder.
    const std::uint32_t newest = XDesktop::windowOf(open.last());
    EXPECT_TRUE(pumpUntil([&] { return x.activeWindow() == newest; }, kDesktopWaitMs))
        << "the keyboard is with " << x.activeWindow() << ", the main window is " << mainWin;
    closeReminders();
}

// A reminder falls due while another window of the program is open over the maximised main
// window: the reminder lies above the main window at once, while that window is still open (a
// box being answered keeping the keyboard), and still once the user closed that window.
TEST_P(ReminderDueWhileAWindowIsOpen, LiesAboveTheMainWindowWhileThatWindowIsOpenAndAfter)
{
    frmMain* main = startMaximised();
    ASSERT_NE(main, nullptr);
    const std::uint32_t mainWin = XDesktop::windowOf(main);
    dueArticles(1);
    std::uint32_t reminderWin = 0;
    bool aboveWhileOpen = false;
    // The box the user is answering, with the keyboard.
    std::uint32_t boxWin = 0;
    std::uint32_t keyboardWhileOpen = 0;
    const bool done = GetParam().openRemindAndClose(x, main, [&] {
        if (GetParam().keepsTheKeyboard) {
            if (QWidget* box = QApplication::activeModalWidget())
                boxWin = XDesktop::windowOf(box);
            if (!pumpUntil([&] { return boxWin != 0 && x.activeWindow() == boxWin; }, kDesktopWaitMs))
                return;
        }
        s_CheckReminder(main->iGrid->resultModel());
        if (reminders().size() != 1)
            return;
        reminderWin = XDesktop::windowOf(reminders().first());
        aboveWhileOpen = pumpUntil([&] { return x.viewable(reminderWin) && x.above(reminderWin, mainWin); }, kDesktopWaitMs);
        // The window manager may give a new window the keyboard for a moment (icewm does); it
        // is back with the box while the reminder still lies above the main window.
        if (GetParam().keepsTheKeyboard)
            pumpUntil([&] { return x.activeWindow() == boxWin && x.above(reminderWin, mainWin); }, kDesktopWaitMs);
        keyboardWhileOpen = x.activeWindow();
    });
    ASSERT_TRUE(done);
    ASSERT_NE(reminderWin, 0u) << "no reminder";
    EXPECT_TRUE(aboveWhileOpen) << "the reminder lies under the main window while the other window is open";
    if (GetParam().keepsTheKeyboard) {
        ASSERT_NE(boxWin, 0u) << "the box never had the keyboard";
        EXPECT_EQ(keyboardWhileOpen, boxWin) << "the reminder took the keyboard from the box being answered";
    }
    EXPECT_TRUE(pumpUntil([&] { return x.viewable(reminderWin) && x.above(reminderWin, mainWin); }, kDesktopWaitMs))
        << "the reminder lies under the main window";
    closeReminders();
}

INSTANTIATE_TEST_SUITE_P(Windows, ReminderDueWhileAWindowIsOpen, ::testing::ValuesIn(kOpenWhenDue),
                         [](const ::testing::TestParamInfo<OpenWhenDue>& info) { return std::to_string(info.index); });

namespace {

// The open reminders in the order they opened, each above the main window and the one before.
bool remindersAboveInOrder(XDesktop& x, std::uint32_t mainWin)
{
    std::uint32_t below = mainWin;
    for (frmReminder* r : frmReminder::f_OpenReminders()) {
        const std::uint32_t win = XDesktop::windowOf(r);
        if (!x.viewable(win) || !x.above(win, below))
            return false;
        below = win;
    }
    return true;
}

// The program's windows as stacked from the bottom: "main", the reminders by their number, "box".
std::string stackedFromTheBottom(XDesktop& x, std::uint32_t mainWin)
{
    const QList<frmReminder*> open = frmReminder::f_OpenReminders();
    std::string order;
    for (std::uint32_t w : x.stacking()) {
        if (w == mainWin)
            order += "main ";
        for (qsizetype i = 0; i < open.size(); ++i)
            if (XDesktop::windowOf(open[i]) == w)
                order += std::to_string(i + 1) + " ";
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<MessageBoxDialog*>(top) && top->isVisible() && XDesktop::windowOf(top) == w)
                order += "box ";
    }
    return order + "(active " + std::to_string(x.activeWindow()) + ")";
}

} // namespace

// Twelve reminders fall due while a box is open over the maximised main window: the ten shown
// at once stay above it while the question "Erinnerungsfenster" is up (openbox raises the
// question's owner with the question), all twelve while the box is still open, and once the box
// is answered the newest reminder has the keyboard.
TEST_F(ReminderKeyboard, RemindersDueWhileABoxIsOpenStayAboveTheMainWindowAndTheNewestGetsTheKeyboard)
{
    frmMain* main = startMaximised();
    ASSERT_NE(main, nullptr);
    const std::uint32_t mainWin = XDesktop::windowOf(main);
    dueArticles(12);
    bool questionClicked = false;
    bool tenAboveWhileAsked = false;
    bool twelveAboveWhileTheBoxIsOpen = false;
    const bool answered = boxAnsweredByAClick(x, main, [&] {
        whenShown<MessageBoxDialog>(
            [this]() -> MessageBoxDialog* {
                auto* box = qobject_cast<MessageBoxDialog*>(QApplication::activeModalWidget());
                return box && box->windowTitle() == QLatin1String("Erinnerungsfenster")
                               && x.viewable(XDesktop::windowOf(box)) && box->windowHandle()->isExposed()
                           ? box
                           : nullptr;
            },
            [&](MessageBoxDialog* question) {
                const std::uint32_t win = XDesktop::windowOf(question);
                pumpUntil([&] { return x.activeWindow() == win; }, kDesktopWaitMs);
                tenAboveWhileAsked = pumpUntil([&] { return remindersAboveInOrder(x, mainWin); }, kDesktopWaitMs);
                if (!tenAboveWhileAsked)
                    ADD_FAILURE() << "while the question is up, stacked from the bottom: " << stackedFromTheBottom(x, mainWin);
                QAbstractButton* ok = question->buttons().value(0);
                XDesktop::moveMouse(QPoint(5, 5));
                questionClicked = ok && XDesktop::click(x.screenRect(win).topLeft() + ok->mapTo(question, ok->rect().center()));
            },
            kDesktopWaitMs);
        s_CheckReminder(main->iGrid->resultModel());
        twelveAboveWhileTheBoxIsOpen = frmReminder::f_OpenReminders().size() == 12
                                       && pumpUntil([&] { return remindersAboveInOrder(x, mainWin); }, kDesktopWaitMs);
    });
    EXPECT_TRUE(answered);
    EXPECT_TRUE(questionClicked) << "the question was not answered by a click";
    EXPECT_TRUE(tenAboveWhileAsked) << "the main window covers the reminders while the question is up";
    EXPECT_TRUE(twelveAboveWhileTheBoxIsOpen) << "the main window covers the reminders while the box is open";
    const QList<frmReminder*> open = frmReminder::f_OpenReminders();
    ASSERT_EQ(open.size(), 12);
    const std::uint32_t newest = XDesktop::windowOf(open.last());
    EXPECT_TRUE(pumpUntil([&] { return x.activeWindow() == newest && remindersAboveInOrder(x, mainWin); }, kDesktopWaitMs))
        << "the keyboard is with " << x.activeWindow() << ", the main window is " << mainWin << ", the newest reminder "
        << newest;
    closeReminders();
}

// A reminder that lies above the main window while a box is open stays above it while further
// boxes follow one after the other (a link that cannot be opened, for each of several articles).
TEST_F(ReminderKeyboard, AReminderStaysAboveTheMainWindowWhileFurtherBoxesFollow)
{
    frmMain* main = startMaximised();
    ASSERT_NE(main, nullptr);
    const std::uint32_t mainWin = XDesktop::windowOf(main);
    dueArticles(1);
    std::uint32_t reminderWin = 0;
    ASSERT_TRUE(boxAnsweredByAClick(x, main, [&] {
        s_CheckReminder(main->iGrid->resultModel());
        if (reminders().size() == 1)
            reminderWin = XDesktop::windowOf(reminders().first());
        pumpUntil([&] { return x.viewable(reminderWin) && x.above(reminderWin, mainWin); }, kDesktopWaitMs);
    }));
    ASSERT_NE(reminderWin, 0u) << "no reminder";
    for (int next = 1; next <= 3; ++next) {
        SCOPED_TRACE("further box " + std::to_string(next));
        bool aboveWhileOpen = false;
        EXPECT_TRUE(boxAnsweredByAClick(x, main, [&] {
            // Once the window manager has shown the box with the keyboard (and stacked it).
            const QWidget* box = QApplication::activeModalWidget();
            const std::uint32_t boxWin = box ? XDesktop::windowOf(box) : 0;
            pumpUntil([&] { return boxWin != 0 && x.activeWindow() == boxWin; }, kDesktopWaitMs);
            aboveWhileOpen = pumpUntil([&] { return x.above(reminderWin, mainWin); }, kDesktopWaitMs);
        }));
        EXPECT_TRUE(aboveWhileOpen) << "the main window covers the reminder while the box is open";
    }
    EXPECT_TRUE(pumpUntil([&] { return x.above(reminderWin, mainWin); }, kDesktopWaitMs));
    closeReminders();
}
