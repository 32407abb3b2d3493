/*
 * Reads numbers that use "." as the decimal sign through std::from_chars, whatever the locale.
 * numberLength finds the longest number that starts at a position. value and isNumber skip leading
 * blanks before that scan, and toLong builds on isNumber and value.
 */
#include "model/answernumbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace answernum {
namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Length of the number starting at pos (0 when none), and its end.
qsizetype numberLength(const QString& text, qsizetype pos)
{
    qsizetype p = pos;
    if (p < text.size() && (text.at(p) == QLatin1Char('+') || text.at(p) == QLatin1Char('-')))
        ++p;
    qsizetype digits = 0;
    while (p < text.size() && isDigit(text.at(p))) {
        ++p;
        ++digits;
    }
    if (p < text.size() && text.at(p) == QLatin1Char('.')) {
        qsizetype q = p + 1;
        qsizetype fraction = 0;
        while (q < text.size() && isDigit(text.at(q))) {
            ++q;
            ++fraction;
        }
        if (digits + fraction > 0) {
            p = q;
            digits += fraction;
        }
    }
    if (digits == 0)
        return 0;
    if (p < text.size() && (text.at(p) == QLatin1Char('e') || text.at(p) == QLatin1Char('E'))) {
        qsizetype q = p + 1;
        if (q < text.size() && (text.at(q) == QLatin1Char('+') || text.at(q) == QLatin1Char('-')))
            ++q;
        const qsizetype expStart = q;
        while (q < text.size() && isDigit(text.at(q)))
            ++q;
        if (q > expStart)
            p = q;
    }
    return p - pos;
}

qsizetype skipBlanks(const QString& text, qsizetype pos)
{
    while (pos < text.size() && text.at(pos).isSpace())
        ++pos;
    return pos;
}

double parse(const QString& text, qsizetype start, qsizetype length)
{
    std::string s = text.mid(start, length).toStdString();
    // std::from_chars does not accept a leading '+', so it is removed; an overflowing or infinite
    // result reads as 0.
    if (!s.empty() && s.front() == '+')
        s.erase(0, 1);
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec == std::errc::result_out_of_range)
        return 0;
    return std::isfinite(v) ? v : 0;
}

} // namespace

double value(const QString& text)
{
    const qsizetype start = skipBlanks(text, 0);
    const qsizetype length = numberLength(text, start);
    return length == 0 ? 0.0 : parse(text, start, length);
}

bool isNumber(const QString& text)
{
    const qsizetype start = skipBlanks(text, 0);
    const qsizetype length = numberLength(text, start);
    return length > 0 && skipBlanks(text, start + length) == text.size();
}

bool toLong(const QString& text, qint32* out)
{
    if (!isNumber(text))
        return false;
    // nearbyint rounds in the current rounding mode, which by default sends halves to even: "2.5"
    // gives 2 and "3.5" gives 4. The range test comes before the cast, which would be undefined
    // for a value outside qint32.
    const double v = std::nearbyint(value(text));
    if (v < double(std::numeric_limits<qint32>::min()) || v > double(std::numeric_limits<qint32>::max()))
        return false;
    *out = qint32(v);
    return true;
}

} // namespace answernum
