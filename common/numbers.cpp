/*
 * Reads and writes the program's numbers. parseLong turns locale-formatted texts, or "&H"/"&O"
 * texts, into 32-bit integers, rounding half to even on the exact decimal digits. answerNumberEnd
 * and the answer readers handle invariant decimal numbers with an optional exponent.
 * invariantNumberText writes doubles in one fixed form that f_DoubleToText builds on. The
 * one-argument integer readers use a process-wide locale that s_SetUserNumberLocale replaces,
 * while the answer-integer readers use the English locale without group signs and refuse the radix
 * forms.
 */
#include "common/numbers.h"

#include "common/text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// Starts as the German locale; once replaced, every later one-argument f_IsLong,
// f_IsNonNegativeLong and f_ToLong call uses the new one.
NumberLocale g_numberLocale = NumberLocale::german();

// Only these six ASCII blanks are trimmed; a no-break space stays in the text and makes it fail.
bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\v' || u == u'\f';
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// "&H..." / "&O...": the digits form a 32-bit pattern, as the platform conversion reads them.
bool parseRadix(const QString& text, qsizetype i, qsizetype end, qint32* out)
{
    // The caller has checked end - i >= 2, so the letter after "&" exists.
    const char16_t kind = text.at(i + 1).toUpper().unicode();
    const int radix = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
    if (radix == 0)
        return false;
    i += 2;
    if (i >= end)
        return false;
    // The value is checked in 64 bits after each digit, so an overlong text fails instead of
    // wrapping. The cast then keeps the bit pattern: "&HFFFFFFFF" gives -1, and "&O8" fails
    // because 8 is not below the radix.
    quint64 value = 0;
    for (; i < end; ++i) {
        const int d = f_HexDigitValue(text.at(i));
        if (d < 0 || d >= radix)
            return false;
        value = value * radix + quint64(d);
        if (value > 0xFFFFFFFFull)
            return false;
    }
    *out = qint32(quint32(value));
    return true;
}

// The conversion works on the decimal digits themselves, so that rounding half to even is
// exact ("2,5000000000000000001" rounds up, "2,5" rounds down) whatever a double would make
// of the text.
bool parseLong(const QString& text, const NumberLocale& locale, qint32* out, bool groups = true)
{
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && isSpace(text.at(i)))
        ++i;
    while (end > i && isSpace(text.at(end - 1)))
        --end;
    if (i >= end)
        return false;

    // A leading "&" commits to the radix form: a sign cannot come before it, and a lone "&" fails
    // on the length check.
    if (text.at(i) == QLatin1Char('&'))
        return end - i >= 2 && parseRadix(text, i, end, out);

    bool negative = false;
    if (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }

    std::string digits; // significant digits of integer and fraction, leading zeros dropped
    qint64 fractionDigits = 0;
    bool anyDigit = false;
    // A group sign is skipped only once a digit has been seen, so with "." as the group sign
    // "1.2.3" reads 123, while ".5" stops at once.
    for (; i < end; ++i) {
        const QChar c = text.at(i);
        if (isDigit(c)) {
            anyDigit = true;
            // Leading zeros are dropped, so "007" keeps only "7" and the count holds significant
            // digits only.
            if (!digits.empty() || c != QLatin1Char('0'))
                digits.push_back(char(c.unicode()));
        } else if (groups && c == locale.groupSign && anyDigit) {
            continue;
        } else {
            break;
        }
    }
    // Zeros after the decimal sign still count as places: "0,05" gives fractionDigits 2 and digits
    // "5".
    if (i < end && text.at(i) == locale.decimalSign) {
        for (++i; i < end && isDigit(text.at(i)); ++i) {
            anyDigit = true;
            ++fractionDigits;
            if (!digits.empty() || text.at(i) != QLatin1Char('0'))
                digits.push_back(char(text.at(i).unicode()));
        }
    }
    // A bare sign or a lone decimal sign fails here; "5," passes because its integer part has a
    // digit.
    if (!anyDigit)
        return false;

    qint64 exponent = 0;
    if (i < end && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        ++i;
        bool expNegative = false;
        if (i < end && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
            expNegative = text.at(i) == QLatin1Char('-');
            ++i;
        }
        if (i >= end || !isDigit(text.at(i)))
            return false;
        // The exponent stops growing near 10^9, so it cannot overflow; such sizes already fail the
        // 10-digit check or round to 0.
        for (; i < end && isDigit(text.at(i)); ++i)
            if (exponent < 100000000)
                exponent = exponent * 10 + (text.at(i).unicode() - u'0');
        if (expNegative)
            exponent = -exponent;
    }
    if (i != end)
        return false;

    // value = digits * 10^scale
    const qint64 scale = exponent - fractionDigits;
    const qint64 count = qint64(digits.size());
    // Only zeros were written, as in "-0,000" or "0E5", so the result is 0 whatever the sign.
    if (count == 0) {
        *out = 0;
        return true;
    }
    quint64 magnitude = 0;
    if (scale >= 0) {
        // More than 10 digits exceed any 32-bit magnitude, so the 64-bit products below cannot
        // overflow; "12E3" gives count 2, scale 3 and 12000.
        if (count + scale > 10)
            return false;
        for (char d : digits)
            magnitude = magnitude * 10 + quint64(d - '0');
        for (qint64 k = 0; k < scale; ++k)
            magnitude *= 10;
    } else {
        // "2,5" gives digits "25", scale -1, whole 1 and magnitude 2; the first dropped digit is 5
        // with nothing after it and 2 is even, so the result stays 2, while "3,5" gives 4.
        const qint64 whole = count + scale; // digits before the decimal point
        if (whole > 10)
            return false;
        for (qint64 k = 0; k < whole; ++k)
            magnitude = magnitude * 10 + quint64(digits[size_t(k)] - '0');
        // When whole is 0, the first digit after the point decides: "0,7" gives digits "7", first
        // 7, so the result is 1.
        if (whole >= 0) {
            const int first = digits[size_t(whole)] - '0';
            bool restNonZero = false;
            for (qint64 k = whole + 1; k < count && !restNonZero; ++k)
                restNonZero = digits[size_t(k)] != '0';
            if (first > 5 || (first == 5 && (restNonZero || (magnitude & 1))))
                ++magnitude;
        }
        // whole < 0: below 0.1 (the first digit is significant), rounds to 0.
    }
    // The negative limit is one larger, so "-2147483648" fits while "2147483648" fails.
    const quint64 limit = negative ? 2147483648ull : 2147483647ull;
    if (magnitude > limit)
        return false;
    *out = negative ? qint32(-qint64(magnitude)) : qint32(magnitude);
    return true;
}

// The invariant number text of the original platform: 15 significant digits, exponent outside
// 1E-4 .. 1E15, no zero before the point, a blank in front of non-negative values.
// to_chars, not printf: Qt sets the process locale from the user's environment at start-up,
// and under German settings printf would write "12,5" into the URLs.
QString invariantNumberText(double value)
{
    // -0.0 compares equal to 0.0, so this assignment clears the sign.
    if (value == 0.0)
        value = 0.0; // no "-0"
    char buffer[64];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    // Upper-casing turns the exponent letter into "E": 1e20 gives " 1E+20", and 0.5 ends as " .5".
    QString s = QString::fromLatin1(buffer, r.ec == std::errc() ? r.ptr - buffer : 0).toUpper();
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    if (!s.startsWith(QLatin1Char('-')))
        s.prepend(QLatin1Char(' '));
    return s;
}

// The end of the longest run from i on that reads as digits, an optional "." with digits and
// an optional complete exponent; i itself when no digit stands there.
qsizetype answerNumberEnd(const QString& text, qsizetype i)
{
    const qsizetype n = text.size();
    const qsizetype start = i;
    bool anyDigit = false;
    while (i < n && isDigit(text.at(i))) {
        ++i;
        anyDigit = true;
    }
    // A point is taken only next to a digit: "5." ends after the point, and a lone "." returns
    // start.
    if (i < n && text.at(i) == QLatin1Char('.')) {
        qsizetype j = i + 1;
        while (j < n && isDigit(text.at(j))) {
            ++j;
            anyDigit = true;
        }
        if (anyDigit)
            i = j;
    }
    if (!anyDigit)
        return start;
    // An "e" without digits after it stays outside the run, so "5e" ends at index 1.
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
            ++j;
        if (j < n && isDigit(text.at(j))) {
            while (j < n && isDigit(text.at(j)))
                ++j;
            i = j;
        }
    }
    return i;
}

} // namespace

int f_HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

double f_AnswerNumber(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isSpace(text.at(i)))
        ++i;
    const qsizetype signAt = i;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    const qsizetype end = answerNumberEnd(text, i);
    // A bare sign or no digit gives 0; text after the run is ignored, so "12abc" gives 12.
    if (end == i)
        return 0.0;
    // The run is ASCII; a short one is copied on the stack, as every price and count is.
    const qsizetype length = end - signAt;
    char small[64];
    std::string large;
    char* run = small;
    // Only runs longer than 64 characters go to the heap.
    if (length > qsizetype(sizeof small)) {
        large.resize(size_t(length));
        run = large.data();
    }
    for (qsizetype k = 0; k < length; ++k)
        run[k] = char(text.at(signAt + k).unicode());
    const char* first = run;
    // from_chars accepts no leading "+", so it is stepped over, while a "-" stays and is parsed.
    if (*first == '+')
        ++first;
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(first, run + length, value);
    // A value beyond double range, such as "1e400", reads as 0.
    if (r.ec == std::errc::result_out_of_range)
        return 0.0;
    return value == 0.0 ? 0.0 : value;  // no "-0"
}

bool f_IsAnswerNumber(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isSpace(text.at(i)))
        ++i;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    qsizetype end = answerNumberEnd(text, i);
    if (end == i)
        return false;
    // Only blanks may follow the run: "12 " passes, "12x" fails.
    while (end < n && isSpace(text.at(end)))
        ++end;
    return end == n;
}

bool f_IsAnswerLong(const QString& text)
{
    qint32 value = 0;
    // The radix forms are refused here although parseLong reads them; with groups off, a group
    // sign ends the digits, and the number then fails.
    return !text.trimmed().startsWith(QLatin1Char('&'))
        && parseLong(text, NumberLocale::english(), &value, false);
}

qint32 f_AnswerLong(const QString& text)
{
    qint32 value = 0;
    if (text.trimmed().startsWith(QLatin1Char('&')))
        return 0;
    return parseLong(text, NumberLocale::english(), &value, false) ? value : 0;
}

NumberLocale f_UserNumberLocale()
{
    return g_numberLocale;
}

void s_SetUserNumberLocale(const NumberLocale& locale)
{
    g_numberLocale = locale;
}

bool f_IsLong(const QString& text, const NumberLocale& locale)
{
    qint32 value = 0;
    return parseLong(text, locale, &value);
}

bool f_IsLong(const QString& text)
{
    return f_IsLong(text, g_numberLocale);
}

bool f_IsNonNegativeLong(const QString& text, const NumberLocale& locale)
{
    qint32 value = 0;
    return parseLong(text, locale, &value) && value >= 0;
}

bool f_IsNonNegativeLong(const QString& text)
{
    return f_IsNonNegativeLong(text, g_numberLocale);
}

qint32 f_ToLong(const QString& text, const NumberLocale& locale)
{
    qint32 value = 0;
    return parseLong(text, locale, &value) ? value : 0;
}

qint32 f_ToLong(const QString& text)
{
    return f_ToLong(text, g_numberLocale);
}

bool f_IsValidPLZ(const QString& text)
{
    // Digits only: the code goes into a request as it stands, so a sign, a group or decimal
    // sign, an exponent or a "&H" form that a number reader would accept must not pass.
    if (text.size() < 4 || text.size() > 5)
        return false;
    for (QChar c : text)
        if (!isDigit(c))
            return false;
    // Four or five digits cannot overflow toInt; the range keeps 1001..99998, so "0999" and "1000"
    // fail.
    const qint32 value = text.toInt();
    return value > 1000 && value <= 99998;
}

bool f_ParseBoolean(const QString& text, bool defaultValue)
{
    // The comparison is made after lower-casing and f_TrimBlanks, so " JA " is true; anything
    // else, such as "1", returns defaultValue.
    const QString t = f_TrimBlanks(text.toLower());
    if (t == QLatin1String("wahr") || t == QLatin1String("true") || t == QLatin1String("ja")
        || t == QLatin1String("yes") || t == QLatin1String("-1"))
        return true;
    if (t == QLatin1String("falsch") || t == QLatin1String("false") || t == QLatin1String("nein")
        || t == QLatin1String("no") || t == QLatin1String("0"))
        return false;
    return defaultValue;
}

QString f_DoubleToText(double value)
{
    // Non-finite values give a null QString.
    if (!std::isfinite(value))
        return QString();
    const QString s = invariantNumberText(value);
    // At 1 and above, the leading blank is dropped: 12.5 gives "12.5". Below that, the zero is put
    // back: 0.5 gives "0.5" and -0.25 gives "-0.25".
    if (std::fabs(value) >= 1.0)
        return s.startsWith(QLatin1Char(' ')) ? s.mid(1) : s;
    if (value >= 0.0)
        return QLatin1Char('0') + s.mid(1);
    return QLatin1String("-0") + s.mid(1);
}


QString f_TwoDigits(qint32 n)
{
    // Only 0..9 get the zero: a negative number with a zero in front ("0-5") is no number.
    const QString s = QString::number(n);
    return (n >= 0 && n <= 9) ? QLatin1Char('0') + s : s;
}

QString f_HexByte(qint32 n)
{
    // The zero is added when the low byte is below 16, so 10 gives "0A" and 255 gives "FF".
    QString s = QString::number(quint32(n), 16).toUpper();
    if ((n & 0xFF) < 16)
        s.prepend(QLatin1Char('0'));
    return s;
}

QByteArray f_HexToBytes(const QString& hex)
{
    // Each pair of digits makes one byte and an odd last digit stands alone: "ABC" gives 0xAB,
    // 0x0C. A non-hex character ends its pair, so "G1" gives 0.
    const qsizetype count = (hex.size() - 1) / 2 + 1;
    QByteArray bytes(count, '\0');
    for (qsizetype k = 0; k < count; ++k) {
        int value = 0;
        for (qsizetype p = 2 * k; p < 2 * k + 2 && p < hex.size(); ++p) {
            const int d = f_HexDigitValue(hex.at(p));
            if (d < 0)
                break;
            value = value * 16 + d;
        }
        bytes[k] = char(value);
    }
    return bytes;
}

QString f_BytesToHex(const QByteArray& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    // Each byte becomes two digits, high nibble first: the bytes 0x0A, 0xFF give "0AFF".
    QString out(bytes.size() * 2, Qt::Uninitialized);
    QChar* p = out.data();
    for (char b : bytes) {
        const unsigned char u = static_cast<unsigned char>(b);
        *p++ = QLatin1Char(digits[u >> 4]);
        *p++ = QLatin1Char(digits[u & 0xF]);
    }
    return out;
}
