#include "model/searchsyntax.h"

#include "common/text.h"
#include "core/recipetext.h"

#include <QStringList>

namespace {

// Control character 8 opens and closes the markers that stand in the working text for a taken
// phrase ("\bp1\b") or group ("\bk1\b"); the user's own 8s are blanked before parsing.
constexpr char16_t kMark = 8;
const QChar kMarkChar(kMark);

bool isSign(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('-');
}

QString marker(char kind, qsizetype number)
{
    return kMarkChar + QLatin1Char(kind) + QString::number(number) + kMarkChar;
}

// Length of the marker that starts at pos (up to and including its closing 8, or to the end).
qsizetype markerLength(const QString& text, qsizetype pos)
{
    const qsizetype close = text.indexOf(kMarkChar, pos + 1);
    return close < 0 ? text.size() - pos : close - pos + 1;
}

// The list index (0-based) a marker of the given kind at the start of text names; -1 when the
// text does not start with such a marker or its number names no entry.
qsizetype markerIndex(const QString& text, char kind, qsizetype count)
{
    if (text.size() < 3 || text.at(0) != kMarkChar || text.at(1) != QLatin1Char(kind))
        return -1;
    const qsizetype close = text.indexOf(kMarkChar, 2);
    bool ok = false;
    const qsizetype number = QStringView(text).mid(2, close < 0 ? -1 : close - 2).toLongLong(&ok);
    return ok && number >= 1 && number <= count ? number - 1 : -1;
}

bool isLetterOrDigit(QChar c)
{
    return f_IsAlphaNumericText(QString(c));
}

// A marker in the comma-separated working text gets a piece of its own, so that neither a word
// glued to its front ("foo(bar)") nor one glued behind it takes the marker's characters into
// a word term. A sign directly in front of the marker stays with it.
void appendMarkerPiece(QString& out, QStringView markerText)
{
    const qsizetype pieceStart = out.lastIndexOf(QLatin1Char(',')) + 1;
    QString piece = out.mid(pieceStart);
    piece.remove(QLatin1Char(' '));
    if (piece.isEmpty() || (piece.size() == 1 && isSign(piece.at(0)))) {
        out.truncate(pieceStart);
        out += piece;
    } else {
        while (out.endsWith(QLatin1Char(' ')))
            out.chop(1);
        out += QLatin1Char(',');
    }
    out += markerText;
    out += QLatin1Char(',');
}

// The user's text as the parser works on it: 8s blanked first, lower case, trimmed.
QString workingText(const QString& text)
{
    QString work = text;
    work.replace(kMarkChar, QLatin1Char(' '));
    return f_TrimBlanks(work.toLower());
}

bool opensPhrase(const QString& work, qsizetype pos)
{
    if (pos == 0)
        return true;
    const QChar before = work.at(pos - 1);
    return before == QLatin1Char(' ') || isSign(before) || before == QLatin1Char('(');
}

void takePhrases(QString& work, QStringList& phrases)
{
    for (;;) {
        const qsizetype open = work.indexOf(QLatin1Char('"'));
        if (open < 0 || open == work.size() - 1)
            return;
        if (!opensPhrase(work, open)) {
            work.remove(open, 1);
            continue;
        }
        const qsizetype close = work.indexOf(QLatin1Char('"'), open + 1);
        const qsizetype end = close < 0 ? work.size() : close + 1; // behind the span
        const QString content = f_TrimBlanks(work.mid(open + 1, (close < 0 ? work.size() : close) - open - 1));
        if (content.isEmpty()) {
            work.remove(open, end - open);
        } else {
            phrases.append(content);
            work.replace(open, end - open, marker('p', phrases.size()));
        }
    }
}

void takeGroups(QString& work, QStringList& groups)
{
    for (;;) {
        const qsizetype open = work.indexOf(QLatin1Char('('));
        if (open < 0 || open == work.size() - 1)
            return;
        const qsizetype close = work.indexOf(QLatin1Char(')'), open + 1);
        const qsizetype end = close < 0 ? work.size() : close + 1;
        const QString content = work.mid(open + 1, (close < 0 ? work.size() : close) - open - 1);
        if (content.isEmpty()) {
            work.remove(open, end - open);
        } else {
            groups.append(content);
            work.replace(open, end - open, marker('k', groups.size()));
        }
    }
}

QString phraseText(const QStringList& phrases, qsizetype index)
{
    return f_NormalizeSearchTerms(phrases.at(index), true, false);
}

// A group entry's term: its items in brackets, joined by commas.
QString groupTerm(const QString& content, const QStringList& phrases)
{
    QStringList items;
    for (const QString& rawPart : f_SplitText(content, QStringLiteral(","))) {
        QString part = f_TrimBlanks(rawPart);
        if (part.isEmpty())
            continue;
        const qsizetype phrase = markerIndex(part, 'p', phrases.size());
        if (phrase >= 0) {
            part = phrases.at(phrase);
        } else {
            // A phrase that does not start its item ("(x "b c", y)") is written out in place,
            // so the marker's characters never reach an item.
            for (qsizetype pos = part.indexOf(kMarkChar); pos >= 0; pos = part.indexOf(kMarkChar, pos)) {
                const qsizetype len = markerLength(part, pos);
                const qsizetype index = markerIndex(part.mid(pos, len), 'p', phrases.size());
                const QString text = index >= 0 ? phrases.at(index) : QString();
                part.replace(pos, len, text);
                pos += text.size();
            }
        }
        const QString item = f_NormalizeSearchTerms(part, true, false);
        // An item of nothing but separators ("(!, a)") would leave an empty place between
        // commas that every reader of the list must then step over.
        if (!item.isEmpty())
            items.append(item);
    }
    return QLatin1Char('(') + items.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace

QString f_NormalizeSearchTerms(const QString& text, bool dropSigns, bool commaSeparators)
{
    const QChar separator = commaSeparators ? QLatin1Char(',') : QLatin1Char(' ');
    QString out;
    out.reserve(text.size() + 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        if (c == kMarkChar) {
            const qsizetype len = markerLength(text, i);
            if (commaSeparators)
                appendMarkerPiece(out, QStringView(text).mid(i, len));
            else
                out += QStringView(text).mid(i, len);
            i += len;
            continue;
        }
        if (c == QLatin1Char('*') || isLetterOrDigit(c)) {
            out += c;
        } else if (isSign(c)) {
            bool keep = false;
            if (!dropSigns) {
                const QChar before = i > 0 ? text.at(i - 1) : QChar();
                keep = i == 0 || before == QLatin1Char(' ') || before == QLatin1Char(')') || before == kMarkChar;
            }
            out += keep ? c : QLatin1Char(' ');
        } else {
            out += separator;
        }
        ++i;
    }
    out = f_TrimBlanks(out);
    while (out.contains(QLatin1String(",,")))
        out.replace(QLatin1String(",,"), QLatin1String(","));
    if (out.startsWith(QLatin1Char(',')))
        out.remove(0, 1);
    if (out.endsWith(QLatin1Char(',')))
        out.chop(1);
    return out;
}

bool f_DoNewSearchParsing(const QString& text, QString& termList)
{
    termList.clear();
    QString work = workingText(text);
    QStringList phrases;
    QStringList groups;
    takePhrases(work, phrases);
    takeGroups(work, groups);

    for (QString piece : f_SplitText(f_NormalizeSearchTerms(work, false, true), QStringLiteral(","))) {
        QChar sign = QLatin1Char('+');
        if (piece.startsWith(QLatin1Char('-'))) {
            sign = QLatin1Char('-');
            piece.remove(0, 1);
        } else if (piece.startsWith(QLatin1Char('+'))) {
            piece.remove(0, 1);
        }
        if (piece.isEmpty())
            continue;
        QString term;
        if (piece.at(0) == kMarkChar) {
            // The filter gave every marker a piece of its own.
            if (const qsizetype p = markerIndex(piece, 'p', phrases.size()); p >= 0)
                term = QLatin1Char('"') + phraseText(phrases, p) + QLatin1Char('"');
            else if (const qsizetype k = markerIndex(piece, 'k', groups.size()); k >= 0)
                term = groupTerm(groups.at(k), phrases);
            else
                continue;
        } else {
            term = piece;
        }
        termList += QLatin1Char('|') + sign + term;
    }
    return !termList.isEmpty();
}

bool f_HasLeadingWildcard(const QString& text)
{
    // The user's 8s are no markers here either.
    const QString work = workingText(text);
    if (XTrim(work, QStringLiteral("*")).isEmpty())
        return false;
    const QString terms = QLatin1Char(' ') + f_NormalizeSearchTerms(work, true, false) + QLatin1Char(' ');
    return terms.contains(QLatin1String(" *"));
}

QList<SearchTerm> f_ReadTermList(const QString& termList)
{
    QList<SearchTerm> terms;
    for (const QString& piece : f_SplitText(termList, QStringLiteral("|"))) {
        if (piece.size() < 2)
            continue;
        terms.append(SearchTerm{piece.at(0) == QLatin1Char('-'), piece.mid(1)});
    }
    return terms;
}

QString f_TermContent(const SearchTerm& term)
{
    const QString& t = term.term;
    if (term.isGroup())
        return t.mid(1, t.endsWith(QLatin1Char(')')) ? t.size() - 2 : -1);
    if (term.isPhrase())
        return t.mid(1, t.size() >= 2 && t.endsWith(QLatin1Char('"')) ? t.size() - 2 : -1);
    return t;
}
