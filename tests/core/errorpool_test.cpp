/*
 * Checks the pool that collects a run's messages. Each entry keeps its text, type, article number
 * and folder, and takes its time from the fixed test clock. The tests cover the count of critical
 * errors and the limit on them, the debug report request that the first caller wins until Clear,
 * and the log text that f_MakeTextLogLines builds with or without the marked line. They also check
 * that an index outside the log is reported. The fixture gives every test fresh global objects and
 * a clock fixed at 10:11:10 local time, and undoes both afterwards.
 */
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "platform/clock.h"
#include "support/RecordingMessageService.h"

#include <gtest/gtest.h>

namespace {

// 08.12.2026 hh:mm:ss in Berlin (winter time, UTC+1).
void setBerlinTime(int hour, int minute, int second)
{
    // The hour is shifted back by one because local time is UTC+1 on this day. For example,
    // setBerlinTime(10, 11, 10) fixes 09:11:10 UTC, and the pool reads this back as 10:11:10 (see
    // the check on the first item). An hour below 1 would give QTime an hour of -1, which is
    // invalid, so callers pass 1 to 23.
    Clock::setFixedUtc(QDateTime(QDate(2026, 12, 8), QTime(hour - 1, minute, second), Qt::UTC));
}

// Both SetUp and TearDown reset the global objects. Entries written to *g_ErrorPool by one test,
// as TextLogLinesGolden does, therefore never reach the next test.
class ErrorPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetGlobalObjectsForTests();
        setBerlinTime(10, 11, 10);
    }
    void TearDown() override
    {
        // The fixed clock is cleared first so that the reset that follows, and any later test,
        // does not run on the frozen time.
        Clock::clearFixed();
        resetGlobalObjectsForTests();
    }
};

// Collects what the runtime-error report says, whichever way it reaches the user.
class RuntimeReportCatcher {
public:
    // Only one catcher should be alive at a time, because the buffer is static and the handler is
    // installed process-wide. The destructor puts back the handler that was there before.
    RuntimeReportCatcher()
    {
        // The shared buffer is emptied here so that each catcher holds only the messages logged
        // during its own lifetime.
        s_caught.clear();
        m_previous = qInstallMessageHandler(&RuntimeReportCatcher::handler);
    }
    ~RuntimeReportCatcher() { qInstallMessageHandler(m_previous); }
    // Joins the Qt log messages with the title and prompt of each box that m_boxes recorded. A
    // check on the result then passes whether the report was logged or shown as a box.
    QString text() const
    {
        QString all = s_caught;
        for (const RecordingMessageService::Box& box : m_boxes.boxes)
            all += box.title + QLatin1Char('\n') + box.prompt + QLatin1Char('\n');
        return all;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& msg) { s_caught += msg + u'\n'; }
    static inline QString s_caught;
    QtMessageHandler m_previous = nullptr;
    RecordingMessageService m_boxes;
};

// A new pool reports folder 0. After Clear the folder is -1 instead, as
// TheFirstDebugRequestWinsUntilClear shows.
TEST_F(ErrorPoolTest, NewPoolIsEmpty)
{
    const clsErrorPool pool;
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_EQ(pool.CountCriticalErrors(), 0);
    EXPECT_FALSE(pool.IsErrMaxReached());
    EXPECT_FALSE(pool.DebugAlreadyRequested());
    EXPECT_FALSE(pool.DebugAlreadySent());
    EXPECT_EQ(pool.DebugFolder(), 0);
    EXPECT_EQ(pool.DebugMsgNumber(), 0);
    EXPECT_TRUE(pool.DebugSite().isEmpty());
    EXPECT_TRUE(pool.DebugURL().isEmpty());
    EXPECT_TRUE(pool.DebugArticleNo().isEmpty());
    EXPECT_EQ(pool.DebugDateValue(), 0.0);
    EXPECT_TRUE(f_MakeTextLogLines(pool, true).isEmpty());
    // The one-argument form reads the global pool, which SetUp has just reset, so its text is
    // empty as well.
    EXPECT_TRUE(f_MakeTextLogLines(true).isEmpty());
}

TEST_F(ErrorPoolTest, AddKeepsEveryFieldInOrder)
{
    clsErrorPool pool;
    pool.Add(QStringLiteral("Suche zu ungenau"), MSGTYPE_INFO, QString(), 0);
    // The clock moves between the first and second Add, so the two entries get different times:
    // 10:11:10 and 10:11:12.
    setBerlinTime(10, 11, 12);
    pool.Add(QStringLiteral("Leere Seite empfangen"), MSGTYPE_ERROR, QStringLiteral("123456789"), -1);
    // A repeated message is kept as its own entry, which makes three entries here.
    pool.Add(QStringLiteral("Suche zu ungenau"), MSGTYPE_INFO, QString(), 0);
    ASSERT_EQ(pool.Count(), 3);
    // Item is 1-based, so Item(2) is the second entry added.
    const clsErrorItem* second = pool.Item(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ErrorMsg(), QStringLiteral("Leere Seite empfangen"));
    EXPECT_EQ(second->ErrorType(), 3);
    EXPECT_EQ(second->ErrorArticleNo(), QStringLiteral("123456789"));
    EXPECT_EQ(second->ErrorFolder(), -1);
    EXPECT_EQ(datevalue::toDateTime(second->ErrorDate()), QDateTime(QDate(2026, 12, 8), QTime(10, 11, 12)));
    EXPECT_EQ(datevalue::toDateTime(pool.Item(1)->ErrorDate()), QDateTime(QDate(2026, 12, 8), QTime(10, 11, 10)));
    EXPECT_EQ(pool.Item(3)->ErrorMsg(), pool.Item(1)->ErrorMsg());
}

// Each case fills a new pool. Only MSGTYPE_ERROR entries count as critical, and the limit is
// reached at ten of them. Nine errors plus 100 notices and warnings still do not reach it.
TEST_F(ErrorPoolTest, OnlyErrorsAreCriticalAndTheTenthReachesTheLimit)
{
    struct Case {
        int errors;
        int notices;
        int warnings;
        bool maxReached;
    };
    const Case cases[] = {
        {0, 20, 20, false},
        {9, 0, 0, false},
        {9, 50, 50, false},
        {10, 0, 0, true},
        {10, 3, 3, true},
        {15, 1, 0, true},
    };
    for (const Case& c : cases) {
        clsErrorPool pool;
        for (int i = 0; i < c.notices; ++i)
            pool.Add(QStringLiteral("Hinweis"), MSGTYPE_INFO);
        for (int i = 0; i < c.warnings; ++i)
            pool.Add(QStringLiteral("Warnung"), MSGTYPE_WARNING);
        for (int i = 0; i < c.errors; ++i)
            pool.Add(QStringLiteral("Fehler"), MSGTYPE_ERROR);
        EXPECT_EQ(pool.Count(), c.errors + c.notices + c.warnings);
        EXPECT_EQ(pool.CountCriticalErrors(), c.errors);
        EXPECT_EQ(pool.IsErrMaxReached(), c.maxReached) << c.errors << " errors";
        // Clear drops the entries, the critical count and the limit flag together.
        pool.Clear();
        EXPECT_FALSE(pool.IsErrMaxReached());
        EXPECT_EQ(pool.CountCriticalErrors(), 0);
        EXPECT_EQ(pool.Count(), 0);
    }
}

// Trace of the case: the first request comes at 10:11:12, when the pool holds one entry. It
// records site "<answer 1/>", an empty URL, article "111", folder 4 and message number 1. The
// second request carries a URL and folder 9, but it changes nothing.
TEST_F(ErrorPoolTest, TheFirstDebugRequestWinsUntilClear)
{
    clsErrorPool pool;
    pool.Add(QStringLiteral("Fehler 1"), MSGTYPE_ERROR, QStringLiteral("111"), 0);
    setBerlinTime(10, 11, 12);
    pool.RequestDebugReport(QStringLiteral("<answer 1/>"), QString(), QStringLiteral("111"), 4);
    setBerlinTime(10, 30, 0);
    pool.Add(QStringLiteral("Fehler 2"), MSGTYPE_ERROR, QStringLiteral("222"), 0);
    pool.RequestDebugReport(QStringLiteral("<answer 2/>"), QStringLiteral("http://x"), QStringLiteral("222"), 9);

    EXPECT_TRUE(pool.DebugAlreadyRequested());
    EXPECT_EQ(pool.DebugSite(), QStringLiteral("<answer 1/>"));
    EXPECT_EQ(pool.DebugURL(), QString());
    EXPECT_EQ(pool.DebugArticleNo(), QStringLiteral("111"));
    // The message number equals the entry count at the time of the request. With one entry it is
    // 1; on an empty pool it is 0, as RequestOnAnEmptyLogMarksNoLine shows.
    EXPECT_EQ(pool.DebugMsgNumber(), 1);
    EXPECT_EQ(pool.DebugFolder(), 4);
    const DateValue requested = datevalue::make(2026, 12, 8, 10, 11, 12);
    EXPECT_DOUBLE_EQ(pool.DebugDateValue(), requested);
    EXPECT_TRUE(pool.DebugDate().contains(QLatin1String("10:11:12"))) << pool.DebugDate().toStdString();
    EXPECT_TRUE(pool.DebugDate().contains(QLatin1String("2026"))) << pool.DebugDate().toStdString();

    pool.DebugReportSent();
    EXPECT_TRUE(pool.DebugAlreadySent());

    // Clear starts a new action; only the time of the last request stays.
    pool.Clear();
    EXPECT_FALSE(pool.DebugAlreadyRequested());
    EXPECT_FALSE(pool.DebugAlreadySent());
    EXPECT_TRUE(pool.DebugSite().isEmpty());
    EXPECT_TRUE(pool.DebugArticleNo().isEmpty());
    EXPECT_EQ(pool.DebugMsgNumber(), 0);
    // After Clear the folder is -1, while a new pool reports 0.
    EXPECT_EQ(pool.DebugFolder(), -1);
    EXPECT_DOUBLE_EQ(pool.DebugDateValue(), requested);

    // The next action can request its own report.
    pool.Add(QStringLiteral("Fehler 3"), MSGTYPE_ERROR, QString(), 0);
    pool.RequestDebugReport(QStringLiteral("<answer 3/>"), QString(), QString(), 0);
    EXPECT_EQ(pool.DebugSite(), QStringLiteral("<answer 3/>"));
    EXPECT_EQ(pool.DebugMsgNumber(), 1);
    // The clock was last set to 10:30:00 before "Fehler 2" was added, so the new request takes
    // that time.
    EXPECT_DOUBLE_EQ(pool.DebugDateValue(), datevalue::make(2026, 12, 8, 10, 30, 0));
}

// The global pool is used so that the one-argument f_MakeTextLogLines and the form that takes the
// pool read the same four entries.
TEST_F(ErrorPoolTest, TextLogLinesGolden)
{
    clsErrorPool& pool = *g_ErrorPool;
    pool.Add(QStringLiteral("Suchbegriff zu ungenau"), MSGTYPE_INFO, QString(), 0);
    setBerlinTime(10, 11, 11);
    pool.Add(QStringLiteral("Antwort unvollständig"), MSGTYPE_WARNING, QStringLiteral("987"), -1);
    setBerlinTime(10, 11, 12);
    pool.Add(QStringLiteral("Leere Seite empfangen"), MSGTYPE_ERROR, QStringLiteral("123456789"), 0);
    pool.RequestDebugReport(QStringLiteral("<html/>"), QString(), QStringLiteral("123456789"), 0);
    // 23:59:59 local is 22:59:59 UTC, which is still the same day, so the date part matches the
    // other lines.
    setBerlinTime(23, 59, 59);
    pool.Add(QStringLiteral("Danach"), MSGTYPE_ERROR, QString(), 0);

    // Each line is the entry number, the date and time, the type word in parentheses and the text.
    // The article number follows in brackets only when it is not empty, and each line ends in
    // CRLF. With marking on, "!" goes before entry 3, the one the request was made at. Entry 4 was
    // added after the request and is not marked.
    const QString marked = QStringLiteral(
        "1. 08.12.2026 10:11:10 (Info) Suchbegriff zu ungenau\r\n"
        "2. 08.12.2026 10:11:11 (Warnung) Antwort unvollständig [987]\r\n"
        "!3. 08.12.2026 10:11:12 (Fehler) Leere Seite empfangen [123456789]\r\n"
        "4. 08.12.2026 23:59:59 (Fehler) Danach\r\n");
    EXPECT_EQ(f_MakeTextLogLines(true).toStdString(), marked.toStdString());
    EXPECT_EQ(f_MakeTextLogLines(pool, true), marked);

    QString unmarked = marked;
    // Removing every '!' gives the unmarked text only because no message here contains that
    // character.
    unmarked.remove(QLatin1Char('!'));
    EXPECT_EQ(f_MakeTextLogLines(false).toStdString(), unmarked.toStdString());
}

// A request made before any entry has message number 0. No line matches that number, so the
// entries added later stay unmarked.
TEST_F(ErrorPoolTest, RequestOnAnEmptyLogMarksNoLine)
{
    clsErrorPool pool;
    pool.RequestDebugReport(QStringLiteral("<x/>"), QString(), QString(), 0);
    EXPECT_TRUE(pool.DebugAlreadyRequested());
    EXPECT_EQ(pool.DebugMsgNumber(), 0);
    pool.Add(QStringLiteral("a"), MSGTYPE_ERROR);
    pool.Add(QStringLiteral("b"), MSGTYPE_WARNING);
    const QString text = f_MakeTextLogLines(pool, true);
    EXPECT_FALSE(text.contains(QLatin1Char('!'))) << text.toStdString();
    EXPECT_EQ(text.count(QLatin1String("\r\n")), 2);
}

// Indices 0, 2 and -1 are all outside a one-entry, 1-based log. Each gives null plus a report
// naming "clsErrorItem.Item". Index 1 is valid and produces no report.
TEST_F(ErrorPoolTest, ItemOutsideTheLogIsReportedAndGivesNull)
{
    clsErrorPool pool;
    pool.Add(QStringLiteral("eins"), MSGTYPE_INFO);
    for (qint64 index : {qint64(0), qint64(2), qint64(-1)}) {
        // The catcher is created inside the loop, so each index is checked only against the report
        // it caused.
        const RuntimeReportCatcher catcher;
        EXPECT_EQ(pool.Item(index), nullptr) << index;
        EXPECT_TRUE(catcher.text().contains(QLatin1String("clsErrorItem.Item"))) << index;
    }
    const RuntimeReportCatcher quiet;
    EXPECT_NE(pool.Item(1), nullptr);
    EXPECT_TRUE(quiet.text().isEmpty());
}

} // namespace
