// The reminder check with its windows: one window per due article, the question above nine
// open windows, positions, one firing per reminder, no re-entry while the question is open,
// and the window's buttons.
#include "common/clsWatch.h"
#include "common/datetime.h"
#include "common/numbers.h"
#include "common/window.h"
#include "core/globalobjects.h"
#include "core/settings.h"
#include "mainwindow/frmReminder.h"
#include "mainwindow/reminders.h"
#include "model/ResultModel.h"
#include "model/thumbnails.h"
#include "model/watchlist.h"
#include "platform/clock.h"
#include "support/EventPump.h"
#include "support/RecordingMessageService.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

class ReminderWindows : public ::testing::Test {
protected:
    // Each test starts at a fixed 14:00 UTC with a 30-minute lead time and an emptied watch list,
    // so no article or window is left over from a previous test.
    void SetUp() override
    {
        Clock::setFixedUtc(QDateTime(QDate(2026, 12, 12), QTime(14, 0), Qt::UTC));  // 15:00 in Berlin
        g_PCTimeDiff = 0;
        // This is the lead time in minutes. 4711, ending in 29 minutes, is due at once, while
        // 4712, ending in 31, becomes due only after the clock moves 120 seconds and it ends in
        // 29.
        g_RemindDefault = 30;
        g_Watch.resetForTests();
    }
    // Closing, then flushing deferred deletes, removes every window before the next test counts
    // top-level widgets. The opener is cleared because a test installs one that captures a local
    // list.
    void TearDown() override
    {
        for (frmReminder* w : windows())
            w->close();
        flushDeferredDeletes();
        g_Watch.resetForTests();
        Clock::clearFixed();
        frmReminder::setArticleOpener({});
    }

    // Only visible reminders count, so closed ones drop out. Sorting by x gives the cascade order,
    // in which window i sits 20*i pixels right of the first.
    static QList<frmReminder*> windows()
    {
        QList<frmReminder*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<frmReminder*>(w); r && r->isVisible())
                out << r;
        std::sort(out.begin(), out.end(), [](frmReminder* a, frmReminder* b) { return a->pos().x() < b->pos().x(); });
        return out;
    }

    // A watched article ending `minutes` after now, reminder on.
    void watchArticle(const QString& articleNo, double minutes, const QByteArray& thumb = QByteArray())
    {
        tArticle a;
        a.ArticleNo = articleNo;
        a.ArticleName = QStringLiteral("Titel von ") + articleNo;
        // EndTime is counted in days, so minutes are divided by 1440. For example, 29 minutes
        // after 15:00 Berlin time shows as 15:29:00.
        a.EndTime = datevalue::fromDateTime(Clock::now()) + minutes / 1440;
        a.Remind = true;
        a.ThumbData = thumb;
        a.HasThumbData = !thumb.isEmpty();
        s_AddItemRecordsetByAD(a);
    }

    RecordingMessageService boxes;
};

TEST_F(ReminderWindows, DueArticleRaisesOneWindowOnce)
{
    QImage picture(50, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    watchArticle(QStringLiteral("4711"), 29, f_PictureToBytes(picture, QStringLiteral("Bild")));
    watchArticle(QStringLiteral("4712"), 31);
    // The grid row is read back from the watch list, so the check can clear the row's Remind flag
    // alongside the stored one.
    ResultModel grid;
    grid.setRowCount(1);
    tArticle listed;
    listed.ArticleNo = QStringLiteral("4711");
    s_ReadItemDataFromWatchDB(listed);
    grid.s_DisplayArticleDataInGrid(1, listed);
    ASSERT_TRUE(grid.row(1).a.Remind);

    s_CheckReminder(&grid);
    QList<frmReminder*> open = windows();
    ASSERT_EQ(open.size(), 1);
    frmReminder* w = open.first();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Erinnerung"));
    EXPECT_EQ(w->tag(), QStringLiteral("4711"));
    EXPECT_EQ(w->lblEndezeit->text(), QStringLiteral("12.12.2026 15:29:00"));
    EXPECT_EQ(w->txtArticleName->text(), QStringLiteral("Titel von 4711"));
    EXPECT_EQ(w->imgPicture->pixmap().size(), QSize(50, 30));
    // A single reminder opens at the primary screen's top-left corner.
    EXPECT_EQ(w->pos(), QApplication::primaryScreen()->geometry().topLeft());
    // The stored remind flag drops to "0" once the window opens, which is why the next check
    // raises nothing for 4711.
    EXPECT_EQ(g_Watch->ColValueByArticleNo(QStringLiteral("4711"), QStringLiteral("remind")), QStringLiteral("0"));
    EXPECT_FALSE(grid.row(1).a.Remind);
    EXPECT_TRUE(boxes.boxes.isEmpty());

    // Fired once: the next checks raise nothing more until 4712 is due.
    s_CheckReminder(&grid);
    EXPECT_EQ(windows().size(), 1);
    Clock::advanceSeconds(120);
    s_CheckReminder(&grid);
    EXPECT_EQ(windows().size(), 2);
}

TEST_F(ReminderWindows, TwelveDueOpenTenThenAskAndCancelLeavesTwoWithoutWindow)
{
    // Twelve articles end 1 to 12 minutes ahead, so all are due within the 30-minute lead.
    for (int i = 1; i <= 12; ++i)
        watchArticle(QString::number(100 + i), i);
    boxes.answers = {vbCancel};
    // While the question is open the timer goes on; the check must not run again.
    int reentered = 0;
    boxes.onShow = [&reentered](const RecordingMessageService::Box&) {
        s_CheckReminder(nullptr);
        ++reentered;
    };
    s_CheckReminder(nullptr);

    ASSERT_EQ(boxes.boxes.size(), 1);
    // The hook ran once, but the inner check raised no second question, since the box count stays
    // at 1.
    EXPECT_EQ(reentered, 1);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Erinnerungsfenster"));
    EXPECT_EQ(boxes.boxes[0].style, vbOKCancel);
    EXPECT_EQ(boxes.boxes[0].prompt,
              QStringLiteral("Es wurden bereits 10 von 12 Erinnerungsfenstern geöffnet.\r\n\r\n"
                             "Sollen wirklich alle 12 Erinnerungsfenster geöffnet werden?"));
    // Ten windows open before the question, in end-time order (101 to 110), each offset 20 pixels
    // down and right from the last.
    const QList<frmReminder*> open = windows();
    ASSERT_EQ(open.size(), 10);
    const QPoint origin = QApplication::primaryScreen()->geometry().topLeft();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(open[i]->pos(), origin + QPoint(20 * i, 20 * i));
        EXPECT_EQ(open[i]->tag(), QString::number(101 + i));
    }
    // Cancelling still clears the flags of 111 and 112, whose windows never opened, so the later
    // check at 139 finds nothing due.
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(g_Watch->ColValueByArticleNo(QString::number(100 + i), QStringLiteral("remind")), QStringLiteral("0"));
    s_CheckReminder(nullptr);
    EXPECT_EQ(windows().size(), 10);
    EXPECT_EQ(boxes.boxes.size(), 1);
}

// Where the desktop opens every reminder at one spot, the one in front still tells of the
// others: each open reminder says how many others are open, and says it anew as they open and
// close.
TEST_F(ReminderWindows, EveryReminderTellsHowManyOthersAreOpen)
{
    for (int i = 1; i <= 3; ++i)
        watchArticle(QString::number(200 + i), i);
    s_CheckReminder(nullptr);
    QList<frmReminder*> open = windows();
    ASSERT_EQ(open.size(), 3);
    // Each of the three windows counts the two others.
    for (frmReminder* w : open)
        EXPECT_EQ(w->lblOpenCount->text(), QStringLiteral("2 weitere Erinnerungen sind offen.")) << w->tag().toStdString();

    const struct {
        int closeBefore;  // windows closed so far
        const char* text;
    } cases[] = {{1, "1 weitere Erinnerung ist offen."}, {2, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closeBefore);
        // The leftmost window closes through its own button. Deletion is flushed before the
        // remaining windows are counted.
        open.takeFirst()->cmdClose->click();
        flushDeferredDeletes();
        ASSERT_EQ(windows().size(), 3 - c.closeBefore);
        for (frmReminder* w : windows())
            EXPECT_EQ(w->lblOpenCount->text(), QString::fromUtf8(c.text));
    }
}

TEST_F(ReminderWindows, OkOpensAllAndNoLeadTimeOpensNothing)
{
    // Articles that ended five minutes ago still count as due.
    for (int i = 1; i <= 12; ++i)
        watchArticle(QString::number(200 + i), -5);
    // A lead time of -1 opens nothing and leaves the flags set, which is why the later check with
    // 30 still finds all twelve.
    g_RemindDefault = -1;
    s_CheckReminder(nullptr);
    EXPECT_TRUE(windows().isEmpty());

    g_RemindDefault = 30;
    // Answering OK opens the two past the first ten, giving twelve windows in all, and the
    // question is asked only once.
    boxes.answers = {vbOK};
    s_CheckReminder(nullptr);
    EXPECT_EQ(windows().size(), 12);
    EXPECT_EQ(boxes.boxes.size(), 1);
}

TEST_F(ReminderWindows, StoredBytesThatAreNoPictureGiveAWindowWithoutPicture)
{
    // These bytes do not decode as a picture. The window still opens, with a null pixmap and the
    // article name.
    watchArticle(QStringLiteral("401"), 3, QByteArray("\x89PNG kaputt"));
    s_CheckReminder(nullptr);
    const QList<frmReminder*> open = windows();
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(open[0]->imgPicture->pixmap().isNull());
    EXPECT_EQ(open[0]->txtArticleName->text(), QStringLiteral("Titel von 401"));
}

TEST_F(ReminderWindows, OpenKeepsTheWindowAndCloseClosesOnlyItself)
{
    watchArticle(QStringLiteral("301"), 1);
    watchArticle(QStringLiteral("302"), 2);
    s_CheckReminder(nullptr);
    QList<frmReminder*> open = windows();
    ASSERT_EQ(open.size(), 2);
    QStringList opened;
    // The opener records article numbers instead of opening anything, so the button's effect can
    // be checked.
    frmReminder::setArticleOpener([&opened](const QString& no) { opened << no; });
    // Opening passes the window's tag (301) and leaves both windows open.
    open[0]->cmdOpen->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("301")});
    EXPECT_EQ(windows().size(), 2);
    EXPECT_EQ(open[0]->cmdOpen->text(), QStringLiteral("&Artikel bei eBay öffnen"));
    EXPECT_EQ(open[0]->cmdClose->text(), QStringLiteral("&Schließen"));
    // Closing removes only the clicked window, leaving 302.
    open[0]->cmdClose->click();
    flushDeferredDeletes();
    open = windows();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0]->tag(), QStringLiteral("302"));
}

} // namespace
