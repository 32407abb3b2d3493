/*
 * Tests the search wizard's fields against the parser. fieldsOf parses a text and splits the term
 * list into AND text, NOT text and OR rows, and f_ComposeSearchText builds search text from such
 * fields again, so the two must round-trip. s_AddAlternativeGroup keeps the list of OR rows.
 */
#include "model/searchwizard.h"

#include "model/searchsyntax.h"

#include <gtest/gtest.h>

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

SearchWizardFields fieldsOf(const QString& text)
{
    QString termList;
    f_DoNewSearchParsing(text, termList);
    return f_SplitTermListForWizard(termList);
}

TEST(SearchWizard, SplitsATextIntoTheThreeKinds)
{
    // Plus terms and phrases go to andText. Minus terms and the items of a minus group go to
    // notText as bare words. Each plus group becomes one OR row of blank-joined items.
    const SearchWizardFields f = fieldsOf(u("a -b \"c d\" (e, f) -(g, h)"));
    EXPECT_EQ(f.andText, u("a \"c d\""));
    EXPECT_EQ(f.notText, u("b g h"));
    EXPECT_EQ(f.orRows, QStringList{u("e f")});
    EXPECT_EQ(f.orText, u("e f"));
    EXPECT_EQ(f_ComposeSearchText(f.andText, f.notText, f.orRows), u("a \"c d\" -b -g -h (e,f)"));

    // Rows keep the order of the text, orText holds the last one, and the empty group adds no row.
    const SearchWizardFields two = fieldsOf(u("(a,b) x (c,d) ()"));
    EXPECT_EQ(two.orRows, (QStringList{u("a b"), u("c d")}));
    EXPECT_EQ(two.orText, u("c d"));
    EXPECT_EQ(two.andText, u("x"));

    const SearchWizardFields none = fieldsOf(QString());
    EXPECT_TRUE(none.andText.isEmpty() && none.notText.isEmpty() && none.orRows.isEmpty() && none.orText.isEmpty());
}

struct ComposeCase {
    const char* andText;
    const char* notText;
    QStringList rows;
    const char* expected;
};

TEST(SearchWizard, ComposeTable)
{
    // Composing lowercases the text and signs every NOT word with '-', whatever sign or comma it
    // had. A row of several words is wrapped in parentheses, and a one-word row is written as a
    // plain term.
    const ComposeCase cases[] = {
        {"handy hülle", "defekt", {u("rot blau")}, "handy hülle -defekt (rot,blau)"},
        {"", "", {}, ""},
        {"a -b", "+c -d", {}, "a -b -c -d"},
        {"x", "", {u("einzig")}, "x einzig"},
        {"", "", {u("Geldbörse, Geldbeutel Portemonnaie"), u("rot")}, "(geldbörse,geldbeutel,portemonnaie) rot"},
        {"VW \"Käfer 1200\"", "rost,  unfall", {}, "vw \"käfer 1200\" -rost -unfall"},
    };
    for (const ComposeCase& c : cases)
        EXPECT_EQ(f_ComposeSearchText(u(c.andText), u(c.notText), c.rows), u(c.expected)) << c.expected;
}

TEST(SearchWizard, AGroupIsAddedOnTopOnlyOnce)
{
    // A row that is already present, compared without case or outer blanks, is refused, and so is
    // a blank row. A new row goes to the front, trimmed.
    QStringList rows{u("Rot Blau")};
    EXPECT_FALSE(s_AddAlternativeGroup(rows, u("  rot blau ")));
    EXPECT_FALSE(s_AddAlternativeGroup(rows, u("   ")));
    EXPECT_TRUE(s_AddAlternativeGroup(rows, u(" grün gruen ")));
    EXPECT_EQ(rows, (QStringList{u("grün gruen"), u("Rot Blau")}));
}

TEST(SearchWizard, ComposedTextSplitsIntoTheSameFields)
{
    for (const char* text : {"handy hülle -defekt (rot,blau)", "a \"c d\" -b -g -h (e,f)", "-x (a,b) (c,d)"}) {
        const SearchWizardFields f = fieldsOf(u(text));
        // The wizard lists the text's groups in order and adds new ones on top.
        const QString composed = f_ComposeSearchText(f.andText, f.notText, f.orRows);
        const SearchWizardFields again = fieldsOf(composed);
        EXPECT_EQ(again.andText, f.andText) << text;
        EXPECT_EQ(again.notText, f.notText) << text;
        EXPECT_EQ(again.orRows, f.orRows) << text;
    }
}

} // namespace
