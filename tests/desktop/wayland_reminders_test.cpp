// Reminders natively on Wayland, where the desktop places every window itself and cannot be
// told where: under sway as it comes (every window a tile) and with every window floating (as on
// a stacking desktop). Three reminders due at once are each seen whole and closed by a click
// without moving another, and the main window keeps its width. Run by run_wayland.sh
// (KOB_WAYLAND_TILING=1 for the tiling desktop); the mouse is a virtual pointer.
#include "common/datevalue.h"
#include "common/window.h"
#include "core/settings.h"
#include "desktop/WaylandProgram.h"
#include "frame/startup.h"
#include "mainwindow/ResultGrid.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmReminder.h"
#include "mainwindow/frmReminderList.h"
#include "mainwindow/mainwindowhooks.h"
#include "mainwindow/reminders.h"
#include "model/tArticle.h"
#include "model/watchlist.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "support/FreshProgram.h"
#include "support/RecordingMessageService.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegion>
#include <QStandardPaths>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class WaylandReminders : public WaylandProgram {
protected:
    // The program started, its main window drawn on the desktop.
    static frmMain* start()
    {
        if (Main(QString()) != MainStatus::Running)
            return nullptr;
        frmMain* main = mainWindow();
        if (!pumpUntil([&] { return main->windowHandle() && main->windowHandle()->isExposed() && mainView().pid; }, kWaitMs))
            return nullptr;
        return main;
    }
    // Articles ending in ten minutes, their reminders on; numbered from first.
    static void dueArticles(int count, int first = 1)
    {
        g_RemindDefault = 30;
        for (int i = first; i < first + count; ++i) {
            tArticle a;
            a.ArticleNo = QString::number(110000000000LL + i);
            a.ArticleName = QStringLiteral("Erinnerter Artikel ") + a.ArticleNo;
            a.EndTime = datevalue::fromDateTime(Clock::now()) + 10.0 / 1440;
            a.Remind = true;
            s_AddItemRecordsetByAD(a);
        }
    }
    // The compositor's windows of the reminders, in the order they were made.
    static QList<View> reminderViews()
    {
        QList<View> out;
        for (const View& v : Sway::viewsOf(getpid()))
            if (v.title == QLatin1String("Erinnerung"))
                out << v;
        return out;
    }
    // The windows that hold the open reminders (each its own, or one for all), in the order
    // they were made.
    static QList<QWidget*> reminderWindows()
    {
        QList<QWidget*> out;
        for (frmReminder* r : frmReminder::f_OpenReminders())
            if (!out.contains(r->window()))
                out << r->window();
        return out;
    }
    // Where a reminder shows on the desktop: views are the compositor's windows of
    // reminderWindows(), in the same order.
    static QRect onDesktop(frmReminder* r, const QList<View>& views)
    {
        const qsizetype at = reminderWindows().indexOf(r->window());
        if (at < 0 || at >= views.size())
            return QRect();
        return QRect(::onDesktop(views[at], r, QPoint(0, 0)), r->size());
    }
    // Every reminder's window is on the desktop and drawn.
    static bool allShown(int windows)
    {
        const QList<QWidget*> own = reminderWindows();
        if (reminderViews().size() != windows || own.size() != windows)
            return false;
        for (QWidget* w : own)
            if (!w->windowHandle() || !w->windowHandle()->isExposed())
                return false;
        return true;
    }
    // The list of reminders on the desktop, once the desktop has stopped moving it; no window:
    // no pid.
    static View listView()
    {
        return settled([] {
            const QList<View> views = reminderViews();
            return views.size() == 1 ? views.first() : View();
        });
    }
    // The compositor's command for the main window (what its keys do).
    static void mainWindowCommand(const QString& command)
    {
        Sway::msg({QStringLiteral("[pid=%1 title=\"^Kobrinta\"] %2").arg(getpid()).arg(command)});
    }
    // And each at the size the program gave it, not cut to a tile.
    static bool allShownWhole(int windows)
    {
        if (!allShown(windows))
            return false;
        const QList<View> views = reminderViews();
        const QList<QWidget*> own = reminderWindows();
        for (qsizetype i = 0; i < own.size() && i < views.size(); ++i)
            if (views[i].content.size() != own[i]->size())
                return false;
        return views.size() == own.size();
    }
};

} // namespace

TEST_F(WaylandReminders, ThreeDueAtOnceAreEachSeenAndClosedWithoutMovingAnother)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    dueArticles(3);
    s_CheckReminder(main->iGrid->resultModel());
    ASSERT_EQ(frmReminder::f_OpenReminders().size(), 3);
    // Each reminder in its own window or all in one: the desktop shows what the program made.
    const qsizetype windows = reminderWindows().size();
    ASSERT_TRUE(pumpUntil([&] { return allShown(int(windows)); }, kWaitMs))
        << "the reminders are not on the desktop: " << Sway::msg({QStringLiteral("-t"), QStringLiteral("get_tree")}).toStdString();

    // The main window keeps the desktop's width but for a small margin.
    EXPECT_GE(mainView().content.width(), 900) << "the reminders squeeze the main window";
    ASSERT_TRUE(pumpUntil([&] { return allShownWhole(int(windows)); }, kWaitMs))
        << "the desktop cuts the reminders: " << Sway::msg({QStringLiteral("-t"), QStringLiteral("get_tree")}).toStdString();

    const QList<View> views = reminderViews();
    const QList<frmReminder*> open = frmReminder::f_OpenReminders();
    const QRect desktop(0, 0, 1366, 768);
    for (frmReminder* r : open) {
        SCOPED_TRACE(r->txtArticleName->text().toStdString());
        const QRect at = onDesktop(r, views);
        ASSERT_TRUE(at.isValid());
        // Whole on the desktop, nothing of it cut off by its window, not even by a scroll bar.
        const QRect seen = r->visibleRegion().boundingRect();
        EXPECT_EQ(r->visibleRegion(), QRegion(r->rect()))
            << "cut off inside its window: " << seen.width() << "x" << seen.height() << " of " << r->width() << "x" << r->height();
        const qsizetype w = reminderWindows().indexOf(r->window());
        for (QPushButton* button : {r->cmdOpen, r->cmdClose}) {
            const QRect b(::onDesktop(views[w], button, QPoint(0, 0)), button->size());
            EXPECT_TRUE(views[w].content.contains(b) && desktop.contains(b)) << button->text().toStdString() << " cut off";
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString() << " squeezed";
        }
        for (frmReminder* other : open) {
            if (other != r) {
                EXPECT_FALSE(onDesktop(other, views).contains(at))
                    << "covered by " << other->txtArticleName->text().toStdString() << " at the same spot";
            }
        }
        EXPECT_EQ(r->lblOpenCount->text(), QStringLiteral("2 weitere Erinnerungen sind offen."));
    }
    if (testing::Test::HasFailure())
        return;

    // The user closes the middle one by a click: it alone goes, the others stay where they are.
    // (Closed ones are deleted once the test's events reach the loop again.)
    QPointer<frmReminder> first = open[0], middle = open[1], last = open[2];
    const QRect firstAt = onDesktop(first, views);
    const QRect lastAt = onDesktop(last, views);
    const qsizetype w = reminderWindows().indexOf(middle->window());
    ASSERT_TRUE(mouse.click(::onDesktop(views[w], middle->cmdClose, middle->cmdClose->rect().center())));
    ASSERT_TRUE(pumpUntil([&] { return !frmReminder::f_OpenReminders().contains(middle) && frmReminder::f_OpenReminders().size() == 2; }, kWaitMs))
        << "the click closed nothing";
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->lblOpenCount->text(), QStringLiteral("1 weitere Erinnerung ist offen."));
    EXPECT_EQ(last->lblOpenCount->text(), QStringLiteral("1 weitere Erinnerung ist offen."));
    const qsizetype left = reminderWindows().size();
    ASSERT_TRUE(pumpUntil([&] { return allShownWhole(int(left)); }, kWaitMs));
    // Still where the user saw them, or moved up at most into the closed one's room, once the
    // list has settled at its new size.
    for (const auto& [r, before] : {std::pair{first, firstAt}, std::pair{last, lastAt}}) {
        QRect now;
        EXPECT_TRUE(pumpUntil(
            [&, r = r, before = before] {
                now = onDesktop(r, reminderViews());
                return now.size() == before.size() && now.left() == before.left() && now.top() <= before.top();
            },
            kWaitMs))
            << "at " << now.x() << "," << now.y() << " " << now.width() << "x" << now.height() << ", before at " << before.x() << ","
            << before.y() << " " << before.width() << "x" << before.height();
    }

    // The other two close by their buttons too; nothing of them is left on the desktop.
    for (QPointer<frmReminder> r : {first, last}) {
        ASSERT_TRUE(r);
        // The user aims at the button where the desktop shows it once it has taken the list's
        // new size and stopped moving it, not where it stood a moment before.
        ASSERT_TRUE(pumpUntil([&] { return allShownWhole(int(reminderWindows().size())); }, kWaitMs));
        const qsizetype at = reminderWindows().indexOf(r->window());
        QList<View> now = reminderViews();
        if (now.size() == 1)
            now = {listView()};
        ASSERT_LT(at, now.size());
        ASSERT_TRUE(mouse.click(::onDesktop(now[at], r->cmdClose, r->cmdClose->rect().center())));
        ASSERT_TRUE(pumpUntil([&] { return !frmReminder::f_OpenReminders().contains(r); }, kWaitMs)) << "the click closed nothing";
        const qsizetype still = reminderWindows().size();
        ASSERT_TRUE(pumpUntil([&] { return reminderViews().size() == still; }, kWaitMs));
    }
    EXPECT_TRUE(frmReminder::f_OpenReminders().isEmpty());
    EXPECT_TRUE(reminderViews().isEmpty());
}

// A reminder falling due while the user works in the main window is seen: the list comes
// above the main window clicked over it, and above the main window shown full-screen.
TEST_F(WaylandReminders, AReminderFallingDueIsSeenAboveTheMainWindow)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    int next = 1;
    for (const bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "the main window full-screen" : "the main window clicked above the list");
        // A tile never comes above a floating window.
        if (!fullScreen && !mainView().floating)
            continue;
        dueArticles(1, next++);
        s_CheckReminder(main->iGrid->resultModel());
        ASSERT_TRUE(pumpUntil([&] { return allShown(1); }, kWaitMs)) << "no list";
        const View list = listView();
        ASSERT_TRUE(list.pid);

        // The user puts the main window above the list.
        if (fullScreen) {
            mainWindowCommand(QStringLiteral("fullscreen enable"));
        } else {
            const View view = mainView();
            QPoint free = view.content.topLeft() + QPoint(8, view.content.height() - 6);
            if (list.content.contains(free))
                free = view.content.topLeft() + QPoint(view.content.width() - 8, view.content.height() - 6);
            ASSERT_FALSE(list.content.contains(free));
            ASSERT_TRUE(mouse.click(free));
        }
        // (A list that belongs to the main window may be seen above it full-screen at once.)
        ASSERT_TRUE(pumpUntil(
            [&] { return !reminderViews().isEmpty() && (fullScreen ? mainView().fullScreen : above(mainView(), reminderViews().first())); },
            kWaitMs))
            << "the main window did not come above the list: " << describeViews();

        // A further reminder falls due: its row is added, and the list is seen.
        dueArticles(1, next++);
        s_CheckReminder(main->iGrid->resultModel());
        ASSERT_EQ(frmReminder::f_OpenReminders().size(), 2);
        EXPECT_TRUE(pumpUntil(
            [] {
                const QList<View> views = reminderViews();
                return views.size() == 1 && above(views.first(), mainView());
            },
            kWaitMs))
            << "the list stays beneath the main window: " << describeViews();

        for (frmReminder* r : frmReminder::f_OpenReminders())
            r->close();
        if (fullScreen)
            mainWindowCommand(QStringLiteral("fullscreen disable"));
        ASSERT_TRUE(pumpUntil([] { return reminderViews().isEmpty() && !mainView().fullScreen; }, kWaitMs));
    }
}

// In the list each row answers its own letters and Esc, as a reminder window of its own
// would: the row with the keyboard, though every row has the same letters.
TEST_F(WaylandReminders, TheRowWithTheKeyboardAnswersItsLetters)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    QStringList opened;
    frmReminder::setArticleOpener([&](const QString& articleNo) { opened << articleNo; });
    dueArticles(3);
    s_CheckReminder(main->iGrid->resultModel());
    ASSERT_TRUE(pumpUntil([&] { return allShownWhole(1); }, kWaitMs));
    const QList<frmReminder*> open = frmReminder::f_OpenReminders();
    ASSERT_EQ(open.size(), 3);
    QPointer<frmReminder> first = open[0], middle = open[1], last = open[2];
    // A key ("Tab", "Escape"), or Alt held and a letter ("alt+s"). XWayland passes wtype's
    // keys on to X11 programs, but not its Alt, and takes on its keyboard's few keys: there the
    // keys come through the X server's own test extension (xdotool).
    const auto press = [](const QString& key) {
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key}) == 0;
        if (key.startsWith(QLatin1String("alt+")))
            return type({QStringLiteral("-M"), QStringLiteral("alt"), key.mid(4), QStringLiteral("-m"), QStringLiteral("alt")});
        return type({QStringLiteral("-k"), key});
    };
    // The user clicks into a row's title, and goes on to its first button with Tab where
    // toButton. (Each wtype is a keyboard of its own, which comes with the keys and goes after
    // them: the window is active while they come.) A click that went beside the title, while
    // the desktop still moved the list after a row went, is made once more, as a user does who
    // sees no cursor in the title.
    const auto clickInto = [&](frmReminder* r, bool toButton) {
        const auto inTitle = [&] {
            // Under XWayland the window is active as on X11, where the letters are shortcuts of
            // the active window.
            return r->window()->focusWidget() == r->txtArticleName &&
                   (QGuiApplication::platformName() != QLatin1String("xcb") || QApplication::activeWindow() == r->window());
        };
        // A loop of its own, not a wait that clicks: the wait's own events would click again
        // inside the click's.
        bool clicked = false;
        QElapsedTimer clock;
        clock.start();
        while (!clicked && !clock.hasExpired(kWaitMs))
            clicked = pumpUntil([&] { return allShownWhole(1); }, kWaitMs) &&
                      mouse.click(::onDesktop(listView(), r->txtArticleName, r->txtArticleName->rect().center())) &&
                      pumpUntil(inTitle, 2000);
        return clicked &&
               (!toButton || (press(QStringLiteral("Tab")) && pumpUntil([&] { return r->window()->focusWidget() == r->cmdOpen; }, kWaitMs)));
    };

    ASSERT_TRUE(clickInto(middle, false));
    ASSERT_TRUE(press(QStringLiteral("alt+s")));
    EXPECT_TRUE(pumpUntil([&] { return !frmReminder::f_OpenReminders().contains(middle); }, kWaitMs)) << "Alt+S closed nothing";
    EXPECT_EQ(frmReminder::f_OpenReminders(), (QList<frmReminder*>{first, last}));

    ASSERT_TRUE(clickInto(first, true));
    ASSERT_TRUE(press(QStringLiteral("alt+a")));
    EXPECT_TRUE(pumpUntil([&] { return !opened.isEmpty(); }, kWaitMs)) << "Alt+A opened nothing";
    EXPECT_EQ(opened, QStringList{first->tag()});
    EXPECT_EQ(frmReminder::f_OpenReminders(), (QList<frmReminder*>{first, last}));

    // Esc closes the row that has the keyboard, not the newest.
    ASSERT_TRUE(press(QStringLiteral("Escape")));
    EXPECT_TRUE(pumpUntil([&] { return !frmReminder::f_OpenReminders().contains(first); }, kWaitMs)) << "Esc closed nothing";
    EXPECT_EQ(frmReminder::f_OpenReminders(), QList<frmReminder*>{last});
}

// The list's own close (the desktop's close key, Alt+F4, the title bar) would take every
// reminder in it at once; each fired once and never comes back. It asks first.
TEST_F(WaylandReminders, TheListsOwnCloseTakesTheRemindersOnlyWhenTheUserSaysSo)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    dueArticles(2);
    s_CheckReminder(main->iGrid->resultModel());
    ASSERT_TRUE(pumpUntil([&] { return allShown(1); }, kWaitMs));
    ASSERT_EQ(frmReminder::f_OpenReminders().size(), 2);
    const auto closeList = [] { Sway::msg({QStringLiteral("[pid=%1 title=\"^Erinnerung$\"] kill").arg(getpid())}); };

    boxes.answers = {vbNo};
    closeList();
    ASSERT_TRUE(pumpUntil([&] { return !boxes.boxes.isEmpty(); }, kWaitMs)) << "closed without a question";
    EXPECT_EQ(boxes.boxes.first().prompt, QStringLiteral("Alle 2 Erinnerungen schließen?"));
    EXPECT_EQ(boxes.boxes.first().style & 0xF, int(vbYesNo));
    // "Nein": both stay in view.
    EXPECT_EQ(frmReminder::f_OpenReminders().size(), 2);
    EXPECT_TRUE(allShown(1));

    // "Ja": the user closes them all.
    boxes.answers = {vbYes};
    closeList();
    EXPECT_TRUE(pumpUntil([] { return frmReminder::f_OpenReminders().isEmpty() && reminderViews().isEmpty(); }, kWaitMs));
    EXPECT_EQ(boxes.boxes.size(), 2);
}

// After a change of the screen's scale the list fits the screen again: at 200 % the desktop is
// half as large in the program's pixels.
TEST_F(WaylandReminders, TheListFitsTheScreenAgainAfterAScaleChange)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    dueArticles(4);
    s_CheckReminder(main->iGrid->resultModel());
    ASSERT_TRUE(pumpUntil([&] { return allShownWhole(1); }, kWaitMs));
    Sway::msg({QStringLiteral("output * scale 2")});
    const QRect desktop(0, 0, 683, 384);
    const bool fits = pumpUntil(
        [&] {
            const View list = listView();
            return list.pid && desktop.contains(list.content) && frmReminderList::open() &&
                   list.content.size() == frmReminderList::open()->size();
        },
        kWaitMs);
    const View list = listView();
    Sway::msg({QStringLiteral("output * scale 1")});
    EXPECT_TRUE(fits) << "the list at " << list.content.x() << "," << list.content.y() << " " << list.content.width() << "x"
                      << list.content.height() << " on a desktop of 683x384";
    EXPECT_TRUE(pumpUntil([&] { return allShownWhole(1); }, kWaitMs));
}
