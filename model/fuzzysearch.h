#pragma once
// The typing-error search: misspellings of one word of the search text (swapped, dropped and
// doubled letters, and the replacements of a fixed table of keys that sit close on the
// keyboard or sound alike), packed into eBay keyword queries "(v1, v2, ...) rest of the text".
#include <QSet>
#include <QString>
#include <QStringList>

// Escaped (f_XMLEscape) length a query may have: eBay's limit for keywords.
inline constexpr qsizetype kFuzzyQueryMaxLength = 350;

// The variants collected so far, in the order they were added, and the texts none may equal.
struct FuzzyVariantList {
    QStringList variants;
    QSet<QString> present;  // the word itself and every variant taken
    QSet<QString> excluded; // the excluded terms of the search text
};

// Takes variant when it is not empty and neither present nor excluded yet.
void s_AddVariantOnce(FuzzyVariantList& list, const QString& variant);

// The misspellings of word in the order swaps, drops, doubles, table replacements, without
// duplicates, without the word itself and without any of exclusions. Each variant has its
// blanks normalised (trimmed, runs made one), so a doubled blank of a phrase is no variant.
QStringList f_MakeTypoVariants(const QString& word, const QStringList& exclusions = {});

// The queries of the typing-error search for searchText: none for an empty text, else at
// least one, none of them empty. The first included word (or phrase) of the text is varied;
// each query's escaped length stays within kFuzzyQueryMaxLength unless one variant with the
// fixed rest of the text is already longer. A text without an included word, or whose word
// has no variant left, is searched as it stands.
QStringList f_MakeFuzzySearchArray(const QString& searchText);
