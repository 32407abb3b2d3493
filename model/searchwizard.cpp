/*
 * Moves search text between the wizard's three fields and back, using the shared term-list parser
 * in both directions. f_SplitTermListForWizard sorts each parsed term into the included text, the
 * excluded text or a group row. f_ComposeSearchText parses each field again and rewrites the signs
 * and separators of its term list into search-text syntax. The two group-row functions add a row
 * only when it is not blank and not already there (ignoring case), newest first.
 */
#include "model/searchwizard.h"

#include "common/text.h"
#include "model/searchsyntax.h"

namespace {

// The parser's return value is dropped: an input with no terms simply yields "", which adds
// nothing to the composed text.
QString termListOf(const QString& text)
{
    QString termList;
    f_DoNewSearchParsing(text, termList);
    return termList;
}

} // namespace

SearchWizardFields f_SplitTermListForWizard(const QString& termList)
{
    SearchWizardFields fields;
    for (const SearchTerm& t : f_ReadTermList(termList)) {
        if (t.isGroup()) {
            // Group items are comma-joined in the list; blanks make them one editable row, so
            // "(a,b)" becomes "a b".
            const QString spellings = f_TermContent(t).replace(QLatin1Char(','), QLatin1Char(' '));
            if (t.excluded) {
                fields.notText += spellings + QLatin1Char(' ');
            } else if (!spellings.isEmpty()) {
                // An empty group "()" would only leave an empty row behind.
                fields.orRows.append(spellings);
                fields.orText = spellings;
            }
        } else if (t.excluded) {
            fields.notText += t.term + QLatin1Char(' ');
        } else {
            fields.andText += t.term + QLatin1Char(' ');
        }
    }
    fields.andText = f_TrimBlanks(fields.andText);
    fields.notText = f_TrimBlanks(fields.notText);
    return fields;
}

bool f_IsNewAlternativeGroup(const QStringList& orRows, const QString& orText)
{
    const QString text = f_TrimBlanks(orText);
    if (text.isEmpty())
        return false;
    for (const QString& row : orRows)
        if (f_StrEqual(row, text, true))
            return false;
    return true;
}

bool s_AddAlternativeGroup(QStringList& orRows, const QString& orText)
{
    if (!f_IsNewAlternativeGroup(orRows, orText))
        return false;
    // Prepended, so the newest group row comes first.
    orRows.prepend(f_TrimBlanks(orText));
    return true;
}

QString f_ComposeSearchText(const QString& andText, const QString& notText, const QStringList& orRows)
{
    // Example: andText "x -y" parses to "|+x|-y"; dropping "+" and turning "|" into blanks gives "
    // x -y", so a typed "-" survives.
    QString included = termListOf(andText);
    s_Replace(included, QStringLiteral("+"), QString());
    s_Replace(included, QStringLiteral("|"), QStringLiteral(" "));

    QString excluded = termListOf(notText);
    // Every entry here counts as excluded: "|+a|+b" becomes " -a -b".
    s_Replace(excluded, QStringLiteral("+"), QStringLiteral("-"));
    s_Replace(excluded, QStringLiteral("|"), QStringLiteral(" "));

    QString result = included + excluded;
    for (const QString& row : orRows) {
        QString group = termListOf(row);
        // A row "a b" gives "|+a|+b", then "|,a|,b", then ",a,b", and once the leading comma is
        // cut "a,b", written as " (a,b)"; a one-word row gives just " a".
        s_Replace(group, QStringLiteral("+"), QStringLiteral(","));
        s_Replace(group, QStringLiteral("|"), QString());
        if (group.startsWith(QLatin1Char(',')))
            group.remove(0, 1);
        if (group.isEmpty())
            continue;
        if (group.contains(QLatin1Char(',')))
            result += QLatin1String(" (") + group + QLatin1Char(')');
        else
            result += QLatin1Char(' ') + group;
    }
    return f_TrimBlanks(result);
}
