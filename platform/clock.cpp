/*
 * Keeps one process-wide optional fixed UTC instant: while it is valid, nowUtc and now return it,
 * now in local time, instead of the system clock, while monotonicMs ignores it.
 */
#include "platform/clock.h"

#include <QElapsedTimer>

namespace Clock {
namespace {
QDateTime g_fixed;
QElapsedTimer& monotonic()
{
    // Started on the first call, so the first monotonicMs reads about 0.
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}
} // namespace

QDateTime now()
{
    return nowUtc().toLocalTime();
}

QDateTime nowUtc()
{
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTimeUtc();
}

qint64 monotonicMs()
{
    return monotonic().elapsed();
}

void setFixedUtc(const QDateTime& utc)
{
    g_fixed = utc.toUTC();
}

void advanceSeconds(qint64 seconds)
{
    // Without a fixed instant the real clock runs on, so nothing is advanced.
    if (g_fixed.isValid())
        g_fixed = g_fixed.addSecs(seconds);
}

void clearFixed()
{
    g_fixed = QDateTime();
}

bool isFixed()
{
    return g_fixed.isValid();
}

} // namespace Clock
