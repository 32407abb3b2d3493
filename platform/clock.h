#pragma once
// The one source of "now". Tests fix it; time-outs and waits use the monotonic clock instead.
#include <QDateTime>

namespace Clock {

// The current instant in the machine's local time.
QDateTime now();
QDateTime nowUtc();
// Milliseconds of a monotonic clock: for time-outs and waits only.
qint64 monotonicMs();

// Test hooks: freeze "now" at an instant (kept as UTC, so it follows the time zone) or
// let it run from that instant on.
void setFixedUtc(const QDateTime& utc);
void advanceSeconds(qint64 seconds);
void clearFixed();
bool isFixed();

} // namespace Clock
