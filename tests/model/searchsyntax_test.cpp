/*
 * Drives the search-text parser and its helpers through tables of input and expected output.
 * f_DoNewSearchParsing turns free text into a term list of '|'-led, signed, lowercased entries,
 * with phrases kept in quotes and groups in parentheses. f_ReadTermList and f_TermContent read
 * such a list back, f_NormalizeSearchTerms is the character filter, and f_HasLeadingWildcard looks
 * for a term opening with '*'.
 */
#include "model/searchsyntax.h"

#include <gtest/gtest.h>

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The out-parameter is seeded with "stale", so a parse that yields nothing must clear it. The
// check ties the returned flag to a non-empty list; for example, "()" gives "" and false.
QString parse(const QString& text)
{
    QString termList = QStringLiteral("stale");
    const bool any = f_DoNewSearchParsing(text, termList);
    EXPECT_EQ(any, !termList.isEmpty()) << text.toStdString();
    return termList;
}

struct ParseCase {
    const char* text;
    const char* termList;
};

TEST(SearchSyntax, TermListTable)
{
    // Unclosed quotes and parentheses are closed at the end of the text, while empty ones vanish:
    // a lone opening quote before a b gives |+"a b", and "()" gives nothing.
    const ParseCase cases[] = {
        {"", ""},
        {"   ", ""},
        {"Handy -defekt \"iphone 4\" (rot, blau)", "|+handy|-defekt|+\"iphone 4\"|+(rot,blau)"},
        {"\"VW Käfer\" -rost", "|+\"vw käfer\"|-rost"},
        {"-\"a b\"", "|-\"a b\""},
        {"-(x,y)", "|-(x,y)"},
        {"ab\"cd\"", "|+abcd"},
        {"\"a b", "|+\"a b\""},
        {"(a,b", "|+(a,b)"},
        {"()", ""},
        {"\"\"", ""},
        {"( )", "|+()"},
        {"a(", "|+a"},
        {"a\"", "|+a"},
        {"foo-bar", "|+foo bar"},
        {"a,-b", "|+a|+ b"},
        {"a -b", "|+a|-b"},
        {"+a", "|+a"},
        {"(rot blau, grün)", "|+(rot blau,grün)"},
        {"(a, \"b c\")", "|+(a,b c)"},
        {"(a (b) c)", "|+(a  b)|+c"},
        {"spiel*", "|+spiel*"},
        {"\"  a-b! \"", "|+\"a b\""},
        {"a\bb", "|+a|+b"},
        {"Straße € 5", "|+straße|+5"},
        // A marker never reaches a term: what is glued to a group or phrase becomes its own term.
        {"foo(bar)", "|+foo|+(bar)"},
        {"-foo(bar)", "|-foo|+(bar)"},
        {"foo-\"bar\"", "|+foo|+\"bar\""},
        {"(a)-b", "|+(a)|-b"},
        {"\"a b\"c", "|+\"a b\"|+c"},
        {"x -(a,b)y", "|+x|-(a,b)|+y"},
        {"(x \"b c\", y)", "|+(x b c,y)"},
        // A group item of nothing but separators leaves no empty place between the commas.
        {"(!, a)", "|+(a)"},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(parse(u(c.text)), u(c.termList)) << c.text;
}

struct NormalizeCase {
    const char* text;
    bool dropSigns;
    bool commaSeparators;
    const char* expected;
};

TEST(SearchSyntax, CharacterFilterTable)
{
    // dropSigns strips + and - from the start of a term. commaSeparators turns each run of blanks
    // and commas into one comma and trims them from both ends, so " ,a,,,b, " becomes "a,b". A
    // minus inside a word becomes a blank either way.
    const NormalizeCase cases[] = {
        {"a  b", false, false, "a  b"},
        {"a  b", false, true, "a,b"},
        {" ,a,,,b, ", true, true, "a,b"},
        {"-x +y", false, true, "-x,+y"},
        {"-x +y", true, true, "x, y"},
        {"x-y", false, true, "x y"},
        {"x)-y", false, true, "x,-y"},
        {"ä.ß/Ö*", false, false, "ä ß Ö*"},
        {"a\b\bp1\bb", false, false, "a\b\bp1\bb"},
    };
    for (const NormalizeCase& c : cases)
        EXPECT_EQ(f_NormalizeSearchTerms(u(c.text), c.dropSigns, c.commaSeparators), u(c.expected)) << c.text;
}

TEST(SearchSyntax, LeadingWildcardTable)
{
    // Only a '*' that opens a term and has text after it counts: "*" alone, "* *" and a trailing
    // "spiel*" do not.
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"*spiel", true}, {"foo *bar", true}, {"-*foo", true},   {"(a,*b)", true}, {"spiel*", false},
        {"*", false},     {"* *", false},     {" \t*\r\n", false}, {"", false},      {"foo* bar", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f_HasLeadingWildcard(u(c.text)), c.expected) << c.text;
}

TEST(SearchSyntax, TermListReadsBackIntoSignsAndKinds)
{
    const QList<SearchTerm> terms = f_ReadTermList(parse(u("Handy -defekt \"iphone 4\" (rot, blau)")));
    ASSERT_EQ(terms.size(), 4);
    EXPECT_EQ(terms[0], (SearchTerm{false, "handy"}));
    EXPECT_EQ(terms[1], (SearchTerm{true, "defekt"}));
    EXPECT_TRUE(terms[2].isPhrase());
    EXPECT_EQ(f_TermContent(terms[2]), "iphone 4");
    EXPECT_TRUE(terms[3].isGroup());
    EXPECT_EQ(f_TermContent(terms[3]), "rot,blau");
    EXPECT_TRUE(f_ReadTermList(QString()).isEmpty());
}

} // namespace
