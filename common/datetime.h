#pragma once
// Dates, times and eBay time. eBay answers in UTC, the German site ends auctions in German
// time, and the user's PC may sit in any zone with a clock that is off; everything the
// program knows about "when" goes through here.
#include "common/datevalue.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// eBay's clock minus the PC's clock, in days; added to every eBay time. Measured by the
// Finding API answer check and kept in the settings file.
extern double g_PCTimeDiff;
// The pause in milliseconds before each request (s_WaitRequestDelay).
extern int g_RequestDelayMs;

// The hour that eBay time adds: the single-precision value nearest 1/24, widened to double.
// eBay times stored by earlier versions were computed with exactly this step, so it stays.
inline constexpr double kEbayHourStep = double(1.0f / 24.0f);

// The current German eBay time: true UTC, plus one hour, plus one more while the EU summer
// time holds, plus g_PCTimeDiff. Never follows the PC's own daylight rule.
DateValue f_GetEbayNow();

// Local time minus UTC in minutes, as in force now on this machine.
qint16 f_GetUTCOffsetMinutes();
// The zone's standard bias in minutes (UTC = local + bias), without any daylight part.
qint32 f_GetTimeZoneBias();

// EU summer time: from the last Sunday of March 02:00 to the last Sunday of October 02:00,
// both ends included. Applied to the value as given, whatever zone it is in.
bool f_IsSummerTime(DateValue t);

// A UTC date value to the machine's local time (its real zone and daylight rules).
DateValue f_UTCToLocal(DateValue utc);
// An instant to the machine's local time, the same as f_UTCToLocal of its UTC date value.
DateValue f_InstantToLocal(const QDateTime& instant);
// A local date value turned into UTC as "yyyy-MM-ddTHH:mm:ss", no zone letter, no fraction.
QString f_GetUTCISODateTime(DateValue local);

// The program's compact stamp "yyyymmddhhnnss"; empty for anything that is not a real time.
std::optional<DateValue> f_GetISODateTime(const QString& text);
// An API time "yyyy-mm-ddThh:nn:ss..." (UTC; anything behind the seconds ignored) as local
// time; empty for anything that is not a real time.
std::optional<DateValue> f_GetAPIDateTime(const QString& text);

// A date value in the system's default date-time text form (the locale's short date and long
// time): the date alone at midnight, the time alone on day 0.
QString f_DefaultDateTimeText(DateValue value);

// Remaining time: "" for 0 or less, "hh:nn:ss" below a day, else "<days>T hh:nn:ss".
QString f_FormatDuration(qint32 seconds);
// Whole seconds from start to end (negative when end is earlier), rounded half to even;
// held at the 32-bit range when the span is larger.
qint32 f_SecondsBetween(DateValue start, DateValue end);
// Today's whole date plus (seconds since midnight + offset) / 86400, by the program's clock.
double f_GetTimeStamp(double offsetSeconds);

// Waits the given seconds. With processMessages the event loop runs during the wait (timers,
// transfers and clicks go on, and waits may nest); without, the thread sleeps.
// Measured on the monotonic clock, so a changed wall clock neither ends nor stretches it.
void s_Wait(double seconds, bool processMessages);
// The pause before each request: handles pending events once, then waits g_RequestDelayMs
// with events running.
void s_WaitRequestDelay();
