/*
 * Tests the date and time helpers, where a DateValue is a count of days with the time of day as
 * its fraction. It covers German eBay time in several machine zones, summer-time boundaries,
 * parsing of API and compact ISO texts, local-to-UTC conversion, out-of-range values, durations,
 * and waits that process events. ScopedTz switches the machine zone for one scope, and
 * Clock::setFixedUtc pins the current time.
 */
#include "common/datetime.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>
#include <QTimeZone>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

namespace {

// Switches the process to another zone for one test; Qt re-reads TZ for local time.
class ScopedTz {
public:
    // Records whether TZ was set and its old value, so the destructor can restore the exact
    // previous state; tzset makes the C runtime re-read TZ.
    explicit ScopedTz(const char* zone)
        : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTz()
    {
        // An empty TZ does not mean the same as no TZ, so it is removed again when it was absent
        // before.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

// Formats to whole seconds, so comparisons through show ignore milliseconds.
QString show(DateValue v)
{
    return datevalue::toDateTime(v).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

class DateTimeTest : public ::testing::Test {
protected:
    // Resets the fixed clock, the clock correction and the request delay, so no TEST_F case leaks
    // its settings into the next.
    void TearDown() override
    {
        Clock::clearFixed();
        g_PCTimeDiff = 0.0;
        g_RequestDelayMs = 0;
    }
};

} // namespace

TEST(EbayHourStep, IsTheSinglePrecisionHour)
{
    // This is 1/24 rounded to single precision; 1/24 in double precision is 0.041666666666666664.
    EXPECT_EQ(kEbayHourStep, 0.0416666679084301);
    EXPECT_NE(kEbayHourStep, 1.0 / 24.0);
}

TEST(SummerTime, BothBoundariesAreInsideForFiveYears)
{
    struct Case { int year; int marchSunday; int octoberSunday; };
    const Case cases[] = {
        {2023, 26, 29}, {2024, 31, 27}, {2025, 30, 26}, {2026, 29, 25}, {2027, 28, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        // The last Sunday in March and the last Sunday in October of each year. Summer time runs
        // from 02:00:00 on the March day through 02:00:00 on the October day, both ends included.
        EXPECT_FALSE(f_IsSummerTime(datevalue::make(c.year, 3, c.marchSunday, 1, 59, 59)));
        EXPECT_TRUE(f_IsSummerTime(datevalue::make(c.year, 3, c.marchSunday, 2, 0, 0)));
        EXPECT_TRUE(f_IsSummerTime(datevalue::make(c.year, 7, 1, 12, 0, 0)));
        EXPECT_TRUE(f_IsSummerTime(datevalue::make(c.year, 10, c.octoberSunday, 2, 0, 0)));
        EXPECT_FALSE(f_IsSummerTime(datevalue::make(c.year, 10, c.octoberSunday, 2, 0, 1)));
        EXPECT_FALSE(f_IsSummerTime(datevalue::make(c.year, 1, 15, 12, 0, 0)));
        EXPECT_FALSE(f_IsSummerTime(datevalue::make(c.year, 12, 31, 23, 59, 59)));
    }
}

TEST_F(DateTimeTest, EbayNowIsGermanTimeInEveryZone)
{
    struct Case { QDateTime utcNow; const char* german; };
    const Case cases[] = {
        {utc(2024, 1, 15, 12, 0), "15.01.2024 13:00:00"},
        {utc(2024, 7, 15, 12, 0), "15.07.2024 14:00:00"},
        // New York is already on daylight time, Germany not yet.
        {utc(2024, 3, 20, 12, 0), "20.03.2024 13:00:00"},
        // The step into summer time: 01:59:59 CET is still winter, 02:00 CET becomes 03:00.
        {utc(2024, 3, 31, 0, 59, 59), "31.03.2024 01:59:59"},
        {utc(2024, 3, 31, 1, 0, 0), "31.03.2024 03:00:00"},
        {utc(2024, 12, 31, 23, 30), "01.01.2025 00:30:00"},
    };
    // The expected German times are the same in all three machine zones, so f_GetEbayNow depends
    // only on the UTC clock.
    for (const char* zone : {"Europe/Berlin", "UTC", "America/New_York"}) {
        ScopedTz tz(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + c.utcNow.toString(Qt::ISODate).toStdString());
            Clock::setFixedUtc(c.utcNow);
            EXPECT_EQ(show(f_GetEbayNow()), QString::fromLatin1(c.german));
        }
    }
}

TEST_F(DateTimeTest, EbayNowStepsBySinglePrecisionHours)
{
    // Stored eBay times were made with this step; the exact 1/24 would differ in the last digits.
    Clock::setFixedUtc(utc(2024, 1, 15, 12, 0));
    // A winter UTC time plus one step gives German time; a summer one needs two steps, added one
    // at a time.
    EXPECT_EQ(f_GetEbayNow(), datevalue::make(2024, 1, 15, 12, 0, 0) + kEbayHourStep);
    Clock::setFixedUtc(utc(2024, 7, 15, 12, 0));
    EXPECT_EQ(f_GetEbayNow(), datevalue::make(2024, 7, 15, 12, 0, 0) + kEbayHourStep + kEbayHourStep);
}

TEST_F(DateTimeTest, EbayNowAddsTheClockCorrection)
{
    ScopedTz tz("America/New_York");
    Clock::setFixedUtc(utc(2024, 7, 15, 12, 0));
    // g_PCTimeDiff is in days: 90 / 86400 adds 90 s, so 14:00:00 becomes 14:01:30. −1.0 moves the
    // result back one whole day.
    g_PCTimeDiff = 90.0 / 86400.0;
    EXPECT_EQ(show(f_GetEbayNow()), QStringLiteral("15.07.2024 14:01:30"));
    g_PCTimeDiff = -1.0;
    EXPECT_EQ(show(f_GetEbayNow()), QStringLiteral("14.07.2024 14:00:00"));
}

TEST_F(DateTimeTest, ApiTimeBecomesLocalTimeOfTheMachine)
{
    struct Case { const char* zone; const char* text; const char* local; };
    // The two October cases are an hour apart in UTC but show the same local 02:30, because that
    // hour repeats when the clocks go back.
    const Case cases[] = {
        {"Europe/Berlin", "2024-07-15T10:00:00.000Z", "15.07.2024 12:00:00"},
        {"Europe/Berlin", "2024-01-15T10:00:00.000Z", "15.01.2024 11:00:00"},
        {"Europe/Berlin", "2024-02-29T23:59:59Z", "01.03.2024 00:59:59"},
        // Around the switches: the local clock jumps, UTC does not.
        {"Europe/Berlin", "2024-03-31T00:59:59Z", "31.03.2024 01:59:59"},
        {"Europe/Berlin", "2024-03-31T01:00:00Z", "31.03.2024 03:00:00"},
        {"Europe/Berlin", "2024-10-27T00:30:00Z", "27.10.2024 02:30:00"},
        {"Europe/Berlin", "2024-10-27T01:30:00Z", "27.10.2024 02:30:00"},
        // A text that stops after the minutes reads the seconds as 0.
        {"Europe/Berlin", "2024-07-15T10:05", "15.07.2024 12:05:00"},
        {"UTC", "2024-07-15T10:00:00.000Z", "15.07.2024 10:00:00"},
        {"America/New_York", "2024-07-15T10:00:00.000Z", "15.07.2024 06:00:00"},
        {"America/New_York", "2024-01-15T10:00:00.000Z", "15.01.2024 05:00:00"},
        // Before 1970, and a zone switched back to, still convert.
        {"Europe/Berlin", "1960-07-15T10:00:00.000Z", "15.07.1960 11:00:00"},
        {"Europe/Berlin", "2024-07-15T10:00:00.000Z", "15.07.2024 12:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.text);
        ScopedTz tz(c.zone);
        const std::optional<DateValue> v = f_GetAPIDateTime(QString::fromLatin1(c.text));
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(show(*v), QString::fromLatin1(c.local));
    }
}

TEST(ApiDateTime, InvalidTextsGiveEmpty)
{
    // These are rejected: too short, 29 February in a non-leap year, month 13, hour 24, minute 60,
    // a two-digit year, and text that is not a date.
    for (const char* text : {"", "2024", "2023-02-29T12:00:00Z", "2024-13-01T00:00:00Z",
                             "2024-01-01T24:00:00Z", "2024-01-01T23:60:00Z", "24-01-01T10:00:00Z",
                             "garbage text here"}) {
        EXPECT_FALSE(f_GetAPIDateTime(QString::fromLatin1(text)).has_value()) << text;
    }
}

TEST(IsoDateTime, ParsesOnlyRealTimes)
{
    struct Case { const char* text; DateValue expected; };
    const Case valid[] = {
        {"20240229120000", datevalue::make(2024, 2, 29, 12, 0, 0)},
        {"19991231235959", datevalue::make(1999, 12, 31, 23, 59, 59)},
        {"99991231235959", datevalue::make(9999, 12, 31, 23, 59, 59)},
        // A wall-clock time that German clocks skip is still a valid stamp.
        {"20240331023000", datevalue::fromDate(QDate(2024, 3, 31)) + 9000.0 / 86400.0},
        // The seconds are the last two characters of the text, however long it is.
        {"2024010112", datevalue::make(2024, 1, 1, 12, 0, 12)},
    };
    for (const Case& c : valid) {
        const std::optional<DateValue> v = f_GetISODateTime(QString::fromLatin1(c.text));
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*v, c.expected) << c.text;
    }
    for (const char* text : {"20230229120000", "20241301000000", "20240100000000", "20240101240000",
                             "20240101006000", "00240101000000", "", "abcdefghijklmn", "2024"}) {
        EXPECT_FALSE(f_GetISODateTime(QString::fromLatin1(text)).has_value()) << text;
    }
}

TEST_F(DateTimeTest, LocalTimeToUtcFollowsTheMachineZone)
{
    struct Case { const char* zone; DateValue local; const char* utcText; };
    const Case cases[] = {
        {"Europe/Berlin", datevalue::make(2024, 7, 15, 12, 0, 0), "2024-07-15T10:00:00"},
        {"Europe/Berlin", datevalue::make(2024, 1, 15, 12, 0, 0), "2024-01-15T11:00:00"},
        {"Europe/Berlin", datevalue::make(2024, 1, 1, 0, 30, 0), "2023-12-31T23:30:00"},
        // 02:30 does not exist on that morning; it is read with the winter offset.
        {"Europe/Berlin", datevalue::make(2024, 3, 31, 2, 30, 0), "2024-03-31T01:30:00"},
        {"UTC", datevalue::make(2024, 7, 15, 12, 0, 0), "2024-07-15T12:00:00"},
        {"America/New_York", datevalue::make(2024, 7, 15, 12, 0, 0), "2024-07-15T16:00:00"},
        {"America/New_York", datevalue::make(2024, 1, 15, 12, 0, 0), "2024-01-15T17:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.utcText);
        ScopedTz tz(c.zone);
        EXPECT_EQ(f_GetUTCISODateTime(c.local), QString::fromLatin1(c.utcText));
        // And back again.
        const std::optional<DateValue> back = f_GetAPIDateTime(QString::fromLatin1(c.utcText));
        ASSERT_TRUE(back.has_value());
        // 02:30 on this morning does not exist. It goes out as 01:30Z and comes back as 03:30
        // summer time, so the round trip is only checked for the other cases.
        if (c.local != datevalue::make(2024, 3, 31, 2, 30, 0)) {
            EXPECT_EQ(show(*back), show(c.local));
        }
    }
}

// An instant converts to the local time its UTC date value converts to, to the millisecond,
// in any zone, across daylight switches, before 1970 and at the ends of the date range.
TEST(DateTimeZones, InstantToLocalIsTheLocalTimeOfItsUtcValue)
{
    // The instants cover milliseconds, both switch nights, the seconds around 1970, years 99 and
    // 100, 9999 and 10000 at the range ends, an instant with an offset (the same moment as
    // 12:00Z), and an invalid QDateTime.
    const QDateTime instants[] = {
        QDateTime(QDate(2024, 7, 15), QTime(12, 0, 0, 123), Qt::UTC),
        QDateTime(QDate(2024, 3, 31), QTime(0, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(2024, 3, 31), QTime(1, 0), Qt::UTC),
        QDateTime(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC),
        QDateTime(QDate(2024, 10, 27), QTime(1, 30), Qt::UTC),
        QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 500), Qt::UTC),
        QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(1900, 6, 1), QTime(6, 0), Qt::UTC),
        QDateTime(QDate(100, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(99, 12, 31), QTime(23, 0), Qt::UTC),
        QDateTime(QDate(9999, 12, 31), QTime(12, 0), Qt::UTC),
        QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(2024, 7, 15), QTime(14, 0), Qt::OffsetFromUTC, 7200),
        QDateTime(),
    };
    for (const char* zone : {"Europe/Berlin", "UTC", "America/New_York", "Asia/Kolkata"}) {
        ScopedTz tz(zone);
        for (const QDateTime& instant : instants) {
            SCOPED_TRACE(std::string(zone) + " " + instant.toString(Qt::ISODateWithMs).toStdString());
            // The value the instant must give is built by a different path, UTC date value then
            // f_UTCToLocal. Comparing the raw doubles too demands exact equality, not just equal
            // seconds.
            const DateValue expected = f_UTCToLocal(datevalue::fromDateTime(instant.toUTC()));
            EXPECT_EQ(show(f_InstantToLocal(instant)), show(expected));
            EXPECT_EQ(f_InstantToLocal(instant), expected);
        }
    }
}

TEST(DateRange, ValuesWithoutACalendarDateConvertToNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // From damaged stored values: outside 1 January 100 .. 31 December 9999 there is no date.
    const DateValue cases[] = {nan, inf, -inf, 1e300, -1e300, 1e10, -1e10, 2958466.0, -657435.0};
    for (const DateValue v : cases) {
        SCOPED_TRACE(v);
        EXPECT_FALSE(f_IsSummerTime(v));
        EXPECT_EQ(f_GetUTCISODateTime(v), QString());
        const DateValue local = f_UTCToLocal(v);
        // A value with no calendar date is returned unchanged by f_UTCToLocal; NaN is compared
        // with isnan because NaN never equals itself.
        EXPECT_TRUE(local == v || (std::isnan(local) && std::isnan(v)));
    }
    // The ends of the range still convert.
    EXPECT_EQ(f_GetUTCISODateTime(datevalue::make(9999, 12, 31, 12, 0, 0)), QStringLiteral("9999-12-31T11:00:00"));
    EXPECT_EQ(f_GetUTCISODateTime(datevalue::make(1950, 1, 1, 12, 0, 0)), QStringLiteral("1950-01-01T11:00:00"));
}

TEST_F(DateTimeTest, OffsetAndBiasFollowTheMachineZone)
{
    {
        ScopedTz tz("Europe/Berlin");
        Clock::setFixedUtc(utc(2024, 7, 15, 12, 0));
        // The offset follows the pinned UTC time in the machine zone: Berlin 120 in July and 60 in
        // January, New York −240 in July.
        EXPECT_EQ(f_GetUTCOffsetMinutes(), 120);
        Clock::setFixedUtc(utc(2024, 1, 15, 12, 0));
        EXPECT_EQ(f_GetUTCOffsetMinutes(), 60);
    }
    {
        ScopedTz tz("America/New_York");
        Clock::setFixedUtc(utc(2024, 7, 15, 12, 0));
        EXPECT_EQ(f_GetUTCOffsetMinutes(), -240);
    }
}

TEST(FormatDuration, Table)
{
    struct Case { qint32 seconds; const char* text; };
    const Case cases[] = {
        {90061, "1T 01:01:01"}, {59, "00:00:59"}, {0, ""}, {-5, ""},
        {86400, "1T 00:00:00"}, {86399, "23:59:59"}, {3600, "01:00:00"},
        {std::numeric_limits<qint32>::max(), "24855T 03:14:07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f_FormatDuration(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(SecondsBetween, CountsAndSaturates)
{
    const DateValue a = datevalue::make(2024, 7, 15, 12, 0, 0);
    struct Case { DateValue start; DateValue end; qint32 seconds; };
    // Whole seconds: 0.4 s gives 0. Results clamp to the qint32 range, infinity gives the maximum,
    // and NaN gives 0.
    const Case cases[] = {
        {a, a, 0},
        {a, datevalue::make(2024, 7, 15, 13, 0, 0), 3600},
        {datevalue::make(2024, 7, 15, 13, 0, 0), a, -3600},
        {a, a + 1.0, 86400},
        {a, a + 1.0 / 86400.0 * 0.4, 0},
        {0.0, 1e6, std::numeric_limits<qint32>::max()},
        {1e6, 0.0, std::numeric_limits<qint32>::min()},
        {0.0, std::numeric_limits<double>::infinity(), std::numeric_limits<qint32>::max()},
        {0.0, std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f_SecondsBetween(c.start, c.end), c.seconds) << c.start << " " << c.end;
}

TEST_F(DateTimeTest, TimeStampIsTodayPlusSecondsSinceMidnight)
{
    // 10:00Z is 12:00 German summer time. The argument adds seconds to that, so −43200 (half a
    // day) gives midnight.
    Clock::setFixedUtc(utc(2024, 7, 15, 10, 0)); // 12:00 in Germany
    const DateValue noon = datevalue::make(2024, 7, 15, 12, 0, 0);
    EXPECT_NEAR(f_GetTimeStamp(0), noon, 1e-9);
    EXPECT_NEAR(f_GetTimeStamp(30), noon + 30.0 / 86400.0, 1e-9);
    EXPECT_NEAR(f_GetTimeStamp(-43200), datevalue::make(2024, 7, 15, 0, 0, 0), 1e-9);
}

TEST_F(DateTimeTest, WaitRunsQueuedTimersAndPostedCalls)
{
    bool timer = false;
    bool posted = false;
    QTimer::singleShot(20, [&] { timer = true; });
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { posted = true; }, Qt::QueuedConnection);
    const qint64 t0 = Clock::monotonicMs();
    // While it waits, s_Wait runs both the due timer and the posted call, and it lasts at least
    // 150 ms on the monotonic clock.
    s_Wait(0.15, true);
    EXPECT_TRUE(timer);
    EXPECT_TRUE(posted);
    EXPECT_GE(Clock::monotonicMs() - t0, 150);
}

TEST_F(DateTimeTest, WaitWithoutMessagesRunsNothing)
{
    bool timer = false;
    QTimer::singleShot(0, [&] { timer = true; });
    // Without event processing the zero timer stays pending for 50 ms; a later wait of zero
    // seconds that does process events runs it.
    s_Wait(0.05, false);
    EXPECT_FALSE(timer);
    s_Wait(0, true);
    EXPECT_TRUE(timer);
}

TEST_F(DateTimeTest, WaitsNest)
{
    QStringList log;
    // At 10 ms, the timer's 100 ms wait runs inside the outer 50 ms wait. The outer wait only
    // returns after the inner one, so "outer wait done" is logged last.
    QTimer::singleShot(10, [&] {
        log << QStringLiteral("outer timer");
        QTimer::singleShot(20, [&] { log << QStringLiteral("inner timer"); });
        s_Wait(0.1, true);
        log << QStringLiteral("inner wait done");
    });
    s_Wait(0.05, true);
    log << QStringLiteral("outer wait done");
    EXPECT_EQ(log, (QStringList{QStringLiteral("outer timer"), QStringLiteral("inner timer"),
                                QStringLiteral("inner wait done"), QStringLiteral("outer wait done")}));
}

TEST_F(DateTimeTest, WaitDoesNotDependOnTheWallClock)
{
    // A frozen or reset wall clock must neither hang a wait nor end it early.
    Clock::setFixedUtc(utc(2024, 7, 15, 23, 59, 59));
    const qint64 t0 = Clock::monotonicMs();
    s_Wait(0.1, true);
    EXPECT_GE(Clock::monotonicMs() - t0, 100);
    EXPECT_LT(Clock::monotonicMs() - t0, 5000);
}

TEST_F(DateTimeTest, RequestDelay)
{
    bool posted = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { posted = true; }, Qt::QueuedConnection);
    // With no delay, s_WaitRequestDelay still runs a posted call.
    g_RequestDelayMs = 0;
    s_WaitRequestDelay();
    EXPECT_TRUE(posted);

    bool timer = false;
    QTimer::singleShot(20, [&] { timer = true; });
    // With an 80 ms delay, it waits at least that long and runs the timer that falls due at 20 ms.
    g_RequestDelayMs = 80;
    const qint64 t0 = Clock::monotonicMs();
    s_WaitRequestDelay();
    EXPECT_GE(Clock::monotonicMs() - t0, 80);
    EXPECT_TRUE(timer);
}
