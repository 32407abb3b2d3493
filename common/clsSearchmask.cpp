#include "common/clsSearchmask.h"

#include "common/datevalue.h"
#include "platform/clock.h"

#include <QLocale>

namespace {

// Today's day number plus the seconds since midnight as a fraction of the day.
double timeStampNow()
{
    const QDateTime now = Clock::now();
    return datevalue::fromDate(now.date()) + now.time().msecsSinceStartOfDay() / 1000.0 / 86400.0;
}

QString stampText(double stamp)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(stamp, 'g', 15);
}

} // namespace

clsSearchmask::clsSearchmask()
    : clsRecordStore(QStringLiteral("key"), QStringLiteral("clsSearchmask.ReadText"))
{
}

QString clsSearchmask::f_GetFreeKey() const
{
    double stamp = timeStampNow();
    QString candidate = stampText(stamp);
    while (hasKey(candidate)) {
        // Rather than spin until the clock moves on (forever under a frozen clock), step past
        // the taken stamp by about ten milliseconds, well above the text's resolution.
        stamp = qMax(timeStampNow(), stamp + 1e-7);
        candidate = stampText(stamp);
    }
    return candidate;
}
