/*
 * Text helpers for replacing, splitting, comparing, trimming, escaping, checking addresses and
 * versions, and sorting variant lists. f_Replace and s_Replace both find the first match through
 * firstMatch, which turns a 1-based start into an index, and then build the result in a single
 * pass of replaceFrom. The two sort entry points clamp their bounds and hand the list to a
 * VariantSorter. The sorter splits the list in place by quicksort and finishes short slices by
 * selection sort. Whether it compares by collated text or by value is decided per pass from one
 * element, and a failed comparison is reported at most once per call.
 */
#include "common/text.h"

#include "buildinfo.h"
#include "common/cp1252.h"
#include "common/errorhook.h"

#include <QCollator>
#include <QLocale>
#include <QMetaType>
#include <QStringView>

#include <cmath>

namespace {

Qt::CaseSensitivity sensitivity(int compare)
{
    // Only the CompareText mode ignores case; every other value, unknown ones included, compares
    // exactly.
    return compare == CompareText ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

// One pass over the text: each unmatched piece and each replacement is appended once, and the
// search resumes behind the match, so neither time nor the result's building grows worse than
// linearly, and a replacement that contains find is never matched again.
QString replaceFrom(const QString& text, qsizetype firstMatch, const QString& find,
                    const QString& replacement, qint32 count, Qt::CaseSensitivity cs)
{
    // A negative count means no limit, and callers have already returned on zero. Example: "aaa"
    // with find "a", replacement "b" and count 2 gives "bba".
    const bool unlimited = count < 0;
    const QStringView source(text);
    QString out;
    // The reserve for a growing replacement is only a guess covering 16 matches; more matches just
    // let the string reallocate.
    if (replacement.size() <= find.size())
        out.reserve(text.size());
    else
        out.reserve(text.size() + (replacement.size() - find.size()) * 16);

    qsizetype read = 0;
    qsizetype pos = firstMatch;
    qint64 done = 0;
    while (pos >= 0) {
        out.append(source.mid(read, pos - read));
        out.append(replacement);
        read = pos + find.size();
        // The counter is qint64, so counting up to any qint32 count cannot overflow; with no limit
        // it is never incremented.
        if (!unlimited && ++done >= count)
            break;
        // The search resumes behind the whole match, so overlapping occurrences are skipped: "aaa"
        // with find "aa" has one match, giving replacement + "a".
        pos = text.indexOf(find, read, cs);
    }
    out.append(source.mid(read));
    return out;
}

qsizetype firstMatch(const QString& text, const QString& find, qint32 start, Qt::CaseSensitivity cs)
{
    // start is 1-based: values below 2 (0 and negatives included) search from index 0, and start 3
    // searches from index 2. A start past the end gives -1, which leaves the text unchanged.
    const qsizetype from = start < 2 ? 0 : qsizetype(start) - 1;
    if (from >= text.size())
        return -1;
    return text.indexOf(find, from, cs);
}

bool isAsciiAlnum(char16_t u)
{
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// Characters XML 1.0 does not allow in a document; surrogates are judged in pairs by the caller.
bool forbiddenInXml(char16_t u)
{
    // Tab, line feed and carriage return are the only control characters kept; U+FFFE and U+FFFF
    // are removed as well.
    if (u < 0x20)
        return u != 0x09 && u != 0x0A && u != 0x0D;
    return u == 0xFFFE || u == 0xFFFF;
}

// A number is written with at least four digits, the way the number pattern "0###" writes it:
// by its value, so "00005" gives "0005" and "-1" gives "-0001". Other texts stay as they are.
QString sortableVersionPart(const QString& part)
{
    if (part.isEmpty())
        return part;
    const bool negative = part.startsWith(QLatin1Char('-'));
    const qsizetype firstDigit = (negative || part.startsWith(QLatin1Char('+'))) ? 1 : 0;
    // A lone sign ("-" or "+") has no digits and is returned unchanged.
    if (firstDigit >= part.size())
        return part;
    for (qsizetype i = firstDigit; i < part.size(); ++i)
        if (part.at(i).unicode() < u'0' || part.at(i).unicode() > u'9')
            return part;
    // Leading zeros are skipped but the last digit is always kept, so "000" becomes "0" and then
    // "0000". Longer numbers are not cut: "12345" stays "12345".
    qsizetype significant = firstDigit;
    while (significant < part.size() - 1 && part.at(significant) == QLatin1Char('0'))
        ++significant;
    const QString digits = part.mid(significant);
    // Zero takes no sign, so "-0" gives "0000".
    const bool zero = digits == QLatin1String("0");
    return (negative && !zero ? QStringLiteral("-") : QString()) + digits.rightJustified(4, QLatin1Char('0'));
}

// --- sorting --------------------------------------------------------------------------------

enum class Order { Less, Equal, Greater, Unordered };

bool isNumeric(const QVariant& v)
{
    // Bool and the char types count as numbers, so true compares as 1 against other numbers.
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant& v)
{
    // Only QString takes the collated path; other text-like types such as QByteArray fall to the
    // same-type comparison.
    return v.typeId() == QMetaType::QString;
}

} // namespace

QCollator f_GermanCollator()
{
    // The locale is fixed to German whatever the process locale is, and case is ignored.
    QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

namespace {

// Texts ignoring case in the user's language: German words in German order, with "Äpfel"
// beside "Apfel" rather than behind "Zitrone".
QCollator userTextCollator()
{
    // QLocale() is the process's default locale, so this order follows the user's settings rather
    // than a fixed one.
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Sorts the list it refers to in place. reported keeps type-mismatch reports to one per sorter,
// and the collator is built once per sorter rather than once per comparison.
struct VariantSorter {
    QVariantList& a;
    const char* reportName; // nullptr: compare failures are not reported
    bool reported = false;
    QCollator collator = userTextCollator();

    // asText is chosen by the caller from one element, and then both sides are compared by their
    // string form, so a number among texts sorts by its text. Pairs of numbers compare as doubles,
    // where NaN gives Unordered. Equal types fall back to QVariant::compare. Any other mix is
    // Unordered.
    Order compare(const QVariant& x, const QVariant& y, bool asText)
    {
        if (asText) {
            const int c = collator.compare(x.toString(), y.toString());
            return c < 0 ? Order::Less : c > 0 ? Order::Greater : Order::Equal;
        }
        if (isNumeric(x) && isNumeric(y)) {
            const double dx = x.toDouble();
            const double dy = y.toDouble();
            if (std::isnan(dx) || std::isnan(dy))
                return fail();
            return dx < dy ? Order::Less : dx > dy ? Order::Greater : Order::Equal;
        }
        if (x.typeId() == y.typeId()) {
            const QPartialOrdering o = QVariant::compare(x, y);
            if (o == QPartialOrdering::Less)
                return Order::Less;
            if (o == QPartialOrdering::Greater)
                return Order::Greater;
            if (o == QPartialOrdering::Equivalent)
                return Order::Equal;
        }
        return fail();
    }

    // Unordered is neither Less nor Greater, so the scans treat it as no reason to move or to
    // swap.
    Order fail()
    {
        if (reportName && !reported) {
            reported = true;
            s_HandleRuntimeError(QString::fromLatin1(reportName), QString(), rterr::typeMismatch());
        }
        return Order::Unordered;
    }

    // Out-of-range bounds are ignored rather than clamped. The text mode is read again on each
    // pass from the element at high, which an earlier swap may have replaced.
    void selectionSort(qsizetype low, qsizetype high)
    {
        if (low < 0 || high >= a.size())
            return;
        for (qsizetype p = low; p < high; ++p) {
            const bool asText = isText(a.at(high));
            qsizetype smallest = p;
            for (qsizetype k = p + 1; k <= high; ++k)
                if (compare(a.at(k), a.at(smallest), asText) == Order::Less)
                    smallest = k;
            if (smallest != p)
                a.swapItemsAt(p, smallest);
        }
    }

    void quickSort(qsizetype low, qsizetype high)
    {
        // Slices of up to eight elements (high - low < 8) go to selection sort, which also ends
        // the recursion.
        if (high - low < 8) {
            selectionSort(low, high);
            return;
        }
        // The middle element is copied because the swaps below may move it away from its index.
        const QVariant pivot = a.at((low + high) / 2);
        const bool asText = isText(pivot);
        qsizetype i = low;
        qsizetype j = high;
        for (;;) {
            // The bounds only matter for values without a consistent order.
            while (i < high && compare(a.at(i), pivot, asText) == Order::Less)
                ++i;
            while (j > low && compare(a.at(j), pivot, asText) == Order::Greater)
                --j;
            // After a swap both scans move past the swapped pair; the loop ends once the indices
            // meet or cross.
            if (i < j) {
                a.swapItemsAt(i, j);
                ++i;
                --j;
            } else {
                break;
            }
        }
        // A slice as large as the one we were given would never end.
        if (j < high && low < j)
            quickSort(low, j);
        // The right part is sorted only when i lies strictly inside the slice. If i stayed at low,
        // nothing is left to split on that side.
        if (i > low && i < high)
            quickSort(i, high);
    }
};

} // namespace

// --- replace and split ----------------------------------------------------------------------

QString f_Replace(const QString& text, const QString& find, const QString& replacement,
                  qint32 start, qint32 count, int compare)
{
    // An empty find text or a count of 0 returns the text unchanged, exactly as s_Replace leaves
    // it untouched.
    if (find.isEmpty() || count == 0)
        return text;
    // A find text of code-0 characters is matched code by code whatever the mode.
    const Qt::CaseSensitivity cs = f_IsAllNullChars(find) ? Qt::CaseSensitive : sensitivity(compare);
    // Without a match the original text is returned and nothing is built.
    const qsizetype first = firstMatch(text, find, start, cs);
    if (first < 0)
        return text;
    return replaceFrom(text, first, find, replacement, count, cs);
}

// The same rules as f_Replace, but the variable is assigned only when something matched.
void s_Replace(QString& text, const QString& find, const QString& replacement,
               qint32 start, qint32 count, int compare)
{
    if (find.isEmpty() || count == 0)
        return;
    const Qt::CaseSensitivity cs = f_IsAllNullChars(find) ? Qt::CaseSensitive : sensitivity(compare);
    const qsizetype first = firstMatch(text, find, start, cs);
    if (first < 0)
        return;
    text = replaceFrom(text, first, find, replacement, count, cs);
}

QStringList f_SplitText(const QString& text, const QString& delimiter, qint32 limit, int compare)
{
    QStringList parts;
    // An empty text or a limit of 0 gives an empty list, and an empty delimiter gives the whole
    // text as one item.
    if (text.isEmpty() || limit == 0)
        return parts;
    if (delimiter.isEmpty()) {
        parts.append(text);
        return parts;
    }
    const Qt::CaseSensitivity cs = sensitivity(compare);
    // highest caps the number of cuts, and the remainder becomes the last part. With limit 3,
    // "a,b,c,d" gives "a", "b", "c,d". Without a limit, the text length divided by the delimiter
    // length is at least the number of possible occurrences, so no cut is lost.
    const qsizetype highest = limit > 0 ? qsizetype(limit) - 1 : text.size() / delimiter.size();
    // Only limits up to 1024 are reserved up front, so a huge limit does not allocate a huge list.
    if (limit > 0 && limit <= 1024)
        parts.reserve(limit);
    qsizetype pos = 0;
    while (parts.size() < highest) {
        const qsizetype found = text.indexOf(delimiter, pos, cs);
        if (found < 0)
            break;
        parts.append(text.mid(pos, found - pos));
        pos = found + delimiter.size();
    }
    parts.append(text.mid(pos));
    return parts;
}

QString f_GetCommaItem(const QString& list, qint32 index)
{
    // index is 1-based. Example: "a,b,c" with index 2 finds the comma at 1, moves to 2, ends at
    // the comma at 3 and gives "b". Index 4 runs out of commas and gives "".
    if (list.isEmpty() || index < 1)
        return QString();
    // Walk to the item instead of splitting the whole list.
    qsizetype pos = 0;
    for (qint32 i = 1; i < index; ++i) {
        const qsizetype comma = list.indexOf(QLatin1Char(','), pos);
        if (comma < 0)
            return QString();
        pos = comma + 1;
    }
    const qsizetype end = list.indexOf(QLatin1Char(','), pos);
    return end < 0 ? list.mid(pos) : list.mid(pos, end - pos);
}

// --- comparisons and tests ------------------------------------------------------------------

bool f_StrEqual(const QString& a, const QString& b, bool ignoreCase)
{
    // Lengths are checked first, even when case is ignored, so texts whose case forms differ in
    // length never count as equal.
    if (a.size() != b.size())
        return false;
    if (ignoreCase)
        return QString::compare(a, b, Qt::CaseInsensitive) == 0;
    return a == b;
}

bool f_IsTrueText(const QString& text)
{
    // Any case of "true" passes, but nothing is trimmed, so " true" is false.
    return f_StrEqual(text, QStringLiteral("true"), true);
}

QString f_TrimBlanks(const QString& text)
{
    // Only U+0020 is removed; tabs and other white space stay. When nothing is cut, the same
    // string comes back.
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && text.at(e - 1) == QLatin1Char(' '))
        --e;
    return (b == 0 && e == text.size()) ? text : text.mid(b, e - b);
}

void s_RemoveDoubleBlanks(QString& text)
{
    text = f_TrimBlanks(text);
    // After trimming, each run of blanks becomes one blank; a text without a double blank comes
    // back trimmed only.
    if (!text.contains(QLatin1String("  ")))
        return;
    QString out;
    out.reserve(text.size());
    bool lastBlank = false;
    for (QChar c : std::as_const(text)) {
        const bool blank = c == QLatin1Char(' ');
        if (!(blank && lastBlank))
            out.append(c);
        lastBlank = blank;
    }
    text = out;
}

QString f_StripSuffix(const QString& text, const QString& suffix)
{
    if (!suffix.isEmpty() && text.endsWith(suffix, Qt::CaseSensitive))
        return text.left(text.size() - suffix.size());
    return text;
}

QString f_StripHTMLTags(const QString& text)
{
    // Removing the first tag leaves no "<" before where it stood, so the next first "<" lies
    // behind it: one forward pass gives what repeated removal from the start would.
    QString out;
    out.reserve(text.size());
    const QStringView source(text);
    qsizetype pos = 0;
    for (;;) {
        // A "<" without a later ">" ends the stripping, so "a<b" stays "a<b". A ">" without an
        // earlier "<" is kept: "a>b<c>d" gives "a>bd".
        const qsizetype open = text.indexOf(QLatin1Char('<'), pos);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0)
            break;
        out.append(source.mid(pos, open - pos));
        pos = close + 1;
    }
    out.append(source.mid(pos));
    return f_TrimBlanks(out);
}

QString f_CutAtNull(const QString& text)
{
    // Everything from the first code-0 character on is dropped; without one, the whole text comes
    // back.
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

bool f_IsNonLetter(const QString& character)
{
    if (character.isEmpty())
        return false;
    // Characters whose upper and lower forms are equal count as non-letters: digits, punctuation,
    // blanks and uncased letters. "ß" is always treated as a letter, and an empty text is no
    // non-letter.
    return character.toUpper() == character.toLower() && character != QStringLiteral("ß");
}

// Returns the 1-based position of the first occurrence bounded by non-letters or by the text's
// ends, and 0 otherwise. Example: "handy hand" with word "hand" fails at index 0 because "y"
// follows, then matches at index 6 and returns 7.
qint32 f_InStrWholeWord(const QString& text, const QString& word, int compare)
{
    if (word.isEmpty())
        return 0;
    const Qt::CaseSensitivity cs = sensitivity(compare);
    qsizetype pos = text.indexOf(word, 0, cs);
    while (pos >= 0) {
        const qsizetype end = pos + word.size();
        const bool startOk = pos == 0 || f_IsNonLetter(text.mid(pos - 1, 1));
        const bool endOk = end >= text.size() || f_IsNonLetter(text.mid(end, 1));
        if (startOk && endOk)
            return qint32(pos + 1);
        pos = text.indexOf(word, end, cs);
    }
    return 0;
}

bool f_IsAlphaNumericText(const QString& text)
{
    for (QChar c : text) {
        // A character outside code page 1252 fails at once; any other is judged by the code page's
        // character for its code.
        const int code = cp1252::code(c);
        // Without a code the platform would have tested its "?".
        if (code < 0 || !cp1252::toChar(static_cast<unsigned char>(code)).isLetterOrNumber())
            return false;
    }
    return true;
}

bool f_IsAllNullChars(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() != 0)
            return false;
    return true;
}

// --- encodings and formats ------------------------------------------------------------------

QString f_URLEncode(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // The space becomes "+" and ASCII letters and digits pass. Everything else, "-" and "."
        // included, becomes "%" and two hex digits of its cp1252 code, and a character outside the
        // code page becomes "%3F".
        if (u == u' ') {
            out.append(QLatin1Char('+'));
        } else if (isAsciiAlnum(u)) {
            out.append(c);
        } else {
            const int code = cp1252::code(c);
            out.append(QLatin1Char('%'));
            out.append(code < 0 ? QStringLiteral("3F") : f_HexByte(code));
        }
    }
    return out;
}

QString f_XMLEscape(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == u'&') {
            // Numeric references are used instead of named entities; quotes are passed unchanged.
            out.append(QLatin1String("&#38;"));
        } else if (u == u'<') {
            out.append(QLatin1String("&#60;"));
        } else if (u == u'>') {
            out.append(QLatin1String("&#62;"));
        } else if (forbiddenInXml(u)) {
            continue;
        } else if (c.isHighSurrogate()) {
            // A high surrogate is kept only together with the low surrogate that follows it;
            // otherwise it is dropped.
            if (i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                out.append(c);
                out.append(text.at(++i));
            }
        } else if (c.isLowSurrogate()) {
            continue; // a lone half of a pair is no character at all
        } else if (cp1252::code(c) >= 128) {
            // The reference names the character itself; the ANSI code would name a C1
            // control for 128-159 (the euro sign would arrive as U+0080).
            out.append(QLatin1String("&#"));
            out.append(QString::number(u));
            out.append(QLatin1Char(';'));
        } else {
            // ASCII and characters without a cp1252 code (a negative code) are copied as they are.
            out.append(c);
        }
    }
    return out;
}

QString f_CSVField(const QString& text)
{
    // Quoting happens only for a quote or ";" in the text, and inner quotes are doubled: a"b
    // becomes "a""b".
    const bool hasQuote = text.contains(QLatin1Char('"'));
    if (!hasQuote && !text.contains(QLatin1Char(';')))
        return text;
    QString field = text;
    if (hasQuote)
        field.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

bool f_IsValidEMail(const QString& address)
{
    const QString a = address.toLower();
    if (a.size() <= 5)
        return false;
    static const QString allowed = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789.-~@_");
    for (QChar c : a)
        if (!allowed.contains(c))
            return false;
    const qsizetype at = a.indexOf(QLatin1Char('@'));
    if (at < 0 || a.indexOf(QLatin1Char('@'), at + 1) >= 0)
        return false;
    const QStringView local = QStringView(a).left(at);
    const QStringView domain = QStringView(a).mid(at + 1);
    const qsizetype dot = domain.lastIndexOf(QLatin1Char('.'));
    // A domain without a dot, or one starting with its last dot, fails; the part after the last
    // dot must have 2 to 6 characters.
    if (dot < 1)
        return false;
    const qsizetype ending = domain.size() - dot - 1;
    return ending >= 2 && ending <= 6 && !local.isEmpty();
}

void s_ParseVersionInfo(const QString& text, QString& remoteSortable, QString& ownSortable,
                        QString& remotePlain, QString& ownPlain,
                        const ElementContentReader& readElement)
{
    // The remote outputs are cleared first, so they stay empty for a blank text, a missing reader
    // or no version elements.
    remoteSortable.clear();
    remotePlain.clear();
    if (!f_TrimBlanks(text).isEmpty() && readElement) {
        const QString major = f_TrimBlanks(readElement(text, QStringLiteral("major")));
        const QString minor = f_TrimBlanks(readElement(text, QStringLiteral("minor")));
        const QString revision = f_TrimBlanks(readElement(text, QStringLiteral("revision")));
        // One element is enough; missing parts stay empty in both forms, so major "2" alone gives
        // "0002.." and "2..".
        if (!major.isEmpty() || !minor.isEmpty() || !revision.isEmpty()) {
            remoteSortable = sortableVersionPart(major) + QLatin1Char('.') + sortableVersionPart(minor)
                + QLatin1Char('.') + sortableVersionPart(revision);
            remotePlain = major + QLatin1Char('.') + minor + QLatin1Char('.') + revision;
        }
    }
    // The own version comes from the build constants and is filled on every call.
    const QString ownMajor = QString::number(KOB_VERSION_MAJOR);
    const QString ownMinor = QString::number(KOB_VERSION_MINOR);
    const QString ownRevision = QString::number(KOB_VERSION_REVISION);
    ownSortable = sortableVersionPart(ownMajor) + QLatin1Char('.') + sortableVersionPart(ownMinor)
        + QLatin1Char('.') + sortableVersionPart(ownRevision);
    ownPlain = ownMajor + QLatin1Char('.') + ownMinor + QLatin1Char('.') + ownRevision;
}

// --- sorting --------------------------------------------------------------------------------

void QuickSortVariantArray(QVariantList& array, qint32 low, qint32 high)
{
    // low below 0 becomes 0 and high past the end becomes the last index. An empty or one-element
    // range returns at once. The sort is in place, and equal elements may change their order.
    const qsizetype lo = qMax<qsizetype>(low, 0);
    const qsizetype hi = qMin<qsizetype>(high, array.size() - 1);
    if (lo >= hi)
        return;
    VariantSorter sorter{array, "QuickSortVariantArray"};
    sorter.quickSort(lo, hi);
}

void s_SelectionSortVariantArray(QVariantList& array, qint32 low, qint32 high)
{
    const qsizetype lo = qMax<qsizetype>(low, 0);
    const qsizetype hi = qMin<qsizetype>(high, array.size() - 1);
    if (lo >= hi)
        return;
    // Without a report name, mismatched values just stay Unordered and no error is raised.
    VariantSorter sorter{array, nullptr};
    sorter.selectionSort(lo, hi);
}
