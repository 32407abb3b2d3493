#pragma once
// Find in list without the window: which row of the result grid is the next hit for a text,
// and the remembered state of the find window in the settings file (section "textsearch").
#include <QString>
#include <optional>

class ResultModel;
struct tArticle;

struct TextSearchOptions {
    bool matchCase = false;
    bool wholeWord = false;
    bool includeSubtitleAndNote = false;
};

// Whether the article's title (with the option also subtitle and note, joined by CR so no
// word runs across two fields) holds the text: as a whole word (no letter before or after it)
// or anywhere. Without match case both sides are lower-cased.
bool f_ArticleMatchesText(const tArticle& article, const QString& text, const TextSearchOptions& options);
// The next hit after the current row (from 1; 0 = none), wrapping round once so that the
// current row is tried last; 0 when no row matches or the text is empty.
qint32 f_FindNextRowInList(const ResultModel& model, qint32 currentRow, const QString& text,
                           const TextSearchOptions& options);

// The section and the remembered state.
inline const QString kTextSearchSection = QStringLiteral("textsearch");
struct TextSearchSettings {
    std::optional<qint32> topTwips;   // missing or no integer: centred
    std::optional<qint32> leftTwips;
    QString searchText;
    std::optional<bool> matchCase;    // missing or no non-negative integer: left as it is
    std::optional<bool> wholeWord;
    std::optional<bool> includeSubtitleAndNote;
};
// Read from and written to the settings file (g_INIData: while it cannot be read, the file
// beside it).
TextSearchSettings f_ReadTextSearchSettings();
// Writes the six keys in their order, in one write: form_top, form_left, searchtext,
// upperlower, fullword, includesub.
void s_WriteTextSearchSettings(double topTwips, double leftTwips, const QString& searchText,
                               const TextSearchOptions& options);
// The same keys as what the window starts on, once it has placed itself: a session that could
// not read the settings file writes only what changed from these.
void s_NoteTextSearchSettingsStart(double topTwips, double leftTwips, const QString& searchText,
                                   const TextSearchOptions& options);
