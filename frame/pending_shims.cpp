// temporary: replaced by the real helper at merge.
#include "frame/pending_shims.h"

#include "common/cp1252.h"
#include "frame/globals.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <functional>

namespace {
Qt::CaseSensitivity cs(qint32 mode)
{
    // Only mode 1 compares without case; every other value, 0 included, compares exactly.
    return mode == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
}
} // namespace

// ---------------------------------------------------------------- text (temporary)
QString f_Replace(const QString& text, const QString& find, const QString& replacement, qint32 start, qint32 count,
                  qint32 compareMode)
{
    // start is 1-based, and the text before it is kept unchanged. Hits are replaced left to right,
    // up to count of them, and the search resumes after each hit, so inserted text is never
    // searched. Example: ("a-b-c", "-", "+", 1, 1) builds "a+", stops after one hit and appends
    // "b-c", giving "a+b-c".
    if (find.isEmpty())
        return text;
    const qsizetype from = start < 2 ? 0 : start - 1;
    QString out = text.left(from);
    qsizetype pos = from;
    qint32 done = 0;
    while (done < count) {
        const qsizetype hit = text.indexOf(find, pos, cs(compareMode));
        if (hit < 0)
            break;
        out += text.mid(pos, hit - pos) + replacement;
        pos = hit + find.size();
        ++done;
    }
    return out + text.mid(pos);
}

QStringList f_SplitText(const QString& text, const QString& delimiter, qint32 limit, qint32 compareMode)
{
    // A limit of 0 and an empty text both give no parts; an empty delimiter gives the whole text
    // as one part.
    if (text.isEmpty() || limit == 0)
        return {};
    if (delimiter.isEmpty())
        return {text};
    // highest is the most splits, with the rest kept in the last part. For a negative limit it is
    // the most delimiters that fit, so every delimiter splits. Example: "a,b,c" with limit 2 gives
    // highest 1 and the parts "a" and "b,c".
    const qsizetype highest = limit > 0 ? limit - 1 : text.size() / delimiter.size();
    QStringList parts;
    qsizetype pos = 0;
    while (parts.size() < highest) {
        const qsizetype hit = text.indexOf(delimiter, pos, cs(compareMode));
        if (hit < 0)
            break;
        parts << text.mid(pos, hit - pos);
        pos = hit + delimiter.size();
    }
    parts << text.mid(pos);
    return parts;
}

QString f_GetCommaItem(const QString& list, qint32 index)
{
    const QStringList items = f_SplitText(list, QStringLiteral(","), -1, 0);
    // index is 1-based; 0, negative values and indices past the last item give an empty string.
    if (index < 1 || index > items.size())
        return {};
    return items[index - 1];
}

bool f_IsLong(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    // Parsing as a 64-bit value lets numbers just outside the 32-bit range be refused below rather
    // than fail as overflow: "3000000000" parses but gives false.
    t.toLongLong(&ok);
    if (!ok)
        return false;
    const qint64 v = t.toLongLong();
    return v >= -2147483648LL && v <= 2147483647LL;
}

bool f_IsNonNegativeLong(const QString& text)
{
    return f_IsLong(text) && text.trimmed().toLongLong() >= 0;
}

qint32 f_ToLong(const QString& text)
{
    // Text that is not a 32-bit integer gives 0, the same as "0", so only f_IsLong tells the two
    // apart.
    return f_IsLong(text) ? qint32(text.trimmed().toLongLong()) : 0;
}

bool f_ParseBoolean(const QString& text, bool defaultValue)
{
    const QString t = text.toLower().trimmed();
    // German and English words are both accepted, and "-1" counts as true; anything else, an empty
    // string included, gives defaultValue.
    if (t == u"wahr" || t == u"true" || t == u"ja" || t == u"yes" || t == u"-1")
        return true;
    if (t == u"falsch" || t == u"false" || t == u"nein" || t == u"no" || t == u"0")
        return false;
    return defaultValue;
}

bool f_StrEqual(const QString& a, const QString& b, bool ignoreCase)
{
    if (a.size() != b.size())
        return false;
    return a.compare(b, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

QString f_StripHTMLTags(const QString& text)
{
    QString t = text;
    for (;;) {
        // Each pass removes the span from the first '<' to the next '>', e.g. "a<b>c<i>d" becomes
        // "acd". A '<' with no '>' after it ends the loop and stays in the text.
        const qsizetype lt = t.indexOf(u'<');
        if (lt < 0)
            break;
        const qsizetype gt = t.indexOf(u'>', lt);
        if (gt < 0)
            break;
        t.remove(lt, gt - lt + 1);
    }
    return t.trimmed();
}

// ---------------------------------------------------------------- eBay time offset (temporary)
double g_PCTimeDiff = 0;

// ---------------------------------------------------------------- files (temporary)
namespace {
QStringList readIniLines(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString all = cp1252::decode(f.readAll());
    // The file is read as CP1252 and CRLF becomes LF. A final line end would leave an empty last
    // element, which is dropped. A file that cannot be opened reads as no lines.
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = all.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool isSection(const QString& line, QString* name)
{
    // A section line starts with '[' after trimming and contains ']'; its name is the trimmed text
    // up to the first ']'.
    const QString t = line.trimmed();
    if (!t.startsWith(u'[') || !t.contains(u']'))
        return false;
    *name = t.mid(1, t.indexOf(u']') - 1).trimmed();
    return true;
}

bool isKey(const QString& line, const QString& key, QString* value)
{
    const qsizetype eq = line.indexOf(u'=');
    // The key is the trimmed text before the first '=', compared without case; value may be null
    // when only the match matters.
    if (eq < 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
        return false;
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}
} // namespace

QString f_ReadINIValue(const QString& file, const QString& section, const QString& key)
{
    bool inSection = false;
    for (const QString& line : readIniLines(file)) {
        QString name;
        if (isSection(line, &name)) {
            // Each header resets the flag, so a section named twice is searched in both places.
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString value;
        if (inSection && isKey(line, key, &value))
            return value.left(8191);
    }
    return {};
}

bool f_WriteINIValue(const QString& section, const QString& key, const QString& value, const QString& file)
{
    QStringList lines = readIniLines(file);
    // sectionAt is the first header matching section; endOfSection is the next header after it, or
    // the end of the list.
    qsizetype sectionAt = -1, endOfSection = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSection(lines[i], &name)) {
            if (sectionAt >= 0) {
                endOfSection = i;
                break;
            }
            if (name.compare(section, Qt::CaseInsensitive) == 0)
                sectionAt = i;
        }
    }
    const QString newLine = key + u'=' + value;
    if (sectionAt < 0) {
        // A null value means delete. With no section there is nothing to delete, so nothing is
        // written and the call returns true. An empty but non-null value still writes "key=".
        if (value.isNull())
            return true;
        lines << u'[' + section + u']' << newLine;
    } else {
        qsizetype keyAt = -1;
        for (qsizetype i = sectionAt + 1; i < endOfSection; ++i)
            if (isKey(lines[i], key, nullptr)) {
                keyAt = i;
                break;
            }
        if (keyAt >= 0) {
            if (value.isNull())
                lines.removeAt(keyAt);
            else
                lines[keyAt] = newLine;
        } else if (!value.isNull()) {
            qsizetype at = endOfSection;
            // A new key goes after the section's last non-blank line, so blank lines before the
            // next section stay below it.
            while (at > sectionAt + 1 && lines[at - 1].trimmed().isEmpty())
                --at;
            lines.insert(at, newLine);
        }
    }
    // The whole file is rewritten with CRLF line ends and a final CRLF.
    return f_WriteFile(file, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QString f_ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return cp1252::decode(f.readAll());
}

bool f_WriteFile(const QString& path, const QString& text)
{
    if (path.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves the old file in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(cp1252::encode(text));
    return f.commit();
}

bool f_FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

void s_KillFile(const QString& path)
{
    // Blank paths and paths containing wildcard characters are ignored; a failing remove is not
    // reported.
    if (path.trimmed().isEmpty() || path.contains(u'*') || path.contains(u'?'))
        return;
    QFile::remove(path);
}

// ---------------------------------------------------------------- CRC-32 (temporary)
qint32 f_CRC32String(const QString& text)
{
    // The lookup table is built on the first call and kept in statics. The register starts with
    // all bits set. Each CP1252 byte is folded in through the table, low byte first, and the
    // register is inverted at the end. The result is returned as a signed qint32, so it can be
    // negative.
    static quint32 table[256];
    static bool built = false;
    if (!built) {
        for (quint32 n = 0; n < 256; ++n) {
            quint32 v = n;
            for (int k = 0; k < 8; ++k)
                v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
            table[n] = v;
        }
        built = true;
    }
    quint32 reg = 0xFFFFFFFFu;
    for (char c : cp1252::encode(text))
        reg = table[(reg ^ quint8(c)) & 0xFF] ^ (reg >> 8);
    return qint32(~reg);
}

// ---------------------------------------------------------------- cipher (temporary)
QString f_Encrypt(const QString& text, const QString& key)
{
    const QByteArray t = cp1252::encode(text), k = cp1252::encode(key);
    QString out;
    for (qsizetype i = 0; i < t.size(); ++i) {
        // Each byte is added to the key byte at the same position, with the key repeating, and a
        // sum above 255 has 255 taken off. Each result becomes two upper-case hex digits. Example:
        // 'A' (65) with key byte 200 gives 265 - 255 = 10, written "0A".
        int s = quint8(t[i]) + quint8(k[i % k.size()]);
        if (s > 255)
            s -= 255;
        out += QStringLiteral("%1").arg(s, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString f_Decrypt(const QString& cipherText, const QString& key)
{
    const QByteArray k = cp1252::encode(key);
    QByteArray out;
    // Input is read in pairs of hex digits, and n picks the key byte. A non-hex character ends its
    // pair with the digits read so far. Example: "0A" is 10, and 10 - 200 + 255 = 65 gives 'A'
    // back.
    for (qsizetype i = 0, n = 0; i < cipherText.size(); i += 2, ++n) {
        const QString chunk = cipherText.mid(i, 2);
        int v = 0;
        for (QChar ch : chunk) {
            const char16_t u = ch.unicode();
            int d = -1;
            if (u >= u'0' && u <= u'9')
                d = u - u'0';
            else if (u >= u'a' && u <= u'f')
                d = u - u'a' + 10;
            else if (u >= u'A' && u <= u'F')
                d = u - u'A' + 10;
            if (d < 0)
                break;
            v = v * 16 + d;
        }
        int d = v - quint8(k[n % k.size()]);
        if (d < 0)
            d += 255;
        out.append(char(d));
    }
    return cp1252::decode(out);
}

// ---------------------------------------------------------------- recipe text helpers (temporary)
QString f_GetElementByTag(const QString& text, const QString& tag, bool withTags, qint32& startPos)
{
    startPos = 0;
    const auto ci = Qt::CaseInsensitive;
    const QString open = u'<' + tag + u'>', openSp = u'<' + tag + u' ', close = QStringLiteral("</") + tag + u'>';
    // The opening is "<tag>" or "<tag" followed by a space. If no "<tag " occurs anywhere, "<tag"
    // followed by CR or LF is used instead. Case is ignored throughout.
    QString alt = openSp;
    if (text.indexOf(alt, 0, ci) < 0)
        alt = text.indexOf(u'<' + tag + u'\r', 0, ci) >= 0 ? u'<' + tag + u'\r' : u'<' + tag + u'\n';
    auto earliest = [&](const QString& a, const QString& b, qsizetype from) {
        const qsizetype x = text.indexOf(a, from, ci), y = text.indexOf(b, from, ci);
        return x < 0 ? y : (y < 0 ? x : qMin(x, y));
    };
    const qsizetype opening = earliest(open, alt, 0);
    if (opening < 0)
        return {};
    // depth counts openings ("<tag>" or "<tag ") found before the current closing tag; each one
    // passes that closing over. Example: in "<b><b>x</b></b>" the inner opening at 3 precedes the
    // closing at 7, so the closing at 11 ends the element. A missing closing tag gives an empty
    // string.
    int depth = 0;
    qsizetype p = opening, c = -1;
    for (;;) {
        c = text.indexOf(close, p, ci);
        if (c < 0)
            return {};
        const qsizetype n = earliest(open, openSp, p + 1);
        if (n >= 0 && n < c) {
            ++depth;
            p = n + 1;
            continue;
        }
        if (--depth >= 0) {
            p = c + 1;
            continue;
        }
        break;
    }
    if (withTags) {
        // startPos is 1-based. With tags it points at '<'; without tags it points at the first
        // content character. Example: "<b>x</b>" gives "x" and startPos 4. It stays 0 when nothing
        // is found.
        startPos = qint32(opening + 1);
        return text.mid(opening, c + close.size() - opening);
    }
    const qsizetype g = text.indexOf(u'>', opening);
    startPos = qint32(g + 2);
    return text.mid(g + 1, c - g - 1);
}

QString f_GetLastElementContent(const QString& text, const QString& tag)
{
    const qsizetype a = text.lastIndexOf(u'<' + tag + u'>'), b = text.lastIndexOf(u'<' + tag + u' ');
    // The later of the last "<tag>" and the last "<tag " wins, and these searches heed case.
    // Without a closing tag, the content runs to the end of the text.
    const qsizetype opening = qMax(a, b);
    if (opening < 0)
        return {};
    const qsizetype g = text.indexOf(u'>', opening);
    const qsizetype c = text.indexOf(QStringLiteral("</") + tag + u'>', g, Qt::CaseInsensitive);
    return c < 0 ? text.mid(g + 1) : text.mid(g + 1, c - g - 1);
}

QString f_GetJVar(const QString& page, const QString& name)
{
    const auto ci = Qt::CaseInsensitive;
    // Each occurrence of a space followed by name is tried. The statement runs from the nearest
    // "var" before it to the next ';'. It counts only if, with spaces removed, it holds "var" +
    // name + "=". Example: var price = "12"; gives 12, with the quotes removed.
    qsizetype hit = page.indexOf(u' ' + name, 0, ci);
    while (hit >= 0) {
        const qsizetype v = page.left(hit + 1 + name.size()).lastIndexOf(QStringLiteral("var"), -1, ci);
        const qsizetype e = v < 0 ? -1 : page.indexOf(u';', v);
        if (e >= 0) {
            const QString stmt = page.mid(v, e - v + 1);
            QString packed = stmt;
            packed.remove(u' ');
            if (packed.contains(QStringLiteral("var") + name + u'=', ci)) {
                const qsizetype a = stmt.indexOf(u'='), b = stmt.indexOf(u';', a + 1);
                QString value = stmt.mid(a + 1, b - a - 1).trimmed();
                if (value.size() >= 2 && ((value.startsWith(u'"') && value.endsWith(u'"')) ||
                                          (value.startsWith(u'\'') && value.endsWith(u'\''))))
                    value = value.mid(1, value.size() - 2);
                return value;
            }
        }
        hit = page.indexOf(u' ' + name, hit + 1, ci);
    }
    return {};
}

QString f_GetMetaTag(const QString& page, const QString& name)
{
    const auto ci = Qt::CaseInsensitive;
    const QString quoted = u'"' + name + u'"';
    for (qsizetype hit = page.indexOf(quoted, 0, ci); hit >= 0; hit = page.indexOf(quoted, hit + 1, ci)) {
        // Only occurrences with a CRLF before them count. Their whole line must hold "<meta " and
        // name= or http-equiv= followed by the quoted name, spaces ignored.
        const qsizetype before = page.left(hit).lastIndexOf(QStringLiteral("\r\n"));
        if (before < 0)
            continue;
        qsizetype after = page.indexOf(QStringLiteral("\r\n"), hit);
        if (after < 0)
            after = page.size();
        const QString line = page.mid(before + 2, after - before - 2);
        QString packed = line;
        packed.remove(u' ');
        if (!line.contains(QStringLiteral("<meta "), ci) ||
            !(packed.contains(QStringLiteral("name=") + quoted, ci) ||
              packed.contains(QStringLiteral("http-equiv=") + quoted, ci)))
            continue;
        // The value lies between the first double quote after "content" and its '=', and the next
        // double quote or the line end.
        const qsizetype k = line.indexOf(QStringLiteral("content"), 0, ci);
        const qsizetype a = k < 0 ? -1 : line.indexOf(u'=', k);
        const qsizetype q1 = a < 0 ? -1 : line.indexOf(u'"', a);
        if (q1 < 0)
            continue;
        qsizetype q2 = line.indexOf(u'"', q1 + 1);
        if (q2 < 0)
            q2 = line.size();
        return line.mid(q1 + 1, q2 - q1 - 1);
    }
    return {};
}

QString f_GetURLParameter(const QString& text, const QString& name)
{
    // "&name=" is tried before "?name=". Example: "?a=1&b=2" with name b finds index 4, starts at
    // 7 and gives "2".
    qsizetype a = text.indexOf(u'&' + name + u'=', 0, Qt::CaseInsensitive);
    if (a < 0)
        a = text.indexOf(u'?' + name + u'=', 0, Qt::CaseInsensitive);
    if (a < 0)
        return {};
    const qsizetype from = a + name.size() + 2;
    const qsizetype end = text.indexOf(u'&', a + 1);
    return end < 0 ? text.mid(from) : text.mid(from, end - from);
}

QString XTrim(const QString& text, const QString& trimText)
{
    // An empty trimText gives an empty string, not the text. Otherwise spaces, tabs, CR, LF and
    // any character of trimText are stripped from both ends.
    if (trimText.isEmpty())
        return {};
    auto trims = [&](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || trimText.contains(c); };
    qsizetype s = 0, e = text.size();
    while (s < e && trims(text[s]))
        ++s;
    while (e > s && trims(text[e - 1]))
        --e;
    return text.mid(s, e - s);
}

namespace {
// The wildcard language: * any run, ? one character, # one digit, [list] and [!list].
bool likeMatch(const QString& t, qsizetype ti, const QString& p, qsizetype pi)
{
    while (pi < p.size()) {
        const QChar pc = p[pi];
        if (pc == u'*') {
            // '*' tries every remaining text position, the end included, against the rest of the
            // pattern, so it can match an empty run.
            for (qsizetype k = ti; k <= t.size(); ++k)
                if (likeMatch(t, k, p, pi + 1))
                    return true;
            return false;
        }
        if (ti >= t.size())
            return false;
        const QChar tc = t[ti];
        if (pc == u'?') {
        } else if (pc == u'#') {
            if (tc < u'0' || tc > u'9')
                return false;
        } else if (pc == u'[') {
            const qsizetype close = p.indexOf(u']', pi + 1);
            if (close < 0)
                return false;
            QString list = p.mid(pi + 1, close - pi - 1);
            const bool negate = list.startsWith(u'!');
            if (negate)
                list.remove(0, 1);
            bool in = false;
            for (qsizetype i = 0; i < list.size(); ++i) {
                // Inside brackets, "x-y" is a range and anything else a single character; the text
                // character matches when its membership differs from the '!' flag.
                if (i + 2 < list.size() && list[i + 1] == u'-') {
                    in = in || (tc >= list[i] && tc <= list[i + 2]);
                    i += 2;
                } else {
                    in = in || tc == list[i];
                }
            }
            if (in == negate)
                return false;
            // pi stops at ']' and the ++pi below steps past it, so the whole list consumes one
            // text character.
            pi = close;
        } else if (pc != tc) {
            return false;
        }
        ++ti;
        ++pi;
    }
    return ti == t.size();
}
} // namespace

qint32 f_InStrLike(qint32 start, const QString& text, const QString& pattern, qint32 compareMode)
{
    if (pattern.isEmpty())
        return 0;
    // Mode 1 lowers both sides. A trailing '*' is added, so a match only has to start at a
    // position. The result is the 1-based start of the first match at or after start (values below
    // 1 count as 1), or 0. Example: "#" in "ab12" gives 3.
    const QString t = compareMode == 1 ? text.toLower() : text;
    QString p = compareMode == 1 ? pattern.toLower() : pattern;
    if (!p.endsWith(u'*'))
        p += u'*';
    for (qint32 pos = qMax(start, 1); pos <= t.size(); ++pos)
        if (likeMatch(t, pos - 1, p, 0))
            return pos;
    return 0;
}

bool f_ContainsAny(const QString& text, const QString& list)
{
    if (list.isEmpty())
        return false;
    // Parts are separated by '|' and matched without case; an empty part, as in "a||b", matches
    // any text.
    for (const QString& part : list.split(u'|'))
        if (text.contains(part, Qt::CaseInsensitive))
            return true;
    return false;
}

bool f_ContainsAll(const QString& text, const QString& list)
{
    if (list.isEmpty())
        return true;
    // An empty list is met by any text; otherwise every part must occur.
    for (const QString& part : list.split(u'|'))
        if (!text.contains(part, Qt::CaseInsensitive))
            return false;
    return true;
}

qint32 f_FindWordPos(const QString& text, const QString& word)
{
    const QString t = text.toLower(), w = word.toLower();
    // A hit counts only when neither neighbour is an ASCII letter or digit. Example: "cab" in
    // "Cable, cab" is skipped at index 0 because 'l' follows it; the hit at 7 gives 8.
    auto wordChar = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); };
    if (w.isEmpty())
        return 0;
    for (qsizetype hit = t.indexOf(w); hit >= 0; hit = t.indexOf(w, hit + 1)) {
        const qsizetype end = hit + w.size();
        if ((hit == 0 || !wordChar(t[hit - 1])) && (end >= t.size() || !wordChar(t[end])))
            return qint32(hit + 1);
    }
    return 0;
}

qint32 f_FirstVisibleCharPos(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // Codes of 32 or less count as blank; a text of blanks only gives its length + 1.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].unicode() > 32)
            return qint32(i + 1);
    return qint32(text.size() + 1);
}

// ---------------------------------------------------------------- lookup tables (temporary)
bool ShimSiteIDPool::Add(qint32 id, qint32 currencyId, const QString& siteCode, const QString& name,
                         const QString& isoCode, const QString& url, bool supportedByMarketData,
                         const QString& globalId)
{
    // A duplicate ID is refused. Adding a "DE" site records its ID in germany, and a later "DE"
    // site replaces it.
    for (const auto& it : items)
        if (it.ID == id)
            return false;
    items.append({id, currencyId, siteCode, name, isoCode, url, globalId, supportedByMarketData});
    if (isoCode == u"DE")
        germany = id;
    return true;
}
const ShimSiteIDitem* ShimSiteIDPool::GetItemByIndex(qint32 index) const
{
    // Indices are 1-based in order of adding; out of range gives null.
    return index >= 1 && index <= items.size() ? &items[index - 1] : nullptr;
}
qint32 ShimSiteIDPool::GetIDByCode(const QString& siteCode) const
{
    for (const auto& it : items)
        if (it.SiteCode.compare(siteCode, Qt::CaseInsensitive) == 0)
            return it.ID;
    return -1;
}
bool ShimCountryPool::Add(qint32 id, const QString& name, const QString& isoCode, const QString& groupCode)
{
    for (const auto& it : items)
        if (it.ID == id)
            return false;
    items.append({id, name, isoCode, groupCode});
    // The "DE" and "WORLDWIDE" entries set de and worldwide.
    if (isoCode == u"DE")
        de = id;
    else if (isoCode == u"WORLDWIDE")
        worldwide = id;
    return true;
}
const ShimCountryItem* ShimCountryPool::GetItemByIndex(qint32 index) const
{
    return index >= 1 && index <= items.size() ? &items[index - 1] : nullptr;
}
bool ShimCurrencyPool::Add(qint32 id, const QString& name, const QString& textCode, const QString& ebayCode,
                           const QString& htmlCode, const QString& isoCode, double exchangeRate,
                           qint32 defaultSiteId)
{
    for (const auto& it : items)
        if (it.ID == id)
            return false;
    items.append({id, defaultSiteId, name, textCode, htmlCode, ebayCode, isoCode, exchangeRate});
    if (isoCode == u"EUR")
        euro = id;
    return true;
}
const ShimCurrencyItem* ShimCurrencyPool::GetItemByIndex(qint32 index) const
{
    return index >= 1 && index <= items.size() ? &items[index - 1] : nullptr;
}
ShimSiteIDPool& SiteIDPool()
{
    // Each pool is a function-local static, created on first use and shared by every caller.
    static ShimSiteIDPool pool;
    return pool;
}
ShimCountryPool& CountryPool()
{
    static ShimCountryPool pool;
    return pool;
}
ShimCurrencyPool& CurrencyPool()
{
    static ShimCurrencyPool pool;
    return pool;
}

// ---------------------------------------------------------------- search-mask store (temporary)
namespace {
QString escapeValue(QString v)
{
    // CR, LF and '|' become the escape character plus two hex digits, so a value cannot split a
    // record line or a field.
    return v.replace(u'\r', QStringLiteral("\x1b" "0D")).replace(u'\n', QStringLiteral("\x1b" "0A")).replace(u'|', QStringLiteral("\x1b" "7C"));
}
QString unescapeValue(QString v)
{
    return v.replace(QStringLiteral("\x1b" "0D"), QStringLiteral("\r"))
        .replace(QStringLiteral("\x1b" "0A"), QStringLiteral("\n"))
        .replace(QStringLiteral("\x1b" "7C"), QStringLiteral("|"));
}
} // namespace

qint32 ShimSearchmask::indexOf(const QString& key) const
{
    for (qsizetype i = 0; i < records.size(); ++i)
        if (records[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return qint32(i);
    return -1;
}
void ShimSearchmask::ReadText(const QString& text)
{
    // An empty text leaves the records unchanged; any other text replaces all of them.
    if (text.isEmpty())
        return;
    records.clear();
    int keyless = 0;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        if (line.isEmpty())
            continue;
        building.clear();
        QString key;
        // Chunks without '=' are skipped, such as the empty one before WriteText's leading '|'.
        // Each value starts after the first '=', and a repeated field name keeps its first value.
        for (const QString& chunk : line.split(u'|')) {
            const qsizetype eq = chunk.indexOf(u'=');
            if (eq < 0)
                continue;
            const QString name = chunk.left(eq), value = unescapeValue(chunk.mid(eq + 1));
            if (AddField(name, value) && name.toLower() == u"key")
                key = value;
        }
        // A line without a "key" field gets "k0", "k1" and so on; an existing key makes AddItem
        // refuse the record.
        if (key.isEmpty())
            key = QStringLiteral("k%1").arg(keyless++);
        AddItem(key);
    }
}
QString ShimSearchmask::WriteText() const
{
    QString out;
    for (const Record& r : records) {
        for (const auto& f : r.fields)
            out += u'|' + f.first + u'=' + escapeValue(f.second);
        out += QStringLiteral("|\r\n");
    }
    return out;
}
void ShimSearchmask::DelItem(const QString& key)
{
    const qint32 i = indexOf(key);
    if (i >= 0)
        records.removeAt(i);
}
bool ShimSearchmask::AddField(const QString& name, const QString& value)
{
    // building is the pending record: AddField adds to it, refusing a name already there (case
    // ignored), and AddItem stores it.
    for (const auto& f : building)
        if (f.first.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    building.append({name, value});
    return true;
}
bool ShimSearchmask::AddItem(const QString& key)
{
    // On a duplicate key the pending fields stay in building until ReadText's next line clears
    // them.
    if (indexOf(key) >= 0)
        return false;
    records.append({key, building});
    building.clear();
    return true;
}
bool ShimSearchmask::KeyExists(const QString& key) const
{
    return indexOf(key) >= 0;
}
QString ShimSearchmask::ColValueByKey(const QString& key, const QString& field) const
{
    const qint32 i = indexOf(key);
    if (i < 0)
        return {};
    for (const auto& f : records[i].fields)
        if (f.first.compare(field, Qt::CaseInsensitive) == 0)
            return f.second;
    return {};
}
ShimSearchmask& Searchmask()
{
    static ShimSearchmask store;
    return store;
}

// ---------------------------------------------------------------- page fetch (temporary)
QString f_WaitForINETtransfer(const QString& url, QString& errorText)
{
    // The call waits in a local event loop, so other events keep running. The transfer is aborted
    // by Qt after 30000 ms.
    g_UserCancel = false;
    errorText.clear();
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(30000);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    // A page sent with an error status still comes back as text, with errorText left empty.
    if (reply->error() != QNetworkReply::NoError && body.isEmpty())
        errorText = reply->errorString();
    reply->deleteLater();
    return cp1252::decode(body);
}

// ---------------------------------------------------------------- program end (temporary)
void s_EndProgram()
{
    g_Closing = true;
    // std::exit does not return; static objects are destroyed with g_Closing already set.
    std::exit(0);
}
