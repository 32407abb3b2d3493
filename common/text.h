#pragma once
// The text helpers every part of the program calls: replace, split, list items, tests and
// trimming, URL and XML encoding, CSV fields, the e-mail check, version texts, sorting.
// Positions are 1-based, 0 meaning "not found".
#include "common/numbers.h"

#include <QCollator>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

// How texts are compared: code by code, or ignoring case. Case is folded by Unicode's simple
// case folding, which for the German texts the program handles is what the user's locale does
// and keeps every character at its position.
enum CompareMode : int { CompareBinary = 0, CompareText = 1 };

// The count callers pass to replace every occurrence; any negative count does the same.
constexpr qint32 kReplaceAll = 2147483647;

// Replaces at most count non-overlapping occurrences of find, searching from start (values
// below 2 mean 1). The text before start is kept unchanged; a replacement is never searched
// again. An empty find text changes nothing. Runs in time linear in the text.
QString f_Replace(const QString& text, const QString& find, const QString& replacement,
                  qint32 start = 1, qint32 count = kReplaceAll, int compare = CompareBinary);
// The same in place; costs nothing when find does not occur.
void s_Replace(QString& text, const QString& find, const QString& replacement,
               qint32 start = 1, qint32 count = kReplaceAll, int compare = CompareBinary);

// The program's split: an empty text or a limit of 0 gives no elements; an empty delimiter
// gives the whole text; a positive limit gives at most that many elements, the last holding
// the rest; a negative limit splits at every delimiter. A text ending in the delimiter ends
// with an empty element.
QStringList f_SplitText(const QString& text, const QString& delimiter, qint32 limit = -1,
                        int compare = CompareBinary);
// The index-th (1-based) item of a ","-separated list; "" when there is none.
QString f_GetCommaItem(const QString& list, qint32 index);

// Equal lengths and equal texts (ignoring case when asked).
bool f_StrEqual(const QString& a, const QString& b, bool ignoreCase);
// "true" in any case: for boolean elements of API answers.
bool f_IsTrueText(const QString& text);

// Blanks (only blanks, not other white space) removed at both ends.
QString f_TrimBlanks(const QString& text);
// Trimmed, and every run of blanks made one blank.
void s_RemoveDoubleBlanks(QString& text);
QString f_StripSuffix(const QString& text, const QString& suffix);
// Every "<" with everything up to the next ">" removed, then trimmed; a "<" with no ">"
// behind it stays with the rest of the text.
QString f_StripHTMLTags(const QString& text);
// The text up to its first character with code 0.
QString f_CutAtNull(const QString& text);
// Not empty, same in upper and lower case, and not "ß": digits, blanks, punctuation.
bool f_IsNonLetter(const QString& character);
// Position of the first occurrence of word with a non-letter (or the text's end) on both
// sides; 0 when none.
qint32 f_InStrWholeWord(const QString& text, const QString& word, int compare = CompareBinary);
// Every character is a letter or digit of the ANSI code page (True for an empty text).
bool f_IsAlphaNumericText(const QString& text);
// Every character has code 0 (True for an empty text).
bool f_IsAllNullChars(const QString& text);

// Query value encoding by ANSI (cp1252) code: blank -> "+", "%" -> "%25", letters and digits
// kept, every other character "%XX" of its code; a character the code page lacks becomes
// "%3F" (the "?" the code page would write for it).
QString f_URLEncode(const QString& text);
// For texts put into XML requests: "&", "<", ">" and the code page's characters 128-255 as
// decimal character references (the Unicode code point, so the euro sign is "&#8364;"), and
// the control characters XML does not allow dropped.
QString f_XMLEscape(const QString& text);
// One field of a ";"-separated file.
QString f_CSVField(const QString& text);
bool f_IsValidEMail(const QString& address);

// Reads the trimmed content of the first element named tag in text ("" when none); the
// program passes the recipe helpers' element reader (f_GetElementByTag without tags).
using ElementContentReader = std::function<QString(const QString& text, const QString& tag)>;
// Version texts of a version answer (elements major, minor, revision) and of this program:
// plain "4.10.0" and sortable "0004.0010.0000" forms, which compare correctly as texts.
// The remote forms are "" when the answer holds none of the three elements.
void s_ParseVersionInfo(const QString& text, QString& remoteSortable, QString& ownSortable,
                        QString& remotePlain, QString& ownPlain,
                        const ElementContentReader& readElement);

// Names the user reads in lists (categories, saved searches) in German order, ignoring case,
// whatever the process locale: "Äpfel" beside "Apfel", not behind "Zebra".
QCollator f_GermanCollator();

// Sorts array[low..high] ascending: texts ignoring case, other values by their natural order.
// Values that cannot be compared are reported once under "QuickSortVariantArray" and the
// sort goes on, leaving them where the partial order puts them.
void QuickSortVariantArray(QVariantList& array, qint32 low, qint32 high);
// The small-slice sort of QuickSortVariantArray.
void s_SelectionSortVariantArray(QVariantList& array, qint32 low, qint32 high);
