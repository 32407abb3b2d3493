// Reminder windows stacked from the top-left corner of the screen's free area, as the window
// manager shows them: each whole on the screen with its frame, the title bar included, whether
// the window manager puts a new window's frame or its client area at the place asked for, and
// each a step further right and down than the one before, also beside a panel at the left.
#include "common/datevalue.h"
#include "core/globalobjects.h"
#include "core/settings.h"
#include "desktop/DesktopProgram.h"
#include "mainwindow/frmReminder.h"
#include "mainwindow/reminders.h"
#include "model/tArticle.h"
#include "model/watchlist.h"
#include "platform/clock.h"

#include <QLineEdit>
#include <QScreen>

namespace {

class ReminderPlace : public DesktopProgram {};

} // namespace

TEST_F(ReminderPlace, EveryReminderLiesWithItsTitleBarOnTheScreen)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    g_RemindDefault = 30;
    // Three articles ending soon: the first window at the corner, the others 20 pixels apart.
    for (const char* no : {"110000000001", "110000000002", "110000000003"}) {
        tArticle a;
        a.ArticleNo = QString::fromLatin1(no);
        a.ArticleName = QStringLiteral("Erinnerter Artikel ") + a.ArticleNo;
        a.EndTime = datevalue::fromDateTime(Clock::now()) + 10.0 / 1440;
        a.Remind = true;
        s_AddItemRecordsetByAD(a);
    }
    s_CheckReminder(main->iGrid->resultModel());

    // In the order they opened.
    const QList<frmReminder*> reminders = frmReminder::f_OpenReminders();
    ASSERT_EQ(reminders.size(), 3);
    QRect before;
    // In the X server's pixels, as the frames are read (a scale factor makes Qt's larger).
    const qreal scale = main->devicePixelRatioF();
    const QRect logical = main->screen()->availableGeometry();
    const QRect area((QPointF(logical.topLeft()) * scale).toPoint(), (QSizeF(logical.size()) * scale).toSize());
    for (frmReminder* r : reminders) {
        SCOPED_TRACE(r->txtArticleName->text().toStdString());
        const std::uint32_t win = XDesktop::windowOf(r);
        ASSERT_TRUE(pumpUntil([&] { return x.viewable(win) && !x.frameExtents(win).isNull(); }, kDesktopWaitMs));
        // The window manager may move the window once more as it frames it: the frame is waited
        // for inside the free area.
        QRect outer;
        const bool inside = pumpUntil(
            [&] {
                outer = x.screenRect(win).marginsAdded(x.frameExtents(win));
                return area.contains(outer);
            },
            kDesktopWaitMs);
        EXPECT_GT(x.frameExtents(win).top(), 0) << "no title bar";
        EXPECT_TRUE(inside) << "frame " << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height()
                            << " outside the free area " << area.x() << "," << area.y() << " " << area.width() << "x"
                            << area.height();
        // Each one a step right of and below the one before, so that every title bar shows,
        // whatever panel keeps the screen's corner.
        if (before.isValid()) {
            EXPECT_GT(outer.x(), before.x()) << "at the x of the one before";
            EXPECT_GT(outer.y(), before.y()) << "at the y of the one before";
        }
        before = outer;
    }
    for (frmReminder* r : reminders)
        r->close();
}
