/*
 * Tests the typo search. f_MakeTypoVariants lists misspellings of a word or phrase in a fixed
 * generation order, leaving out the word itself, excluded terms and repeats.
 * f_MakeFuzzySearchArray packs those variants into bracketed, comma-separated queries, each ending
 * with the rest of the typed text. Queries are split so that their XML-escaped length stays within
 * kFuzzyQueryMaxLength, while no variant is lost or repeated across them.
 */
#include "model/fuzzysearch.h"

#include "common/text.h"

#include <gtest/gtest.h>

namespace {

// Source literals are UTF-8, so umlauts must be decoded this way to compare equal with the
// function results.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QStringList list(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << u(item);
    return out;
}

// Every variant of every query, in order.
QStringList variantsOf(const QStringList& queries)
{
    QStringList out;
    for (const QString& q : queries) {
        // The variants sit between the leading '(' and the first ')' and are split at ", ".
        // Joining them over all queries restores the full variant list in order, which the tests
        // compare with f_MakeTypoVariants.
        const qsizetype close = q.indexOf(QLatin1Char(')'));
        out += q.mid(1, close - 1).split(QStringLiteral(", "));
    }
    return out;
}

struct VariantCase {
    const char* word;
    QStringList exclusions;
    QStringList expected;
};

TEST(TypoVariants, TableInGenerationOrder)
{
    // Lists are compared whole, so both the set of variants and their generation order are fixed
    // by these tables.
    const VariantCase cases[] = {
        {"a", {}, list({"aa", "ä", "e", "s", "q", "w", "y", "ah"})},
        {"x", {}, list({"xx", "y", "c", "z", "chs", "ks", "cks", "s", "d"})},
        {"buchse", {},
         list({// swaps
               "ubchse", "bcuhse", "buhcse", "bucshe", "buches",
               // drops
               "uchse", "bchse", "buhse", "bucse", "buche", "buchs",
               // doubles
               "bbuchse", "buuchse", "bucchse", "buchhse", "buchsse", "buchsee",
               // b, u
               "puchse", "vuchse", "nuchse", "guchse", "huchse", "bzchse", "bichse", "buhchse", "b7chse", "b8chse",
               "bjchse",
               // c, then chs and ch at the same place
               "bukhse", "bughse", "buxhse", "buvhse", "budhse", "bufhse", "buxe", "buschse",
               // h, s, e
               "bucgse", "bucjse", "buczse", "bucbse", "bucnse", "buchae", "buchde", "buchye", "buchxe", "buchwe",
               "buchee", "buchsä", "buchsa", "buchsw", "buchsr", "buchsd", "buchs3", "buchs4", "buchseh"})},
        // The swap of "mm" gives the word itself and "hamer" is excluded: neither is a variant,
        // and the second "hmmer"/"hammmer" is a duplicate.
        {"hammer", {"hamer"},
         list({"ahmmer", "hmamer", "hamemr", "hammre", "ammer", "hmmer", "hammr", "hamme", "hhammer", "haammer",
               "hammmer", "hammeer", "hammerr", "gammer", "jammer", "zammer", "bammer", "nammer", "hämmer", "hemmer",
               "hsmmer", "hqmmer", "hwmmer", "hymmer", "hahmmer", "hanmer", "hajmer", "hakmer", "hanner", "hamner",
               "hamjer", "hamker", "hammär", "hammar", "hammwr", "hammrr", "hammdr", "hamm3r", "hamm4r", "hammehr",
               "hammee", "hammet", "hammef", "hamme4", "hamme5"})},
    };
    for (const VariantCase& c : cases)
        EXPECT_EQ(f_MakeTypoVariants(u(c.word), c.exclusions), c.expected) << c.word;
}

TEST(TypoVariants, APhraseGetsNoVariantThatOnlyDiffersInBlanks)
{
    // A phrase's variants may drop or move the blank, since that changes its words. The phrase
    // itself and a copy with a doubled blank have the same words, so neither is a variant.
    const QStringList v = f_MakeTypoVariants(u("vw käfer"));
    EXPECT_FALSE(v.contains(u("vw käfer")));
    EXPECT_FALSE(v.contains(u("vw  käfer")));
    EXPECT_TRUE(v.contains(u("vwkäfer")));
    EXPECT_TRUE(v.contains(u("v wkäfer")));
    QStringList unique = v;
    // removeDuplicates returns how many entries it removed, so 0 means the list had no repeats.
    EXPECT_EQ(unique.removeDuplicates(), 0);
}

TEST(FuzzySearch, OneWordOneQuery)
{
    // Input is lowercased, so "A" gives the variants of "a". A single word with no other text
    // yields one bracketed query with nothing after the bracket.
    EXPECT_EQ(f_MakeFuzzySearchArray(u("A")), list({"(aa, ä, e, s, q, w, y, ah)"}));
    EXPECT_EQ(f_MakeFuzzySearchArray(u("x")), list({"(xx, y, c, z, chs, ks, cks, s, d)"}));
}

TEST(FuzzySearch, ExcludedTermIsNeitherVariantNorLost)
{
    // The excluded term is both kept out of the variants and kept after the brackets, as every
    // query ends in ") -hamer".
    const QStringList queries = f_MakeFuzzySearchArray(u("hammer -hamer"));
    EXPECT_EQ(variantsOf(queries), f_MakeTypoVariants(u("hammer"), {u("hamer")}));
    for (const QString& q : queries) {
        EXPECT_TRUE(q.endsWith(u(") -hamer"))) << q.toStdString();
        EXPECT_LE(f_XMLEscape(q).size(), kFuzzyQueryMaxLength);
    }
}

TEST(FuzzySearch, LongRunsAreCutAtTheEscapedLimit)
{
    const QStringList queries = f_MakeFuzzySearchArray(u("handy -defekt (rot,blau) hülle"));
    // The first query fills exactly 350 escaped characters; the remaining variants go into a
    // second query with the same rest appended.
    ASSERT_EQ(queries.size(), 2);
    EXPECT_TRUE(queries[0].startsWith(u("(ahndy, hnady, hadny, hanyd, andy,"))) << queries[0].toStdString();
    EXPECT_EQ(f_XMLEscape(queries[0]).size(), 350);
    for (const QString& q : queries) {
        EXPECT_TRUE(q.endsWith(u(") -defekt (rot,blau) hülle"))) << q.toStdString();
        EXPECT_LE(f_XMLEscape(q).size(), kFuzzyQueryMaxLength);
    }
    // Nothing is lost at the cut: both queries together hold every variant once.
    EXPECT_EQ(variantsOf(queries), f_MakeTypoVariants(u("handy"), {u("defekt")}));
}

struct RestCase {
    const char* text;
    const char* queryEnd;
};

TEST(FuzzySearch, TheRestOfTheTextFollowsEveryQuery)
{
    // In these cases the exclusions come first after the bracket, and an excluded group is split
    // into single exclusions. Groups, phrases and plain words follow in that order, whatever order
    // they were typed in.
    const RestCase cases[] = {
        {"handy -\"a b\"", ") -\"a b\""},
        {"handy -(rot,blau)", ") -rot -blau"},
        {"handy \"vw käfer\" (a,b) rot", ") (a,b) \"vw käfer\" rot"},
        {"-x \"vw käfer\"", ") -x"},
    };
    for (const RestCase& c : cases) {
        const QStringList queries = f_MakeFuzzySearchArray(u(c.text));
        ASSERT_FALSE(queries.isEmpty()) << c.text;
        for (const QString& q : queries)
            EXPECT_TRUE(q.endsWith(u(c.queryEnd))) << c.text << " -> " << q.toStdString();
    }
    // A phrase as the varied word: its variants, not the phrase, stand in brackets.
    EXPECT_TRUE(f_MakeFuzzySearchArray(u("-x \"vw käfer\""))[0].startsWith(u("(wv käfer, v wkäfer,")));
}

TEST(FuzzySearch, NoQueryIsEverEmpty)
{
    // Empty or blank text yields no query at all rather than an empty one.
    EXPECT_TRUE(f_MakeFuzzySearchArray(QString()).isEmpty());
    EXPECT_TRUE(f_MakeFuzzySearchArray(u("   ")).isEmpty());
    // Nothing to vary: the text as typed is the one query.
    EXPECT_EQ(f_MakeFuzzySearchArray(u(" -Defekt (rot, blau) ")), list({"-Defekt (rot, blau)"}));
    // The same holds when the only word yields no variant: nothing is bracketed, and the trimmed
    // text is the query.
    EXPECT_EQ(f_MakeFuzzySearchArray(u("ß -ßß")), list({"ß -ßß"}));

    // One variant with the rest is longer than the limit: each query holds one variant, and
    // none is empty.
    const QString word(345, QLatin1Char('b'));
    // A query over the limit still keeps its one variant, so the length bound cannot be checked
    // here, only that no variant is dropped or repeated.
    const QStringList queries = f_MakeFuzzySearchArray(word + u(" -x"));
    ASSERT_FALSE(queries.isEmpty());
    for (const QString& q : queries) {
        EXPECT_FALSE(q.isEmpty());
        EXPECT_FALSE(q.contains(QLatin1Char(','))) << q.size();
    }
    EXPECT_EQ(variantsOf(queries), f_MakeTypoVariants(word, {u("x")}));
}

} // namespace
