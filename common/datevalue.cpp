#include "common/datevalue.h"

#include <cmath>

namespace datevalue {
namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
} // namespace

DateValue fromDateTime(const QDateTime& local)
{
    if (!local.isValid())
        return 0.0;
    const double days = double(kEpoch.daysTo(local.date()));
    const double frac = double(local.time().msecsSinceStartOfDay()) / kMsPerDay;
    // Before the epoch the fraction still counts forward in the day, away from zero.
    return days < 0 ? days - frac : days + frac;
}

QDateTime toDateTime(DateValue value)
{
    const double whole = std::trunc(value);
    double frac = std::fabs(value - whole);
    qint64 ms = qint64(std::llround(frac * kMsPerDay));
    qint64 days = qint64(whole);
    if (ms >= qint64(kMsPerDay)) {
        ms -= qint64(kMsPerDay);
        days += value < 0 ? -1 : 1;
    }
    return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

DateValue fromDate(const QDate& date)
{
    return date.isValid() ? double(kEpoch.daysTo(date)) : 0.0;
}

QDate toDate(DateValue value)
{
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
