/*
 * Checks the conversion between day-count date values and QDateTime in both directions: exact
 * round trips, wall-clock times inside the spring daylight-saving gap, values that can be no date
 * at all, and how the whole-day part is cut. datevalue::make builds a value from fields,
 * toDateTime and toDate read one back, and fromDateTime turns a QDateTime into a value again. The
 * gap cases only mean something in the time zone named below, where one hour of local time is
 * skipped.
 */
#include "common/datevalue.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

// Runs in German time (TZ=Europe/Berlin), where 31.03.2024 02:00-03:00 does not exist.

TEST(DateValue, ConvertsBothWays)
{
    // The whole part counts days from day zero and the fraction is the time of day: 2.5 is two
    // days on plus half a day, so noon, and 45488.25 is 06:00 of its day.
    struct Case { QDateTime dt; double value; };
    // The negative case shows the fraction is added forward from the start of the day picked by
    // the whole part: -1.25 is the day before day zero at 06:00, not 18:00 two days back.
    const Case cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(12, 0)), 2.5},
        {QDateTime(QDate(2024, 7, 15), QTime(6, 0)), 45488.25},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(datevalue::fromDateTime(c.dt), c.value) << c.dt.toString().toStdString();
        // Each pair is checked both ways, so every case is also a round trip.
        EXPECT_EQ(datevalue::toDateTime(c.value), c.dt) << c.value;
    }
}

TEST(DateValue, TimeInTheSpringGapKeepsItsFields)
{
    struct Case {
        int day, hour, minute, second;
    };
    // The gap itself, its first and last second, and a normal time on both sides.
    const Case cases[] = {{31, 2, 30, 0}, {31, 2, 0, 0}, {31, 2, 59, 59}, {31, 1, 59, 59}, {31, 3, 0, 0}, {30, 2, 30, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1. %2:%3:%4").arg(c.day).arg(c.hour).arg(c.minute).arg(c.second).toStdString());
        // The value comes straight from the fields, so a time inside the gap still gets one even
        // though local time never shows it.
        const DateValue v = datevalue::make(2024, 3, c.day, c.hour, c.minute, c.second);
        const QDateTime dt = datevalue::toDateTime(v);
        ASSERT_TRUE(dt.isValid());
        EXPECT_EQ(dt.date(), QDate(2024, 3, c.day));
        EXPECT_EQ(dt.time(), QTime(c.hour, c.minute, c.second));
        // The printed text is compared too, so a result whose fields match but which prints
        // shifted past the gap is caught.
        EXPECT_EQ(dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                  QStringLiteral("%1.03.2024 %2:%3:%4")
                      .arg(c.day, 2, 10, QLatin1Char('0'))
                      .arg(c.hour, 2, 10, QLatin1Char('0'))
                      .arg(c.minute, 2, 10, QLatin1Char('0'))
                      .arg(c.second, 2, 10, QLatin1Char('0')));
        EXPECT_DOUBLE_EQ(datevalue::fromDateTime(dt), v);
    }
    // Outside the gap the result is local time as always.
    EXPECT_EQ(datevalue::toDateTime(datevalue::make(2024, 3, 31, 3, 0, 0)).timeSpec(), Qt::LocalTime);
    // Inside the gap the result is a UTC QDateTime, which has no skipped hour and so can carry the
    // written fields unchanged.
    EXPECT_EQ(datevalue::toDateTime(datevalue::make(2024, 3, 31, 2, 30, 0)).timeSpec(), Qt::UTC);
}

TEST(DateValue, LocalTimeInTheGapReadsByItsFields)
{
    // Qt gives an invalid QDateTime (or one moved past the gap) for the skipped hour; the value
    // is taken from the fields written.
    const QDateTime inGap(QDate(2024, 3, 31), QTime(2, 30), Qt::LocalTime);
    // Qt may keep, move or invalidate the skipped time; only when it keeps the fields is there a
    // value to compare.
    if (inGap.time() == QTime(2, 30)) {
        EXPECT_DOUBLE_EQ(datevalue::fromDateTime(inGap), datevalue::make(2024, 3, 31, 2, 30, 0));
    }
    // An invalid QDateTime reads as 0.0, the value of day zero.
    EXPECT_DOUBLE_EQ(datevalue::fromDateTime(QDateTime()), 0.0);
}

TEST(DateValue, ValuesThatAreNoDateGiveNoDate)
{
    // NaN, both infinities and magnitudes far outside any date range must all give invalid results
    // from both conversions.
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), 1e300, -1e300, 1e15};
    for (double v : values) {
        EXPECT_FALSE(datevalue::toDateTime(v).isValid()) << v;
        EXPECT_FALSE(datevalue::toDate(v).isValid()) << v;
    }
}

TEST(DateValue, DatePartIsCutTowardTheEpoch)
{
    struct Case {
        double value;
        QDate date;
    };
    // The whole-day part is cut toward zero, not floored: 0.99 and -0.5 both stay on day zero,
    // -1.25 lands on day -1, and 45488.999 does not round up into the next day.
    const Case cases[] = {
        {0.0, QDate(1899, 12, 30)},  {0.99, QDate(1899, 12, 30)}, {-0.5, QDate(1899, 12, 30)},
        {-1.25, QDate(1899, 12, 29)}, {45488.999, QDate(2024, 7, 15)}, {2958465.5, QDate(9999, 12, 31)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(datevalue::toDate(c.value), c.date) << c.value;
}
