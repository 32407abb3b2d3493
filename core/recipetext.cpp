#include "core/recipetext.h"

#include "common/cp1252.h"
#include "common/text.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace {

constexpr QChar kCR = u'\r';
constexpr QChar kLF = u'\n';
const QString kCRLF = QStringLiteral("\r\n");

// 1-based search from start; 0 when absent.
qint32 inStr(qint32 start, const QString& text, const QString& find,
             Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    if (start < 1)
        start = 1;
    if (start > text.size() + 1)
        return 0;
    const qsizetype at = text.indexOf(find, start - 1, cs);
    return at < 0 ? 0 : qint32(at + 1);
}

// 1-based position of the last occurrence lying wholly within the first `within` characters.
qint32 inStrRevWithin(const QString& text, qsizetype within, const QString& find,
                      Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    if (within <= 0 || find.isEmpty())
        return 0;
    const QString head = text.left(within);
    const qsizetype at = head.lastIndexOf(find, -1, cs);
    return at < 0 ? 0 : qint32(at + 1);
}

// The characters from position `from` (1-based) up to before position `to`.
QString between(const QString& text, qsizetype from, qsizetype to)
{
    if (from < 1)
        from = 1;
    if (to <= from)
        return QString();
    return text.mid(from - 1, to - from);
}

// The earliest of two 1-based positions where 0 means "absent".
qint32 earliest(qint32 a, qint32 b)
{
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    return qMin(a, b);
}

QString withoutBlanks(const QString& text)
{
    QString out = text;
    out.remove(u' ');
    return out;
}

bool isAsciiWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

// ---- wildcard patterns -------------------------------------------------------------------

struct LikeToken {
    enum Kind { Literal, AnyChar, Digit, AnyRun, Set, Nothing } kind = Literal;
    QChar ch;
    bool negated = false;
    std::vector<std::pair<char16_t, char16_t>> ranges;

    bool matches(QChar c) const
    {
        switch (kind) {
        case Literal:
            return c == ch;
        case AnyChar:
            return true;
        case Digit:
            return c >= u'0' && c <= u'9';
        case Set: {
            bool in = false;
            for (const auto& r : ranges)
                if (c.unicode() >= r.first && c.unicode() <= r.second)
                    in = true;
            return in != negated;
        }
        case AnyRun:
        case Nothing:
            return false;
        }
        return false;
    }
};

// False for a pattern with an unclosed "[": such a pattern matches nothing.
bool parseLike(const QString& pattern, std::vector<LikeToken>& tokens)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        LikeToken t;
        if (c == u'*') {
            t.kind = LikeToken::AnyRun;
        } else if (c == u'?') {
            t.kind = LikeToken::AnyChar;
        } else if (c == u'#') {
            t.kind = LikeToken::Digit;
        } else if (c == u'[') {
            const qsizetype close = pattern.indexOf(u']', i + 1);
            if (close < 0)
                return false;
            QString list = pattern.mid(i + 1, close - i - 1);
            i = close;
            if (list.isEmpty()) {
                // "[]" stands for the empty text.
                t.kind = LikeToken::Nothing;
                tokens.push_back(t);
                continue;
            }
            t.kind = LikeToken::Set;
            if (list.startsWith(u'!')) {
                t.negated = true;
                list.remove(0, 1);
            }
            for (qsizetype k = 0; k < list.size(); ++k) {
                const char16_t lo = list.at(k).unicode();
                // A "-" first or last in the list is itself.
                if (k + 2 < list.size() && list.at(k + 1) == u'-') {
                    const char16_t hi = list.at(k + 2).unicode();
                    t.ranges.emplace_back(qMin(lo, hi), qMax(lo, hi));
                    k += 2;
                } else {
                    t.ranges.emplace_back(lo, lo);
                }
            }
        } else {
            t.kind = LikeToken::Literal;
            t.ch = c;
        }
        tokens.push_back(t);
    }
    return true;
}

// Set of reachable text positions, token by token: linear in text times pattern, so a
// pattern full of "*" never backtracks exponentially.
bool likeMatch(QStringView text, const std::vector<LikeToken>& tokens)
{
    const qsizetype n = text.size();
    std::vector<char> reach(size_t(n) + 1, 0);
    std::vector<char> next(size_t(n) + 1, 0);
    reach[0] = 1;
    for (const LikeToken& t : tokens) {
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        if (t.kind == LikeToken::AnyRun) {
            bool on = false;
            for (qsizetype j = 0; j <= n; ++j) {
                on = on || reach[size_t(j)];
                next[size_t(j)] = on;
                any = any || on;
            }
        } else if (t.kind == LikeToken::Nothing) {
            next = reach;
            any = true;
        } else {
            for (qsizetype j = 0; j < n; ++j) {
                if (reach[size_t(j)] && t.matches(text.at(j))) {
                    next[size_t(j) + 1] = 1;
                    any = true;
                }
            }
        }
        if (!any)
            return false;
        reach.swap(next);
    }
    return reach[size_t(n)] != 0;
}

// A pattern cut at its "*" runs: a head that must match where the match starts, then pieces
// of one character per token that must follow in order, anywhere. Each piece's leftmost
// placement behind the previous one is as good as any, so a pattern is placed in one pass.
struct LikePieces {
    std::vector<LikeToken> head;
    std::vector<std::vector<LikeToken>> rest;
};

LikePieces cutAtRuns(const std::vector<LikeToken>& tokens)
{
    LikePieces cut;
    std::vector<LikeToken>* piece = &cut.head;
    for (const LikeToken& t : tokens) {
        if (t.kind == LikeToken::AnyRun) {
            if (piece == &cut.head || !piece->empty()) {
                cut.rest.emplace_back();
                piece = &cut.rest.back();
            }
        } else if (t.kind != LikeToken::Nothing) { // "[]" has no width
            piece->push_back(t);
        }
    }
    if (!cut.rest.empty() && cut.rest.back().empty())
        cut.rest.pop_back();
    return cut;
}

bool pieceAt(QStringView text, qsizetype at, const std::vector<LikeToken>& piece)
{
    if (at < 0 || at + qsizetype(piece.size()) > text.size())
        return false;
    for (size_t k = 0; k < piece.size(); ++k)
        if (!piece[k].matches(text.at(at + qsizetype(k))))
            return false;
    return true;
}

// The latest 0-based position from which all pieces still fit in order before the end of
// the text; -1 when they never do. Each piece is placed as far right as it goes, the last
// first, so the text is scanned once per piece.
qsizetype latestFit(QStringView text, const std::vector<std::vector<LikeToken>>& pieces)
{
    qsizetype limit = text.size();
    for (auto p = pieces.rbegin(); p != pieces.rend(); ++p) {
        qsizetype at = limit - qsizetype(p->size());
        while (at >= 0 && !pieceAt(text, at, *p))
            --at;
        if (at < 0)
            return -1;
        limit = at;
    }
    return limit;
}

// ---- entities ----------------------------------------------------------------------------

// Leading zeros ("&#039;") and hexadecimal references ("&#x41;") are rewritten to the plain
// decimal spelling, so the decoding below treats every spelling of a code alike.
QString canonicalNumericReferences(const QString& text)
{
    if (!text.contains(QLatin1String("&#")))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) == u'&' && i + 1 < text.size() && text.at(i + 1) == u'#') {
            qsizetype k = i + 2;
            const bool hex = k < text.size() && (text.at(k) == u'x' || text.at(k) == u'X');
            if (hex)
                ++k;
            const qsizetype digitsStart = k;
            qint64 value = 0;
            bool tooBig = false;
            while (k < text.size()) {
                const QChar c = text.at(k);
                int d = -1;
                if (c >= u'0' && c <= u'9')
                    d = c.unicode() - u'0';
                else if (hex && c >= u'a' && c <= u'f')
                    d = c.unicode() - u'a' + 10;
                else if (hex && c >= u'A' && c <= u'F')
                    d = c.unicode() - u'A' + 10;
                if (d < 0)
                    break;
                value = value * (hex ? 16 : 10) + d;
                if (value > 0x10FFFF)
                    tooBig = true;
                if (tooBig)
                    value = 0x110000;
                ++k;
            }
            const qsizetype digits = k - digitsStart;
            const bool closed = k < text.size() && text.at(k) == u';';
            const bool leadingZero = !hex && digits > 1 && text.at(digitsStart) == u'0';
            if (closed && digits > 0 && !tooBig && (hex || leadingZero)) {
                out += QLatin1String("&#") + QString::number(value) + u';';
                i = k + 1;
                continue;
            }
        }
        out += text.at(i);
        ++i;
    }
    return out;
}

struct NamedEntity {
    const char16_t* name;
    const char16_t* replacement;
};

// Order matters: "&amp;" goes before "&lt;" and "&gt;".
const NamedEntity kEntitiesIgnoringCase[] = {
    {u"&quot;", u"\""},   {u"&nbsp;", u" "},    {u"&amp;", u"&"},     {u"&lt;", u"<"},
    {u"&gt;", u">"},      {u"&szlig;", u"ß"},   {u"&iexcl;", u"¡"},   {u"&cent;", u"¢"},
    {u"&pound;", u"£"},   {u"&curren;", u"¤"},  {u"&yen;", u"¥"},     {u"&brvbar;", u"¦"},
    {u"&sect;", u"§"},    {u"&uml;", u"¨"},     {u"&copy;", u"©"},    {u"&ordf;", u"ª"},
    {u"&reg;", u"®"},     {u"&deg;", u"°"},     {u"&euro;", u"€"},    {u"&#x20AC;", u"€"},
    {u"&#8364;", u"€"},   {u"&trade;", u"™"},   {u"&#8482;", u"™"},   {u"&#8220;", u"\""},
    {u"&#8221;", u"\""},  {u"&#8211;", u"-"},   {u"&#8249;", u"<"},   {u"&#8250;", u">"},
    {u"&#8226;", u"•"},   {u"&#8216;", u"'"},   {u"&#8217;", u"'"},
};

const NamedEntity kEntitiesExact[] = {
    {u"&auml;", u"ä"}, {u"&Auml;", u"Ä"}, {u"&uuml;", u"ü"}, {u"&Uuml;", u"Ü"},
    {u"&ouml;", u"ö"}, {u"&Ouml;", u"Ö"}, {u"&yuml;", u"ÿ"}, {u"&euml;", u"ë"},
    {u"&Euml;", u"Ë"}, {u"&iuml;", u"ï"}, {u"&Iuml;", u"Ï"},
};

// The next occurrence at or after a position that only grows: a search is repeated only
// once the position has passed the occurrence found last, so all searches together read
// the text about once.
class ForwardFinder {
public:
    ForwardFinder(const QString& text, QString find, Qt::CaseSensitivity cs)
        : m_text(text), m_find(std::move(find)), m_cs(cs)
    {
    }
    // 0-based position of the first occurrence at or after `from`; -1 when there is none.
    qsizetype from(qsizetype from)
    {
        if (m_found == -1 || (m_found >= 0 && m_found >= from))
            return m_found;
        m_found = m_text.indexOf(m_find, from, m_cs);
        return m_found;
    }

private:
    const QString& m_text;
    QString m_find;
    Qt::CaseSensitivity m_cs;
    qsizetype m_found = -2; // -2: not searched yet
};

// The last occurrence lying wholly within the first `within` characters, for a `within`
// that only grows: occurrences are passed once, front to back.
class GrowingLastFinder {
public:
    GrowingLastFinder(const QString& text, QString find, Qt::CaseSensitivity cs)
        : m_next(text, std::move(find), cs), m_width(qsizetype(0))
    {
    }
    void setWidth(qsizetype w) { m_width = w; }
    // 0-based position, -1 when none.
    qsizetype within(qsizetype within)
    {
        for (;;) {
            const qsizetype at = m_next.from(m_cursor);
            if (at < 0 || at + m_width > within)
                return m_last;
            m_last = at;
            m_cursor = at + 1;
        }
    }

private:
    ForwardFinder m_next;
    qsizetype m_width;
    qsizetype m_cursor = 0;
    qsizetype m_last = -1;
};


} // namespace

QString f_GetElementByTag(const QString& text, const QString& tag, bool withTags, qint32& start)
{
    start = 0;
    const Qt::CaseSensitivity ci = Qt::CaseInsensitive;
    const QString open = u'<' + tag + u'>';
    const QString openBlank = u'<' + tag + u' ';
    const QString close = QLatin1String("</") + tag + u'>';

    qint32 withBlank = inStr(1, text, openBlank, ci);
    if (withBlank == 0)
        withBlank = inStr(1, text, u'<' + tag + kCR, ci);
    if (withBlank == 0)
        withBlank = inStr(1, text, u'<' + tag + kLF, ci);
    const qint32 opening = earliest(inStr(1, text, open, ci), withBlank);
    if (opening == 0)
        return QString();

    // P only moves forward, so each tag is searched for again only once P has passed the
    // occurrence found last: deep nesting costs one pass, not one pass per level.
    ForwardFinder closes(text, close, ci);
    ForwardFinder opens(text, open, ci);
    ForwardFinder opensBlank(text, openBlank, ci);
    const auto oneBased = [](qsizetype at) { return at < 0 ? 0 : qint32(at + 1); };
    qint32 depth = 0;
    qint32 p = opening;
    qint32 c = 0;
    for (;;) {
        c = oneBased(closes.from(p - 1));
        if (c == 0)
            return QString();
        const qint32 n = earliest(oneBased(opens.from(p)), oneBased(opensBlank.from(p)));
        if (n != 0 && n < c) {
            ++depth;
            p = n + 1;
            continue;
        }
        --depth;
        if (depth < 0)
            break;
        p = c + 1;
    }

    if (withTags) {
        start = opening;
        return text.mid(opening - 1, c + qint32(tag.size()) + 3 - opening);
    }
    const qint32 g = inStr(opening, text, QStringLiteral(">"));
    if (g == 0 || g >= c)
        return QString();
    start = g + 1;
    return between(text, g + 1, c);
}

QString f_GetElementByTag(const QString& text, const QString& tag, bool withTags)
{
    qint32 start = 0;
    return f_GetElementByTag(text, tag, withTags, start);
}

QString f_GetLastElementContent(const QString& text, const QString& tag)
{
    const qint32 a = inStrRevWithin(text, text.size(), u'<' + tag + u'>');
    const qint32 b = inStrRevWithin(text, text.size(), u'<' + tag + u' ');
    const qint32 opening = qMax(a, b);
    if (opening == 0)
        return QString();
    const qint32 g = inStr(opening, text, QStringLiteral(">"));
    if (g == 0)
        return QString();
    const qint32 c = inStr(g + 1, text, QLatin1String("</") + tag + u'>', Qt::CaseInsensitive);
    if (c == 0)
        return text.mid(g);
    return between(text, g + 1, c);
}


QString f_GetJVar(const QString& page, const QString& name)
{
    const Qt::CaseSensitivity ci = Qt::CaseInsensitive;
    const QString needle = u' ' + name;
    const QString wanted = QLatin1String("var") + name + u'=';

    // Every hit is judged by its statement, with blanks removed. Hits move forward, and so
    // do their "var" and ";"; the page without blanks is made once, and whether a statement
    // holds "var" name "=" is answered from the occurrences in it, so a page with many hits
    // costs no more than one pass.
    QString packed;
    packed.reserve(page.size());
    std::vector<qsizetype> packedAt(size_t(page.size()) + 1, 0);
    for (qsizetype i = 0; i < page.size(); ++i) {
        packedAt[size_t(i)] = packed.size();
        if (page.at(i) != u' ')
            packed.append(page.at(i));
    }
    packedAt[size_t(page.size())] = packed.size();

    GrowingLastFinder lastVar(page, QStringLiteral("var"), ci);
    lastVar.setWidth(3);
    ForwardFinder semicolon(page, QStringLiteral(";"), Qt::CaseSensitive);
    ForwardFinder packedWanted(packed, wanted, ci);
    ForwardFinder hits(page, needle, ci);

    qsizetype hit = hits.from(0);
    while (hit >= 0) {
        // Wholly within the text up to and including the hit's blank.
        const qsizetype v = lastVar.within(hit + 1);
        const qsizetype e = v < 0 ? -1 : semicolon.from(v);
        if (v >= 0 && e >= 0) {
            const qsizetype w = packedWanted.from(packedAt[size_t(v)]);
            if (w >= 0 && w + wanted.size() <= packedAt[size_t(e) + 1]) {
                const QString statement = page.mid(v, e - v + 1);
                const qsizetype a = statement.indexOf(u'=');
                const qsizetype b = statement.indexOf(u';', a + 1);
                QString value = f_TrimBlanks(b < 0 ? statement.mid(a + 1) : statement.mid(a + 1, b - a - 1));
                // A lone quote is no pair; only a pair of quotes encloses the value.
                if (value.size() >= 2
                    && ((value.startsWith(u'"') && value.endsWith(u'"'))
                        || (value.startsWith(u'\'') && value.endsWith(u'\''))))
                    value = value.mid(1, value.size() - 2);
                return value;
            }
        }
        hit = hits.from(hit + 1);
    }
    return QString();
}

QString f_GetMetaTag(const QString& page, const QString& name)
{
    const Qt::CaseSensitivity ci = Qt::CaseInsensitive;
    const QString quoted = u'"' + name + u'"';
    // Hits on one line share that line and its verdict; the line ends are found moving
    // forward only, so the page is read about once however many hits it has.
    GrowingLastFinder lineBefore(page, kCRLF, Qt::CaseSensitive);
    lineBefore.setWidth(2);
    ForwardFinder lineAfter(page, kCRLF, Qt::CaseSensitive);
    ForwardFinder hits(page, quoted, ci);
    qsizetype judgedBefore = -1, judgedAfter = -1;

    qsizetype hit = hits.from(0);
    while (hit >= 0) {
        // Wholly within the text before the hit.
        const qsizetype before = lineBefore.within(hit);
        if (before >= 0) {
            const qsizetype after = lineAfter.from(hit + 1);
            if (before != judgedBefore || after != judgedAfter) {
                judgedBefore = before;
                judgedAfter = after;
                const QString line = after < 0 ? page.mid(before + 2) : page.mid(before + 2, after - before - 2);
                const QString packed = withoutBlanks(line);
                if (line.contains(QLatin1String("<meta "), ci)
                    && (packed.contains(QLatin1String("name=") + quoted, ci)
                        || packed.contains(QLatin1String("http-equiv=") + quoted, ci))) {
                    const qint32 k = inStr(1, line, QStringLiteral("content"), ci);
                    const qint32 a = k == 0 ? 0 : inStr(k, line, QStringLiteral("="));
                    const qint32 q1 = a == 0 ? 0 : inStr(a, line, QStringLiteral("\""));
                    if (q1 != 0) {
                        const qint32 q2 = inStr(q1 + 1, line, QStringLiteral("\""));
                        return q2 == 0 ? line.mid(q1) : between(line, q1 + 1, q2);
                    }
                }
            }
        }
        hit = hits.from(hit + 1);
    }
    return QString();
}

QString f_GetURLParameter(const QString& text, const QString& name)
{
    const Qt::CaseSensitivity ci = Qt::CaseInsensitive;
    qint32 a = inStr(1, text, u'&' + name + u'=', ci);
    if (a == 0)
        a = inStr(1, text, u'?' + name + u'=', ci);
    if (a == 0)
        return QString();
    const qint32 valueStart = a + qint32(name.size()) + 2;
    const qint32 next = inStr(a + 1, text, QStringLiteral("&"));
    if (next == 0)
        return text.mid(valueStart - 1);
    return between(text, valueStart, next);
}

QString XTrim(const QString& text, const QString& trimText)
{
    if (trimText.isEmpty())
        return QString();
    auto trimmed = [&trimText](QChar c) {
        return c == u' ' || c == u'\t' || c == kCR || c == kLF || trimText.contains(c);
    };
    qsizetype s = 0;
    qsizetype e = text.size();
    while (s < e && trimmed(text.at(s)))
        ++s;
    while (e > s && trimmed(text.at(e - 1)))
        --e;
    return text.mid(s, e - s);
}

bool f_IsLike(const QString& text, const QString& pattern)
{
    std::vector<LikeToken> tokens;
    if (!parseLike(pattern, tokens))
        return false;
    return likeMatch(text, tokens);
}

namespace {
// What both wildcard searches start with: the text and pattern in the comparison's case, the
// pattern open at its end (and, searching from the right, at its start), parsed.
bool prepareLikeSearch(const QString& text, const QString& pattern, qint32 compareMode, bool openStart,
                       QString& t, std::vector<LikeToken>& tokens)
{
    t = compareMode == 1 ? text.toLower() : text;
    QString p = compareMode == 1 ? pattern.toLower() : pattern;
    if (openStart && !p.startsWith(u'*'))
        p.prepend(u'*');
    if (!p.endsWith(u'*'))
        p.append(u'*');
    return parseLike(p, tokens);
}
} // namespace

qint32 f_InStrLikeRev(const QString& text, const QString& pattern, qint32 compareMode)
{
    if (pattern.isEmpty())
        return 0;
    QString t;
    std::vector<LikeToken> tokens;
    if (!prepareLikeSearch(text, pattern, compareMode, true, t, tokens))
        return 0;

    // A suffix that holds a match makes every longer suffix hold one; the longest-starting
    // such suffix begins where the rightmost placement of the pieces begins.
    const LikePieces cut = cutAtRuns(tokens);
    if (cut.rest.empty())
        return qint32(t.size());
    const qsizetype fit = latestFit(t, cut.rest);
    return fit < 0 ? 0 : qint32(fit + 1);
}

qint32 f_InStrLike(qint32 start, const QString& text, const QString& pattern, qint32 compareMode)
{
    if (pattern.isEmpty())
        return 0;
    if (start < 1)
        start = 1;
    QString t;
    std::vector<LikeToken> tokens;
    if (!prepareLikeSearch(text, pattern, compareMode, false, t, tokens))
        return 0;

    // The first position whose suffix matches: the head matches there and the other pieces
    // still fit behind it. Testing each position once against the head keeps this linear
    // in the text.
    const LikePieces cut = cutAtRuns(tokens);
    const qsizetype fit = latestFit(t, cut.rest);
    if (fit < 0)
        return 0;
    const qsizetype width = qsizetype(cut.head.size());
    for (qsizetype at = start - 1; at < t.size() && at + width <= fit; ++at)
        if (pieceAt(t, at, cut.head))
            return qint32(at + 1);
    return 0;
}

bool f_ContainsAny(const QString& text, const QString& list)
{
    if (list.isEmpty())
        return false;
    const QStringList parts = list.split(u'|');
    for (const QString& part : parts)
        if (text.contains(part, Qt::CaseInsensitive))
            return true;
    return false;
}

bool f_ContainsAll(const QString& text, const QString& list)
{
    if (list.isEmpty())
        return true;
    const QStringList parts = list.split(u'|');
    for (const QString& part : parts)
        if (!text.contains(part, Qt::CaseInsensitive))
            return false;
    return true;
}

qint32 f_FindWordPos(const QString& text, const QString& word)
{
    if (word.isEmpty())
        return 0;
    const QString t = text.toLower();
    const QString w = word.toLower();
    qint32 pos = inStr(1, t, w);
    while (pos != 0) {
        const qsizetype before = pos - 2;
        const qsizetype after = pos - 1 + w.size();
        const bool freeBefore = before < 0 || !isAsciiWordChar(t.at(before));
        const bool freeAfter = after >= t.size() || !isAsciiWordChar(t.at(after));
        if (freeBefore && freeAfter)
            return pos;
        pos = inStr(pos + 1, t, w);
    }
    return 0;
}

qint32 f_FirstVisibleCharPos(const QString& text)
{
    if (text.isEmpty())
        return 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i).unicode() > 32)
            return qint32(i + 1);
    return qint32(text.size() + 1);
}

QString f_ReplaceEntitiesByText(const QString& text)
{
    // Every step below starts at an "&"; most titles have none.
    if (!text.contains(u'&'))
        return text;
    const QLatin1String refStart("&#");
    QString s = canonicalNumericReferences(text);

    // The codes 32-255 one after another, as long as any reference is left; a reference
    // formed by an earlier replacement is decoded when its code comes later.
    for (int n = 32; n <= 255 && s.contains(refStart); ++n)
        s.replace(refStart + QString::number(n) + u';', QString(cp1252::toChar(uchar(n))));

    if (s.contains(u'&')) {
        for (const NamedEntity& e : kEntitiesIgnoringCase)
            s.replace(QString::fromUtf16(e.name), QString::fromUtf16(e.replacement), Qt::CaseInsensitive);
        for (const NamedEntity& e : kEntitiesExact)
            s.replace(QString::fromUtf16(e.name), QString::fromUtf16(e.replacement), Qt::CaseSensitive);
    }

    // "&amp;" may have uncovered references in other spellings.
    s = canonicalNumericReferences(s);
    // A reference of three or four characters that is still left has no character in the
    // code page: it becomes "?".
    qsizetype i = s.indexOf(refStart);
    while (i >= 0) {
        const qsizetype semi = s.indexOf(u';', i + 2);
        const qsizetype len = semi < 0 ? -1 : semi - i + 1;
        if (len == 6 || len == 7)
            s.replace(i, len, u'?');
        i = s.indexOf(refStart, i + 1);
    }
    return s;
}
