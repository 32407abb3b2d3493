#pragma once
// The rules of the search-text wizard without its window: a search text split into the terms
// that must occur, the terms that must not occur and groups of alternative spellings, and a
// search text composed from those fields again.
#include <QString>
#include <QStringList>

struct SearchWizardFields {
    QString andText;     // included words and phrases, blank-separated
    QString notText;     // excluded words, phrases and group items, blank-separated
    QStringList orRows;  // one included group each, its spellings blank-separated
    QString orText;      // the last of orRows ("" when there is none)
};

// The fields for a term list (f_DoNewSearchParsing); all empty for an empty list.
SearchWizardFields f_SplitTermListForWizard(const QString& termList);

// Whether orText (trimmed) may become a new group row: not empty and no row equal to it,
// ignoring case.
bool f_IsNewAlternativeGroup(const QStringList& orRows, const QString& orText);
// Puts orText (trimmed) at the top of orRows when it is a new group; returns whether it did.
bool s_AddAlternativeGroup(QStringList& orRows, const QString& orText);

// The search text of the fields: the terms of andText as typed (a "-" there still excludes),
// every term of notText excluded, and each row as "(a,b)", or as the single term it holds.
QString f_ComposeSearchText(const QString& andText, const QString& notText, const QStringList& orRows);
