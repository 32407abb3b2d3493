/*
 * Builds the typing-error search. splitSearchText parses the search text into the word to vary,
 * the exclusions and the fixed rest. f_MakeTypoVariants derives misspellings of that word through
 * a FuzzyVariantList, which keeps their order and rejects the word itself, repeats and excluded
 * terms. f_MakeFuzzySearchArray then packs the variants into as few queries as the length limit
 * allows, each query repeating the fixed rest. The typo table is parsed once, on first use.
 */
#include "model/fuzzysearch.h"

#include "common/text.h"
#include "model/searchsyntax.h"

#include <QList>

namespace {

// Key "_" replacements; a replacement is one character, or several in brackets. Order
// matters: it is the order of the variants.
const char* const kTypoTable[] = {
    "a_äesqwy(ah)", "b_pvngh", "c_kgxvdf", "d_tsfexc(dt)", "e_äawrd34(eh)",
    "f_vw(ph)dgrcv", "g_kcfhtvb", "h_gjzbn", "i_(ie)yuojkl(ih)189", "j_ghklinm",
    "k_gc(ck)jlim", "l_köjop1", "m_njk", "n_mbhj", "o_(oh)ipl90",
    "p_boü0ßöl", "q_ckw12a", "r_etf45", "s_adyxwe", "t_drzy(dt)56g(th)",
    "u_zi(uh)78j", "v_fgwcb", "w_fvqes23", "x_ycz(chs)(ks)(cks)sd", "y_ixüaszthu",
    "z_tuys(ts)hax", "ä_eöü", "ü_ypöä", "ö_oälp", "ph_fv",
    "chs_x", "mm_(nn)", "nn_(mm)", "ch_(sch)", "ai_(ei)",
    "eu_(äu)", "äu_(eu)",
};

struct TypoEntry {
    QString key;
    QStringList replacements;
};

QList<TypoEntry> parseTypoTable()
{
    QList<TypoEntry> table;
    // An entry "x_ab(cd)" yields key "x" and the replacements "a", "b" and "cd". The key is
    // everything before the first underscore.
    for (const char* raw : kTypoTable) {
        const QString entry = QString::fromUtf8(raw);
        const qsizetype underscore = entry.indexOf(QLatin1Char('_'));
        TypoEntry e{entry.left(underscore), {}};
        for (qsizetype i = underscore + 1; i < entry.size(); ++i) {
            // A bracket group is one replacement; i jumps to the closing bracket, and the loop's
            // ++i steps past it.
            if (entry.at(i) == QLatin1Char('(')) {
                const qsizetype close = entry.indexOf(QLatin1Char(')'), i + 1);
                e.replacements.append(entry.mid(i + 1, close - i - 1));
                i = close;
            } else {
                e.replacements.append(entry.at(i));
            }
        }
        table.append(e);
    }
    return table;
}

const QList<TypoEntry>& typoTable()
{
    static const QList<TypoEntry> table = parseTypoTable();
    return table;
}

QString normalisedBlanks(const QString& text)
{
    QString out = text;
    s_RemoveDoubleBlanks(out);
    return out;
}

// The search text taken apart for the queries.
struct FuzzyParts {
    QString word;              // the word that is varied; "" when the text has none
    QStringList exclusions;    // excluded words, phrases (with quotes) and group items
    QString exclusionText;     // "-a -b "
    QString groups;            // included groups with brackets
    QString otherWords;        // later included words and phrases
};

FuzzyParts splitSearchText(const QString& searchText)
{
    FuzzyParts parts;
    QString termList;
    // The text is lowered before parsing, so the word, the exclusions and the rest are all lower
    // case.
    f_DoNewSearchParsing(f_TrimBlanks(searchText).toLower(), termList);
    bool haveWord = false;
    for (const SearchTerm& t : f_ReadTermList(termList)) {
        if (t.isGroup()) {
            // An excluded group adds each of its comma-separated items as a separate exclusion.
            if (t.excluded)
                parts.exclusions += f_SplitText(f_TermContent(t), QStringLiteral(","));
            else
                parts.groups += t.term + QLatin1Char(' ');
        } else if (t.excluded) {
            parts.exclusions.append(t.term);
        } else if (!haveWord) {
            // Only the first included non-group term with non-empty content is varied; a phrase
            // gives its content without the quotes.
            parts.word = f_TrimBlanks(t.isPhrase() ? f_TermContent(t) : t.term);
            haveWord = !parts.word.isEmpty();
        } else {
            // A later phrase keeps its quotes: without them eBay would take its words apart
            // and find far more than the user asked for.
            parts.otherWords += t.term + QLatin1Char(' ');
        }
    }
    // Empty items are skipped. The exclusions a and "b c" give the exclusionText -a -"b c" with a
    // trailing blank.
    for (const QString& item : std::as_const(parts.exclusions))
        if (!item.isEmpty())
            parts.exclusionText += QLatin1Char('-') + item + QLatin1Char(' ');
    return parts;
}

QString buildQuery(const QStringList& run, const FuzzyParts& parts)
{
    // The run {ab, ba} with exclusionText "-x " and otherWords "y " gives "(ab, ba) -x  y" before
    // blanks are collapsed, then "(ab, ba) -x y".
    QString query = QLatin1Char('(') + run.join(QLatin1String(", ")) + QLatin1String(") ") +
                    f_TrimBlanks(parts.exclusionText) + QLatin1Char(' ') + f_TrimBlanks(parts.groups) +
                    QLatin1Char(' ') + f_TrimBlanks(parts.otherWords);
    s_RemoveDoubleBlanks(query);
    return query;
}

} // namespace

void s_AddVariantOnce(FuzzyVariantList& list, const QString& variant)
{
    if (variant.isEmpty() || list.present.contains(variant) || list.excluded.contains(variant))
        return;
    list.present.insert(variant);
    list.variants.append(variant);
}

QStringList f_MakeTypoVariants(const QString& word, const QStringList& exclusions)
{
    const QString w = f_TrimBlanks(word);
    FuzzyVariantList list;
    // The word is normalised the same way as the variants, so an operation that gives the word
    // back, such as swapping two equal letters, adds nothing.
    list.present.insert(normalisedBlanks(w));
    for (const QString& e : exclusions)
        list.excluded.insert(e);
    const auto add = [&list](const QString& variant) { s_AddVariantOnce(list, normalisedBlanks(variant)); };

    const qsizetype n = w.size();
    // Neighbour swaps: "abc" gives "bac" and "acb".
    for (qsizetype k = 0; k + 1 < n; ++k) {
        QString v = w;
        v[k] = w.at(k + 1);
        v[k + 1] = w.at(k);
        add(v);
    }
    // Drops give "bc", "ac" and "ab"; the doubles below give "aabc", "abbc" and "abcc".
    for (qsizetype k = 0; k < n; ++k)
        add(QString(w).remove(k, 1));
    for (qsizetype k = 0; k < n; ++k)
        add(QString(w).insert(k, w.at(k)));
    for (qsizetype k = 0; k < n; ++k) {
        for (const TypoEntry& entry : typoTable()) {
            // A key of several characters matches only where the whole key stands and is replaced
            // as one unit. Near the end, mid returns a shorter view, so the comparison simply
            // fails.
            if (QStringView(w).mid(k, entry.key.size()) != entry.key)
                continue;
            for (const QString& replacement : entry.replacements)
                add(QString(w).replace(k, entry.key.size(), replacement));
        }
    }
    return list.variants;
}

QStringList f_MakeFuzzySearchArray(const QString& searchText)
{
    const QString original = f_TrimBlanks(searchText);
    if (original.isEmpty())
        return {};
    const FuzzyParts parts = splitSearchText(original);
    const QStringList variants = parts.word.isEmpty() ? QStringList() : f_MakeTypoVariants(parts.word, parts.exclusions);
    // Nothing to vary: the text is searched as the user wrote it, never as an empty query
    // (which eBay answers with an error).
    if (variants.isEmpty())
        return {original};

    QStringList queries;
    QStringList run;
    for (const QString& variant : variants) {
        run.append(variant);
        // A run of one is never split off, so a single variant whose query is already too long
        // still forms its own query. Otherwise the run without the newest variant becomes a query,
        // and that variant starts the next run.
        if (run.size() > 1 && f_XMLEscape(buildQuery(run, parts)).size() > kFuzzyQueryMaxLength) {
            run.removeLast();
            queries.append(buildQuery(run, parts));
            run = QStringList{variant};
        }
    }
    // The last run is never empty here, because variants was not empty.
    queries.append(buildQuery(run, parts));
    return queries;
}
