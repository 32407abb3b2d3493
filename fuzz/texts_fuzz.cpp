// The cp1252 codec and the texts that become dates and numbers: bytes decode and encode back
// unchanged; a date or number that reads is written and read again to the same value.
#include "fuzzsupport.h"

#include "common/cp1252.h"
#include "common/datetime.h"
#include "common/datevalue.h"
#include "common/numbers.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    const QByteArray raw = fuzz::bytes(data, size);
    FUZZ_CHECK(cp1252::encode(cp1252::decode(raw)) == raw, QString::fromLatin1(raw.toHex()));
    const QString text = QString::fromUtf8(raw);
    const QByteArray encoded = cp1252::encode(text);
    FUZZ_CHECK(cp1252::encode(cp1252::decode(encoded)) == encoded, text);

    if (const std::optional<DateValue> stamp = f_GetISODateTime(text)) {
        const QString again = datevalue::toDateTime(*stamp).toString(QStringLiteral("yyyyMMddHHmmss"));
        const std::optional<DateValue> back = f_GetISODateTime(again);
        FUZZ_CHECK(back && *back == *stamp, text + QStringLiteral(" -> ") + again);
    }
    // Local times before the zone's records begin (local mean time before 1893 here) are
    // outside what eBay sends and what the conversion back to UTC is made for.
    const std::optional<DateValue> api = f_GetAPIDateTime(text);
    if (api && datevalue::toDateTime(*api).date().year() >= 1900) {
        const QString utc = f_GetUTCISODateTime(*api);
        const std::optional<DateValue> back = f_GetAPIDateTime(utc);
        // In the repeated autumn hour a local time names two instants, an hour apart.
        const double hours = back ? std::fabs(*back - *api) * 24.0 : 99.0;
        FUZZ_CHECK(hours < 1e-6 || std::fabs(hours - 1.0) < 1e-6, text + QStringLiteral(" -> ") + utc);
    }

    for (const NumberLocale& locale : {NumberLocale::german(), NumberLocale::english()}) {
        if (f_IsLong(text, locale)) {
            const qint32 v = f_ToLong(text, locale);
            FUZZ_CHECK(f_IsLong(QString::number(v), locale) && f_ToLong(QString::number(v), locale) == v, text);
        }
    }
    if (f_IsAnswerLong(text)) {
        const qint32 v = f_AnswerLong(text);
        FUZZ_CHECK(f_AnswerLong(QString::number(v)) == v, text);
    }
    const double number = f_AnswerNumber(text);
    FUZZ_CHECK(std::isfinite(number), text);
    FUZZ_CHECK(f_AnswerNumber(QString::number(number, 'g', 17)) == number, text);
    const QString invariant = f_DoubleToText(number);
    const double back = f_AnswerNumber(invariant);
    FUZZ_CHECK(std::fabs(back - number) <= 1e-13 * std::fabs(number), text + QStringLiteral(" -> ") + invariant);
    return 0;
}
