// The program's own reminder keeps the keyboard and stays in view over a maximised main
// window: a dialog of the main window that the window manager closes (its key, its close
// message as from a task bar) gives the keyboard back to the reminder that had it before,
// and the reminders opened after the "more than ten reminders" question lie above the main
// window as one or two do.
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

#include <QAction>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>

namespace {

struct Closing {
    const char* name;
    // true: the dialog has the keyboard and the window manager's key (alt+F4) closes it; false:
    // the reminder keeps the keyboard and the task bar's "Close" closes the dialog behind it.
    bool dialogHasTheKeyboard;
};

const Closing kClosings[] = {
    {"the dialog closed by the window manager's key", true},
    {"the dialog closed by the task bar while the reminder has the keyboard", false},
};

class ReminderKeyboard : public DesktopProgram {
protected:
    // The main window maximised, as the user keeps it.
    frmMain* startMaximised()
    {
        frmMain* main = start();
        if (!main)
            return nullptr;
        main->showMaximized();
        const std::uint32_t w = XDesktop::windowOf(main);
        if (!pumpUntil([&] { return x.atomNames(w, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")); },
                       kDesktopWaitMs))
            return nullptr;
        pumpFor(300);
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
    // The settings dialog is open (owned by the main window) when the reminder comes.
    whenShown<QWidget>(
        [this]() -> QWidget* {
            QWidget* w = openWindow(QStringLiteral("frmOptions"));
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
        kDesktopWaitMs);
    // A dialog its step never closed must not keep the test.
    QTimer::singleShot(3 * kDesktopWaitMs, [] {
        if (QWidget* w = openWindow(QStringLiteral("frmOptions")))
            w->close();
    });
    main->mainButton(QStringLiteral("settings"))->trigger();
    ASSERT_TRUE(reached);
    ASSERT_TRUE(reminder);
    EXPECT_EQ(openWindow(QStringLiteral("frmOptions")), nullptr);
    pumpFor(1500);
    EXPECT_EQ(x.activeWindow(), reminderWin) << "main window " << mainWin;
    EXPECT_EQ(QApplication::activeWindow(), reminder.data());
    EXPECT_TRUE(x.above(reminderWin, mainWin)) << "the main window covers the reminder";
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
            pumpFor(300);
            // Clicked where the X server shows the button, as the user sees it: icewm moves the
            // box once more when it frames it and Qt's idea of the box's place may lag behind.
            // (The hand comes from elsewhere: a pointer already on the spot makes no move.)
            QAbstractButton* ok = box->buttons().value(0);
            XDesktop::moveMouse(QPoint(5, 5));
            if (!ok || !XDesktop::click(x.screenRect(XDesktop::windowOf(box)).topLeft() + ok->mapTo(box, ok->rect().center())))
                box->done(vbOK);
        },
        kDesktopWaitMs);
    // A question its step never answered must not keep the test.
    QTimer::singleShot(3 * kDesktopWaitMs, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<MessageBoxDialog*>(w); box && box->isVisible())
                box->done(vbOK);
    });
    s_CheckReminder(main->iGrid->resultModel());
    setMessageService(recording);
    EXPECT_TRUE(asked);
    const QList<frmReminder*> open = reminders();
    ASSERT_EQ(open.size(), 12);
    for (frmReminder* r : open)
        ASSERT_TRUE(pumpUntil([&] { return x.viewable(XDesktop::windowOf(r)); }, kDesktopWaitMs));
    pumpFor(1500);
    for (frmReminder* r : open)
        EXPECT_TRUE(x.above(XDesktop::windowOf(r), mainWin)) << r->txtArticleName->text().toStdString()
                                                             << " lies under the main window";
    closeReminders();
}
