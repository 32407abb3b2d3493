/*
 * Renders numbers and dates by interpreting the format text. For numbers the format is split into
 * sections, one is chosen by the value's sign, parsed into a Pattern (text before and after the
 * digits, digit counts, flags), and the absolute value is rendered through it. Dates are read in
 * runs of one letter, ignoring case, each known run replaced by a date or time part. A non-finite
 * number or an invalid date gives "".
 */
#include "model/displayformat.h"

#include "common/numbers.h"

#include <QStringList>
#include <cmath>

namespace {

// Splits at ";" outside quotes and escapes, keeping each section's text as written.
QStringList splitSections(const QString& format)
{
    QStringList sections;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'"') {
            // The quote itself is kept in the section; parseSection needs it to find literal text.
            // Example: 0;"a;b" splits into 0 and "a;b".
            quoted = !quoted;
        } else if (c == u'\\' && !quoted && i + 1 < format.size()) {
            // An escaped pair is copied whole so an escaped ";" or quote neither splits nor
            // toggles quoting; inside quotes a backslash is plain text.
            current += c;
            current += format.at(++i);
            continue;
        } else if (c == u';' && !quoted) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // An empty format still yields one empty section, so sections.at(0) always exists.
    sections << current;
    return sections;
}

// minIntDigits counts "0" places before the decimal point, decimals every place after it ("#"
// included), and hasDigits tells whether any number is shown.
struct Pattern {
    QString prefix;
    QString suffix;
    int minIntDigits = 0;
    int decimals = 0;
    bool grouping = false;
    bool percent = false;
    bool hasDigits = false;
};

Pattern parseSection(const QString& section)
{
    Pattern p;
    bool inDecimals = false;
    bool seenDigit = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        QString literal;
        if (c == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            // An unclosed quote takes the rest of the section as text.
            const qsizetype stop = end < 0 ? section.size() : end;
            literal = section.mid(i + 1, stop - i - 1);
            i = stop;
        } else if (c == u'\\' && i + 1 < section.size()) {
            literal = section.at(++i);
        } else if (c == u'0' || c == u'#') {
            seenDigit = true;
            p.hasDigits = true;
            if (inDecimals)
                ++p.decimals;
            else if (c == u'0')
                ++p.minIntDigits;
            continue;
        } else if (c == u',' && !inDecimals) {
            if (seenDigit)
                p.grouping = true;
            continue;
        } else if (c == u'.') {
            inDecimals = true;
            p.hasDigits = true;
            continue;
        } else if (c == u'%') {
            p.percent = true;
            literal = QStringLiteral("%");
        } else {
            literal = c;
        }
        (seenDigit || inDecimals ? p.suffix : p.prefix) += literal;
    }
    return p;
}

QString render(double magnitude, const Pattern& p)
{
    if (!p.hasDigits)
        return p.prefix + p.suffix;
    if (p.percent)
        magnitude *= 100.0;
    // Half away from zero on the shown digits, as the format language rounds.
    const double scale = std::pow(10.0, p.decimals);
    const double rounded = std::round(magnitude * scale) / scale;
    QString digits = QString::number(rounded, 'f', p.decimals);
    QString intPart = digits;
    QString fraction;
    const qsizetype dot = digits.indexOf(u'.');
    if (dot >= 0) {
        intPart = digits.left(dot);
        fraction = digits.mid(dot + 1);
    }
    // With no "0" place a zero integer part vanishes: 0.5 with "#.##" gives ",50"; trailing "#"
    // places are not trimmed.
    if (intPart == QLatin1String("0") && p.minIntDigits == 0)
        intPart.clear();
    while (intPart.size() < p.minIntDigits)
        intPart.prepend(u'0');
    if (p.grouping) {
        const NumberLocale german = NumberLocale::german();
        // Padding comes first so padded zeros are grouped too: "1234567" gets a sign at 4, then at
        // 1, giving "1.234.567".
        for (qsizetype pos = intPart.size() - 3; pos > 0; pos -= 3)
            intPart.insert(pos, german.groupSign);
    }
    QString out = p.prefix + intPart;
    if (p.decimals > 0)
        out += NumberLocale::german().decimalSign + fraction;
    return out + p.suffix;
}

} // namespace

QString f_FormatNumber(double value, const QString& format)
{
    if (!std::isfinite(value))
        return QString();
    const QStringList sections = splitSections(format);
    // A zero with no third section falls through to the positive section; -0.0 also compares equal
    // to 0.0.
    if (value == 0.0 && sections.size() >= 3)
        return render(0.0, parseSection(sections.at(2)));
    if (value < 0.0) {
        // The negative section gets the magnitude and supplies its own sign text; no minus is
        // added.
        if (sections.size() >= 2 && !sections.at(1).isEmpty())
            return render(-value, parseSection(sections.at(1)));
        const Pattern positive = parseSection(sections.at(0));
        const QString shown = render(-value, positive);
        // A value that rounds to nothing shows no minus sign.
        return render(0.0, positive) == shown ? shown : QStringLiteral("-") + shown;
    }
    return render(value, parseSection(sections.at(0)));
}

QString f_FormatDate(DateValue value, const QString& format)
{
    const QDateTime t = datevalue::toDateTime(value);
    if (!t.isValid())
        return QString();
    const QDate d = t.date();
    const QTime tm = t.time();
    QString out;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i).toLower();
        qsizetype run = 1;
        // A run is a stretch of one letter in any case: "dd" is one run of 2, and "ddd" also gives
        // two digits.
        while (i + run < format.size() && format.at(i + run).toLower() == c)
            ++run;
        const auto num = [&](int n) { return run >= 2 ? f_TwoDigits(n) : QString::number(n); };
        switch (c.unicode()) {
        case 'd': out += num(d.day()); break;
        case 'm': out += num(d.month()); break;
        // Any run of "y" shorter than 4 shows the last two year digits.
        case 'y': out += run >= 4 ? QString::number(d.year()) : f_TwoDigits(d.year() % 100); break;
        case 'h': out += num(tm.hour()); break;
        case 'n': out += num(tm.minute()); break;
        case 's': out += num(tm.second()); break;
        // Unknown characters, and letters such as "a", are copied as written; "m" is always the
        // month, minutes use "n".
        default: out += format.mid(i, run); break;
        }
        i += run;
    }
    return out;
}
