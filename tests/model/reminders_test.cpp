// Which watched articles are due for a reminder, where reminder windows go, the question
// text, and firing a reminder.
#include "common/clsWatch.h"
#include "common/datetime.h"
#include "core/globalobjects.h"
#include "model/ResultModel.h"
#include "model/reminders.h"
#include "model/watchlist.h"

#include <gtest/gtest.h>

namespace {

// A fixed now for every test here. endsIn counts minutes from it.
const DateValue kNow = datevalue::make(2026, 12, 12, 15, 0, 0);
// A DateValue counts in days, so one minute is 1/1440 of a day.
constexpr double kMinute = 1.0 / 1440;

struct WatchEntry {
    const char* articleNo;
    const char* remind;
    QString ends;
};

// Clears the global watch list and then, for each entry, adds its three fields before AddItem with
// its article number.
void fillWatch(const std::vector<WatchEntry>& entries)
{
    g_Watch.resetForTests();
    for (const WatchEntry& e : entries) {
        g_Watch->AddField(QStringLiteral("article_no"), QString::fromLatin1(e.articleNo));
        g_Watch->AddField(QStringLiteral("remind"), QString::fromLatin1(e.remind));
        g_Watch->AddField(QStringLiteral("ends"), e.ends);
        g_Watch->AddItem(QString::fromLatin1(e.articleNo));
    }
}

QString endsIn(double minutes)
{
    return f_WatchDateText(kNow + minutes * kMinute);
}

// An article is due when its remind flag is -1 or True and its end parses and lies within the lead
// time, and ended articles count as due. 31 minutes misses a 30-minute lead but fits 45. A flag of
// 0, an unparsable date or no date is never due, and a negative lead returns nothing.
TEST(DueReminders, LeadTimeFlagAndDateDecide)
{
    fillWatch({
        {"29min", "-1", endsIn(29)},
        {"31min", "-1", endsIn(31)},
        {"ended", "-1", endsIn(-60)},
        {"flag0", "0", endsIn(5)},
        {"baddate", "-1", QStringLiteral("2026-12-12 15:05")},
        {"nodate", "-1", QString()},
        {"flagTrue", "True", endsIn(10)},
    });
    EXPECT_EQ(f_DueReminders(kNow, 30),
              (QStringList{QStringLiteral("29min"), QStringLiteral("ended"), QStringLiteral("flagTrue")}));
    EXPECT_EQ(f_DueReminders(kNow, 45).size(), 4);  // 31 minutes is within 45
    EXPECT_TRUE(f_DueReminders(kNow, -1).isEmpty());
    g_Watch.resetForTests();
}

TEST(DueReminders, TheClockCorrectionCountsThroughNow)
{
    fillWatch({{"a", "-1", endsIn(35)}});
    // At kNow the end is 35 minutes away, beyond the 30-minute lead. Moving now on by 10 minutes
    // leaves 25 minutes, so it becomes due.
    EXPECT_TRUE(f_DueReminders(kNow, 30).isEmpty());
    // eBay's clock runs ten minutes ahead of the PC's.
    EXPECT_EQ(f_DueReminders(kNow + 10 * kMinute, 30), QStringList{QStringLiteral("a")});
    g_Watch.resetForTests();
}

// Window n sits at 20 * n on both axes, each axis taken modulo the screen size. For 70 that is
// 1400, and 1400 mod 1280 = 120, 1400 mod 1024 = 376.
TEST(ReminderPosition, StacksDiagonallyAndWrapsAtTheScreenEdge)
{
    const QSize screen(1280, 1024);
    EXPECT_EQ(f_ReminderPosition(0, screen), QPoint(0, 0));
    EXPECT_EQ(f_ReminderPosition(1, screen), QPoint(20, 20));
    EXPECT_EQ(f_ReminderPosition(10, screen), QPoint(200, 200));
    EXPECT_EQ(f_ReminderPosition(60, screen), QPoint(1200, 176));  // 1200 fits; 1200 mod 1024
    EXPECT_EQ(f_ReminderPosition(70, screen), QPoint(120, 376));
}

// The question names the number of windows already open and the number due.
TEST(ReminderQuestion, NamesOpenAndDueWindows)
{
    EXPECT_EQ(f_ReminderQuestion(10, 12),
              QStringLiteral("Es wurden bereits 10 von 12 Erinnerungsfenstern geöffnet.\r\n\r\n"
                             "Sollen wirklich alle 12 Erinnerungsfenster geöffnet werden?"));
}

// Clearing sets the watch list's remind field to 0 for both articles. Only 111 has a grid row, and
// that row loses its flag and its remind icon. Afterwards nothing is due.
TEST(ClearReminder, WatchListAndGridRow)
{
    fillWatch({{"111", "-1", endsIn(10)}, {"222", "-1", endsIn(10)}});
    ResultModel grid;
    grid.setRowCount(1);
    tArticle a;
    a.ArticleNo = QStringLiteral("111");
    a.Remind = true;
    grid.s_DisplayArticleDataInGrid(1, a);
    s_ClearReminder(&grid, QStringLiteral("111"));
    s_ClearReminder(&grid, QStringLiteral("222"));  // not listed: the watch list only
    EXPECT_EQ(g_Watch->ColValueByArticleNo(QStringLiteral("111"), QStringLiteral("remind")), QStringLiteral("0"));
    EXPECT_EQ(g_Watch->ColValueByArticleNo(QStringLiteral("222"), QStringLiteral("remind")), QStringLiteral("0"));
    EXPECT_FALSE(grid.row(1).a.Remind);
    EXPECT_TRUE(grid.cellIconKey(1, g_ColRemind).isEmpty());
    EXPECT_TRUE(f_DueReminders(kNow, 30).isEmpty());
    g_Watch.resetForTests();
}

} // namespace
