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
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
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
    // desktop has drawn what the program made of the closing (with a limit).
    const auto unmoved = [&] {
        for (const auto& [r, before] : {std::pair{first, firstAt}, std::pair{last, lastAt}}) {
            const QRect now = onDesktop(r, reminderViews());
            if (now.size() != before.size() || now.left() != before.left() || now.top() > before.top())
                return false;
        }
        return allShownWhole(int(left));
    };
    pumpUntil(unmoved, kWaitMs);
    for (const auto& [r, before] : {std::pair{first, firstAt}, std::pair{last, lastAt}}) {
        const QRect now = onDesktop(r, reminderViews());
        EXPECT_EQ(now.size(), before.size());
        EXPECT_EQ(now.left(), before.left());
        EXPECT_LE(now.top(), before.top());
    }

    // The other two close by their buttons too; nothing of them is left on the desktop.
    for (QPointer<frmReminder> r : {first, last}) {
        ASSERT_TRUE(r);
        const qsizetype at = reminderWindows().indexOf(r->window());
        const QList<View> now = reminderViews();
        ASSERT_LT(at, now.size());
        ASSERT_TRUE(mouse.click(::onDesktop(now[at], r->cmdClose, r->cmdClose->rect().center())));
        ASSERT_TRUE(pumpUntil([&] { return !frmReminder::f_OpenReminders().contains(r); }, kWaitMs)) << "the click closed nothing";
        const qsizetype still = reminderWindows().size();
        ASSERT_TRUE(pumpUntil([&] { return reminderViews().size() == still; }, kWaitMs));
    }
    EXPECT_TRUE(frmReminder::f_OpenReminders().isEmpty());
    EXPECT_TRUE(reminderViews().isEmpty());
}
