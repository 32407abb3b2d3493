#include "common/datetime.h"

#include "common/numbers.h"
#include "common/errorhook.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <QThread>
#include <QTimeZone>
#include <QTimer>

#include <cmath>
#include <ctime>
#include <limits>

double g_PCTimeDiff = 0.0;
int g_RequestDelayMs = 1;

namespace {

constexpr double kSecondsPerDay = 86400.0;

// The leading number of a text as the stored stamps were read: blanks anywhere are
// skipped, then sign, digits, a decimal part and an exponent; 0 when there is none.
// (A local copy so that the date code does not wait for the text helpers.)
double leadingNumber(QStringView text)
{
    QString s;
    for (QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            s.append(c);
    }
    int i = 0;
    const int n = int(s.size());
    QString number;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        number.append(s[i++]);
    bool digits = false;
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
        number.append(s[i++]);
        digits = true;
    }
    if (i < n && s[i] == u'.') {
        number.append(s[i++]);
        while (i < n && s[i].unicode() < 128 && s[i].isDigit()) {
            number.append(s[i++]);
            digits = true;
        }
    }
    if (!digits)
        return 0.0;
    if (i < n && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
        QString exponent = QStringLiteral("e");
        int j = i + 1;
        if (j < n && (s[j] == u'+' || s[j] == u'-'))
            exponent.append(s[j++]);
        bool expDigits = false;
        while (j < n && s[j].unicode() < 128 && s[j].isDigit()) {
            exponent.append(s[j++]);
            expDigits = true;
        }
        if (expDigits)
            number.append(exponent);
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : 0.0;
}

// A field of a stamp as leadingNumber reads it. Plain digits, what eBay and the program
// write, are read directly.
double fieldNumber(QStringView piece)
{
    if (piece.isEmpty() || piece.size() > 9)
        return leadingNumber(piece);
    int value = 0;
    for (const QChar c : piece) {
        if (c < u'0' || c > u'9')
            return leadingNumber(piece);
        value = value * 10 + (c.unicode() - u'0');
    }
    return double(value);
}

// A 16-bit conversion rounding half to even; nullopt where the platform would overflow.
std::optional<qint16> toInt16(double value)
{
    const double r = std::nearbyint(value);
    if (!(r >= -32768.0 && r <= 32767.0))
        return std::nullopt;
    return qint16(r);
}

// The six parsed fields of a stamp, checked as the normalising date and time constructors
// would: any field they would carry over (31 February, month 13, hour 24) or a year outside
// the date range (two-digit years are taken as 19xx/20xx there) makes it no time at all.
struct StampFields {
    QDate date;
    QTime time;
};

std::optional<StampFields> checkedStamp(const QStringView (&pieces)[6], const QString& procName)
{
    int fields[6];
    for (int k = 0; k < 6; ++k) {
        const std::optional<qint16> v = toInt16(fieldNumber(pieces[k]));
        if (!v) {
            s_HandleRuntimeError(procName, QString(), RuntimeError{6, QStringLiteral("Überlauf")});
            return std::nullopt;
        }
        fields[k] = *v;
    }
    if (fields[0] < 100 || fields[0] > 9999)
        return std::nullopt;
    const QDate date(fields[0], fields[1], fields[2]);
    const QTime time(fields[3], fields[4], fields[5]);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Fields only, with no zone, so that a local wall-clock gap does not void a valid stamp.
    return StampFields{date, time};
}

std::optional<DateValue> buildChecked(const QStringView (&pieces)[6], const QString& procName)
{
    const std::optional<StampFields> stamp = checkedStamp(pieces, procName);
    if (!stamp)
        return std::nullopt;
    return datevalue::fromDateAndTime(stamp->date, stamp->time);
}

// The range of the date type: 1 January 100 to 31 December 9999. Anything else (NaN, a
// damaged stored value) has no calendar date, and converting it would overflow.
bool inDateRange(DateValue value)
{
    return value >= -657434.0 && value < 2958466.0;
}

// A local wall-clock time as an instant. A time inside the spring gap does not exist; it is
// read with the offset in force just before the gap (02:30 becomes 01:30 UTC in Germany).
QDateTime localInstant(DateValue value)
{
    const QDateTime fields = datevalue::toDateTime(value);
    QDateTime local(fields.date(), fields.time(), Qt::LocalTime);
    if (local.isValid())
        return local;
    for (int hours = 1; hours <= 3; ++hours) {
        const QDateTime earlier = QDateTime(fields.date(), fields.time(), QTimeZone::utc())
                                      .addSecs(-3600 * hours);
        const QDateTime probe(earlier.date(), earlier.time(), Qt::LocalTime);
        if (probe.isValid())
            return probe.toUTC().addSecs(3600 * hours);
    }
    return QDateTime();
}

void pumpOnce()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Waits on the monotonic clock. With events, a nested event loop sleeps until the next event
// or the deadline, so a wait costs nothing while idle and nests inside any other wait.
void waitMs(qint64 ms, bool processMessages)
{
    if (ms <= 0)
        return;
    const qint64 deadline = Clock::monotonicMs() + ms;
    for (;;) {
        const qint64 left = deadline - Clock::monotonicMs();
        if (left <= 0)
            return;
        if (processMessages && QCoreApplication::instance()) {
            QEventLoop loop;
            QTimer timer;
            timer.setSingleShot(true);
            timer.setTimerType(Qt::PreciseTimer);
            QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            // A slice at a time: the loop is re-checked even if the timer comes late.
            timer.start(int(std::min<qint64>(left, 100)));
            loop.exec(QEventLoop::AllEvents);
        } else {
            QThread::msleep(quint64(std::min<qint64>(left, 100)));
        }
    }
}

} // namespace

DateValue f_GetEbayNow()
{
    // True UTC from the clock, not local time minus an offset: the PC's zone and its
    // daylight rule must not leak into eBay time.
    DateValue t = datevalue::fromDateTime(Clock::nowUtc().toUTC());
    t += kEbayHourStep;
    if (f_IsSummerTime(t))
        t += kEbayHourStep;
    return t + g_PCTimeDiff;
}

qint16 f_GetUTCOffsetMinutes()
{
    return qint16(Clock::now().offsetFromUtc() / 60);
}

qint32 f_GetTimeZoneBias()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid())
        return -qint32(Clock::now().offsetFromUtc() / 60);
    return -qint32(zone.standardTimeOffset(Clock::nowUtc()) / 60);
}

bool f_IsSummerTime(DateValue t)
{
    if (!inDateRange(t))
        return false;
    const int year = datevalue::toDate(t).year();
    // Weekday of the 31st counted Sunday = 1 .. Saturday = 7; the last Sunday is the 32 - w.
    auto lastSundayAt2 = [year](int month) {
        const int w = QDate(year, month, 31).dayOfWeek() % 7 + 1;
        return datevalue::make(year, month, 32 - w, 2, 0, 0);
    };
    const DateValue start = lastSundayAt2(3);
    const DateValue end = lastSundayAt2(10);
    return start <= t && t <= end;
}

namespace {

// Milliseconds since 1970 of UTC fields, without a QDateTime in between.
qint64 utcMilliseconds(const QDate& date, const QTime& time)
{
    constexpr qint64 kUnixEpochJulianDay = 2440588;
    return (date.toJulianDay() - kUnixEpochJulianDay) * 86400000 + time.msecsSinceStartOfDay();
}

// The local time of an instant (milliseconds since 1970 UTC).
DateValue localOf(qint64 ms)
{
    // The C library's local time is what Qt's conversion gives too; Qt first has the zone
    // file looked at again, a system call per conversion that a page of articles with three
    // stamps each cannot afford. The zone the C library holds is the one in force: every
    // other local time the program takes refreshes it.
    if (ms >= 0) {
        const time_t seconds = time_t(ms / 1000);
        tm fields{};
        if (localtime_r(&seconds, &fields)) {
            const QDate date(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday);
            const QTime time(fields.tm_hour, fields.tm_min, fields.tm_sec, int(ms % 1000));
            if (date.isValid() && time.isValid())
                return datevalue::fromDateAndTime(date, time);
        }
    }
    return datevalue::fromDateTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime());
}

} // namespace

DateValue f_UTCToLocal(DateValue utc)
{
    if (!inDateRange(utc))
        return utc;
    // The fields read as UTC, so that a time that does not exist locally (the spring gap) is
    // still the UTC time it names.
    const QDateTime fields = datevalue::toUtcDateTime(utc);
    return localOf(utcMilliseconds(fields.date(), fields.time()));
}

DateValue f_InstantToLocal(const QDateTime& instant)
{
    // 1 January 100 and 1 January 10000 UTC: the range of the date type, outside which
    // f_UTCToLocal converts nothing.
    constexpr qint64 kFirstMs = -59011459200000;
    constexpr qint64 kEndMs = 253402300800000;
    const qint64 ms = instant.isValid() ? instant.toMSecsSinceEpoch() : kEndMs;
    if (ms < kFirstMs || ms >= kEndMs)
        return f_UTCToLocal(datevalue::fromDateTime(instant.toUTC()));
    return localOf(ms);
}

QString f_GetUTCISODateTime(DateValue local)
{
    if (!inDateRange(local))
        return QString();
    const QDateTime utc = localInstant(local).toUTC();
    if (!utc.isValid())
        return QString();
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

std::optional<DateValue> f_GetISODateTime(const QString& text)
{
    const QStringView t(text);
    const QStringView pieces[6] = {t.mid(0, 4), t.mid(4, 2), t.mid(6, 2), t.mid(8, 2), t.mid(10, 2), t.right(2)};
    return buildChecked(pieces, QStringLiteral("f_GetISODateTime"));
}

std::optional<DateValue> f_GetAPIDateTime(const QString& text)
{
    const QStringView t(text);
    const QStringView pieces[6] = {t.mid(0, 4), t.mid(5, 2), t.mid(8, 2), t.mid(11, 2), t.mid(14, 2), t.mid(17, 2)};
    const std::optional<StampFields> utc = checkedStamp(pieces, QStringLiteral("f_GetAPIDateTime"));
    if (!utc)
        return std::nullopt;
    return localOf(utcMilliseconds(utc->date, utc->time));
}

QString f_FormatDuration(qint32 seconds)
{
    if (seconds <= 0)
        return QString();
    const qint32 days = seconds / 86400;
    const qint32 rest = seconds % 86400;
    const qint32 hours = rest / 3600;
    const qint32 minutes = rest % 3600 / 60;
    const qint32 secs = rest % 60;
    const QString clock = f_TwoDigits(hours) + u':' + f_TwoDigits(minutes) + u':' + f_TwoDigits(secs);
    if (days > 0)
        return QString::number(days) + QStringLiteral("T ") + clock;
    return clock;
}

qint32 f_SecondsBetween(DateValue start, DateValue end)
{
    const double rounded = std::nearbyint((end - start) / 0.000011574074);
    if (std::isnan(rounded))
        return 0;
    constexpr double lo = double(std::numeric_limits<qint32>::min());
    constexpr double hi = double(std::numeric_limits<qint32>::max());
    if (rounded <= lo)
        return std::numeric_limits<qint32>::min();
    if (rounded >= hi)
        return std::numeric_limits<qint32>::max();
    return qint32(rounded);
}

double f_GetTimeStamp(double offsetSeconds)
{
    const QDateTime now = Clock::now();
    const double sinceMidnight = double(now.time().msecsSinceStartOfDay()) / 1000.0;
    return datevalue::fromDate(now.date()) + (sinceMidnight + offsetSeconds) / kSecondsPerDay;
}

void s_Wait(double seconds, bool processMessages)
{
    if (processMessages)
        pumpOnce();
    if (!(seconds > 0))
        return;
    // Longer than a day is no wait anybody means; it also keeps the arithmetic in range.
    const double ms = std::min(seconds, kSecondsPerDay) * 1000.0;
    waitMs(qint64(std::llround(ms)), processMessages);
}

void s_WaitRequestDelay()
{
    pumpOnce();
    if (g_RequestDelayMs <= 0)
        return;
    waitMs(g_RequestDelayMs, true);
}

QString f_DefaultDateTimeText(DateValue value)
{
    const QLocale locale = QLocale::system();
    QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    if (!dateFormat.contains(QLatin1String("yyyy")))
        dateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    timeFormat = timeFormat.trimmed();

    const QDateTime dt = datevalue::toDateTime(value);
    const bool hasDate = std::trunc(value) != 0.0;
    const bool hasTime = dt.time().msecsSinceStartOfDay() != 0;
    if (hasDate && !hasTime)
        return dt.date().toString(dateFormat);
    if (!hasDate)
        return dt.time().toString(timeFormat);
    return dt.date().toString(dateFormat) + QLatin1Char(' ') + dt.time().toString(timeFormat);
}
