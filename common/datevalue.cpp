#include "common/datevalue.h"

#include <cmath>

namespace datevalue {
namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

// Finite and small enough for whole days to convert exactly to an integer; anything else
// (not a number, infinity, garbage read as a date) has no date.
bool inRange(DateValue value)
{
    return std::isfinite(value) && std::fabs(value) < 1e15;
}
} // namespace

DateValue fromDateTime(const QDateTime& local)
{
    // Read field by field: a local time inside the spring gap is an invalid QDateTime whose
    // fields still name the value.
    return fromDateAndTime(local.date(), local.time());
}

DateValue fromDateAndTime(const QDate& date, const QTime& time)
{
    if (!date.isValid() || !time.isValid())
        return 0.0;
    const double days = double(kEpoch.daysTo(date));
    const double frac = double(time.msecsSinceStartOfDay()) / kMsPerDay;
    // Before the epoch the fraction still counts forward in the day, away from zero.
    return days < 0 ? days - frac : days + frac;
}

namespace {
// The value's date and time of day, to the millisecond; false for a value with no date.
bool fields(DateValue value, QDate& date, QTime& time)
{
    if (!inRange(value))
        return false;
    const double whole = std::trunc(value);
    double frac = std::fabs(value - whole);
    qint64 ms = qint64(std::llround(frac * kMsPerDay));
    qint64 days = qint64(whole);
    if (ms >= qint64(kMsPerDay)) {
        ms -= qint64(kMsPerDay);
        days += value < 0 ? -1 : 1;
    }
    date = kEpoch.addDays(days);
    time = QTime::fromMSecsSinceStartOfDay(int(ms));
    return true;
}
} // namespace

QDateTime toDateTime(DateValue value)
{
    QDate date;
    QTime time;
    if (!fields(value, date, time))
        return QDateTime();
    const QDateTime local(date, time);
    if (local.isValid() && local.date() == date && local.time() == time)
        return local;
    // A wall-clock time that the local zone skips (02:30 on the spring switch) has no local
    // instant: Qt makes it invalid or moves it past the gap. The value still names these
    // fields, and every reader wants the fields, so they are kept, carried as UTC.
    return QDateTime(date, time, Qt::UTC);
}

QDateTime toUtcDateTime(DateValue value)
{
    QDate date;
    QTime time;
    if (!fields(value, date, time))
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

DateValue fromDate(const QDate& date)
{
    return date.isValid() ? double(kEpoch.daysTo(date)) : 0.0;
}

QDate toDate(DateValue value)
{
    if (!inRange(value))
        return QDate();
    return kEpoch.addDays(qint64(std::trunc(value)));
}

DateValue make(int year, int month, int day, int hour, int minute, int second)
{
    const QDate d(year, month, day);
    const QTime t(hour, minute, second);
    if (!d.isValid() || !t.isValid())
        return 0.0;
    // Carried as UTC: a date value has no zone, and a wall-clock time that the local zone
    // skips (02:30 on the spring switch) is still a valid value.
    return fromDateTime(QDateTime(d, t, Qt::UTC));
}

} // namespace datevalue
