#pragma once
// The one parser of eBay's keyword syntax as users type it into the search text: words, quoted
// phrases, bracket groups of alternatives, a leading "-" that excludes a term, a leading "+"
// (dropped) and "*" as wildcard. The search text itself goes to eBay unchanged; the term list
// feeds the typing-error variants and the search-text wizard.
//
// Term list: "" or a run of entries "|+term" / "|-term" (no "|" after the last). A term is a
// word (letters, digits, "*", blanks where a sign stood inside a word), a phrase in double
// quotes, or a group "(a,b)" whose items are joined by commas without blanks. Terms never hold
// "|", and commas only between a group's items.
#include <QList>
#include <QString>

// Parses text into its term list; termList is "" when nothing is left. Returns whether the
// list holds an entry.
bool f_DoNewSearchParsing(const QString& text, QString& termList);

// The character filter of the parser: letters and digits of the ANSI code page and "*" are
// kept, markers pass whole, "+"/"-" are kept only where they start a term (unless dropSigns),
// everything else becomes "," (commaSeparators) or a blank; then trimmed, ",," collapsed and
// one comma cut from each end. Runs of blanks stay.
QString f_NormalizeSearchTerms(const QString& text, bool dropSigns, bool commaSeparators);

// Whether some term of text begins with "*" (eBay finds nothing for such a term).
bool f_HasLeadingWildcard(const QString& text);

// One entry of a term list.
struct SearchTerm {
    bool excluded = false; // sign "-"
    QString term;          // word, "\"phrase\"" or "(a,b)"

    bool isGroup() const { return term.startsWith(QLatin1Char('(')); }
    bool isPhrase() const { return term.startsWith(QLatin1Char('"')); }
    bool operator==(const SearchTerm&) const = default;
};

// The entries of a term list in order; entries with nothing behind their sign are skipped.
QList<SearchTerm> f_ReadTermList(const QString& termList);

// A group's or phrase's term without its brackets or quotes ("(a,b)" -> "a,b").
QString f_TermContent(const SearchTerm& term);
