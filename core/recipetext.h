#pragma once
// The small text cutters of the HTML-key interpreter and the entity decoder of the answer
// parsers. Pure functions: positions count from 1, 0 means "not found", and no function
// fails on an empty text or a missing match ("" or 0 instead).
#include <QString>
#include <QtGlobal>

// The first element named tag (nested elements of the same name are counted). withTags
// keeps the opening and closing tag in the result. start receives the position of the
// result in text (0 when there is none).
QString f_GetElementByTag(const QString& text, const QString& tag, bool withTags, qint32& start);
QString f_GetElementByTag(const QString& text, const QString& tag, bool withTags = false);

// The content of the last <tag> (the opening is matched with case), up to its closing tag
// or to the end of the text.
QString f_GetLastElementContent(const QString& text, const QString& tag);

// The value of a JavaScript assignment "var name = value;" (one pair of enclosing quotes
// dropped).
QString f_GetJVar(const QString& page, const QString& name);

// The content of the <meta> tag whose name (or http-equiv) is name. A tag on the page's
// first line is not found.
QString f_GetMetaTag(const QString& page, const QString& name);

// The value of the URL parameter name ("?name=" or "&name=").
QString f_GetURLParameter(const QString& text, const QString& name);

// Trims blanks, tabs, CR, LF and every character of trimText from both ends. An empty
// trimText gives the empty text.
QString XTrim(const QString& text, const QString& trimText);

// Wildcard search: "*" any run, "?" one character, "#" one digit, "[a-z]" one of a list,
// "[!...]" one not in a list. compareMode 1 ignores case. f_InStrLike gives the first match
// at or after start, f_InStrLikeRev the start of the last match.
qint32 f_InStrLike(qint32 start, const QString& text, const QString& pattern, qint32 compareMode);
qint32 f_InStrLikeRev(const QString& text, const QString& pattern, qint32 compareMode);
// Whether the whole text matches the wildcard pattern (by character code).
bool f_IsLike(const QString& text, const QString& pattern);

// list holds texts separated by "|"; containment ignores case.
bool f_ContainsAny(const QString& text, const QString& list);
bool f_ContainsAll(const QString& text, const QString& list);

// The first occurrence of word that stands alone (no a-z or 0-9 beside it), ignoring case.
qint32 f_FindWordPos(const QString& text, const QString& word);

// The position of the first character above code 32; Len + 1 when there is none.
qint32 f_FirstVisibleCharPos(const QString& text);

// Turns HTML character references back into characters.
QString f_ReplaceEntitiesByText(const QString& text);
