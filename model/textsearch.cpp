/*
 * Searches the result grid's articles for a text, and keeps the find window's state in the
 * settings file. f_FindNextRowInList tests the rows in wrap-around order through
 * f_ArticleMatchesText. The reader and the two writers use the same six keys, and the writers
 * produce values in the forms the reader parses back.
 */
#include "model/textsearch.h"

#include "common/files.h"
#include "common/numbers.h"
#include "common/text.h"
#include "core/DataFile.h"
#include "model/ResultModel.h"
#include "model/tArticle.h"

bool f_ArticleMatchesText(const tArticle& article, const QString& text, const TextSearchOptions& options)
{
    if (text.isEmpty())
        return false;
    QString haystack = article.ArticleName;
    if (options.includeSubtitleAndNote)
        haystack += QLatin1Char('\r') + article.SubTitle + QLatin1Char('\r') + article.Memo;
    QString needle = text;
    // Without match case both sides are lower-cased here and then compared case-sensitively, so
    // the whole-word test can compare binary as well.
    if (!options.matchCase) {
        haystack = haystack.toLower();
        needle = needle.toLower();
    }
    if (options.wholeWord)
        return f_InStrWholeWord(haystack, needle, CompareBinary) > 0;
    return haystack.contains(needle, Qt::CaseSensitive);
}

qint32 f_FindNextRowInList(const ResultModel& model, qint32 currentRow, const QString& text,
                           const TextSearchOptions& options)
{
    const qint32 rows = model.rowCountAll();
    if (rows == 0 || text.isEmpty())
        return 0;
    // Example with 5 rows: current row 3 tries 4, 5, 1, 2, 3; current row 5, 0 or a negative one
    // starts at 1 and tries 1 to 5.
    qint32 start = currentRow + 1;
    if (start > rows || start < 1)
        start = 1;
    for (qint32 i = 0; i < rows; ++i) {
        // Maps step i onto rows 1..rows: with start 4 and 5 rows, i = 2 gives (3 + 2) % 5 + 1 = 1.
        const qint32 row = (start - 1 + i) % rows + 1;
        if (f_ArticleMatchesText(model.row(row).a, text, options))
            return row;
    }
    return 0;
}

namespace {

// A position as twipsText writes it: "." is its decimal sign whatever the user's number
// format, so "2618.182" is read back as 2618, not as the German 2618182.
std::optional<qint32> positionValue(const QString& text)
{
    if (!f_IsAnswerLong(text))
        return std::nullopt;
    return f_AnswerLong(text);
}

std::optional<bool> checkValue(const QString& text)
{
    // Only a value of exactly 1 turns an option on; "0", "2" and the like turn it off, while
    // negative or non-numeric text leaves it unset.
    if (!f_IsNonNegativeLong(text))
        return std::nullopt;
    return f_ToLong(text) == 1;
}

QString twipsText(double twips)
{
    // A single-precision number as text, as the window position was always written.
    return QString::number(double(float(twips)), 'g', 7);
}

} // namespace

TextSearchSettings f_ReadTextSearchSettings()
{
    const auto read = [](const QString& key) { return g_INIData.value(kTextSearchSection, key); };
    TextSearchSettings s;
    s.topTwips = positionValue(read(QStringLiteral("form_top")));
    s.leftTwips = positionValue(read(QStringLiteral("form_left")));
    // The search text is taken as stored, without any check.
    s.searchText = read(QStringLiteral("searchtext"));
    s.matchCase = checkValue(read(QStringLiteral("upperlower")));
    s.wholeWord = checkValue(read(QStringLiteral("fullword")));
    s.includeSubtitleAndNote = checkValue(read(QStringLiteral("includesub")));
    return s;
}

namespace {

QList<std::pair<QString, QString>> settingsValues(double topTwips, double leftTwips, const QString& searchText,
                                                  const TextSearchOptions& options)
{
    // Flags are written as "1" and "0", the forms checkValue reads back as on and off.
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return {
        {QStringLiteral("form_top"), twipsText(topTwips)},
        {QStringLiteral("form_left"), twipsText(leftTwips)},
        {QStringLiteral("searchtext"), searchText},
        {QStringLiteral("upperlower"), flag(options.matchCase)},
        {QStringLiteral("fullword"), flag(options.wholeWord)},
        {QStringLiteral("includesub"), flag(options.includeSubtitleAndNote)},
    };
}

} // namespace

void s_WriteTextSearchSettings(double topTwips, double leftTwips, const QString& searchText,
                               const TextSearchOptions& options)
{
    g_INIData.setValues(kTextSearchSection, settingsValues(topTwips, leftTwips, searchText, options));
}

void s_NoteTextSearchSettingsStart(double topTwips, double leftTwips, const QString& searchText,
                                   const TextSearchOptions& options)
{
    // Built by the same settingsValues as the writer, so each noted key and value has exactly the
    // form a later write would produce, and unchanged keys compare equal.
    g_INIData.noteStartValues(kTextSearchSection, settingsValues(topTwips, leftTwips, searchText, options));
}
