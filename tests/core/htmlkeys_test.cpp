/*
 * Checks the store of parse recipes and the interpreter that runs them. A recipe is a numbered
 * series of steps under a key number, and each step is a code with a text parameter.
 * f_GetHTMLkeyResult runs the recipe under a key against an input text and returns the final
 * working text. loadKey always writes recipes to the global pool under key 1, so every table case
 * replaces the previous one before it runs.
 */
#include "core/clsHTMLKeyPool.h"
#include "core/globalobjects.h"
#include "core/htmlkeys.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Recipe = std::vector<std::pair<qint32, QString>>;

// Puts a recipe under key 1 the way the module reader does: its steps, then the end mark.
void loadKey(const Recipe& steps, qint32 keyNo = 1)
{
    // The pool is reset first so that steps left by the previous case cannot show through at step
    // numbers the new recipe does not use.
    clsHTMLKeyPool& pool = *g_HTMLKeyPool;
    pool.Reset();
    qint32 n = 0;
    for (const auto& [code, param] : steps)
        ASSERT_TRUE(pool.Add(keyNo, n++, code, param));
    // The end mark goes at step n, right after the last real step. An empty recipe is therefore
    // just the end mark at step 0.
    ASSERT_TRUE(pool.Add(keyNo, n, clsHTMLKeyPool::kEndMark, QString()));
}

// A step that is not stored reads as code -99 with an empty parameter, on an empty pool as well as
// past the last step of a key.
TEST(HTMLKeyPool, StoresStepsAndReadsAbsentOnesAsTheEnd)
{
    clsHTMLKeyPool pool;
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_EQ(pool.GetBefehl(5, 0), -99);
    EXPECT_EQ(pool.GetParameter(5, 0), QString());

    EXPECT_TRUE(pool.Add(5, 0, 26, QStringLiteral("abc")));
    EXPECT_TRUE(pool.Add(5, 1, -99, QString()));
    // Key 51 step 0 is kept apart from key 5 step 1; the two do not collide.
    EXPECT_TRUE(pool.Add(51, 0, 16, QStringLiteral("x")));
    EXPECT_EQ(pool.GetCount(), 3);
    EXPECT_EQ(pool.GetBefehl(5, 0), 26);
    EXPECT_EQ(pool.GetParameter(5, 0), QStringLiteral("abc"));
    EXPECT_EQ(pool.GetBefehl(51, 0), 16);
    EXPECT_EQ(pool.GetBefehl(5, 2), -99);

    // A step held already is refused and the first one stays.
    EXPECT_FALSE(pool.Add(5, 0, 16, QStringLiteral("other")));
    EXPECT_EQ(pool.GetBefehl(5, 0), 26);
    EXPECT_EQ(pool.GetParameter(5, 0), QStringLiteral("abc"));

    pool.Reset();
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_EQ(pool.GetBefehl(5, 0), -99);
}

struct Case {
    const char* what;
    Recipe steps;
    QString input;
    QString expected;
};

// The working text starts as the input. Code 26 replaces it and goes on, while codes -1 and 0
// replace it and stop. Positions are 1-based, and codes 28 to 31 move or use a search position. On
// "banana", 28 "a" twice goes to position 2 and then 4. After that, 30 gives the first four
// characters "bana" and 31 gives the text from position 4, "ana". Code 29 searches back from 4 to
// 2, so 30 then gives "ba".
TEST(HTMLKeyInterpreter, RunsEveryStepCode)
{
    const QString meta = QStringLiteral("<html>\r\n<meta name = \"description\" content=\"Hallo Welt\">\r\n</html>");
    const std::vector<Case> cases = {
        {"no steps, empty input", {}, "", ""},
        {"no steps give the input back", {}, "q", "q"},
        {"-1 sets and ends", {{-1, "x"}, {16, "y"}}, "", "x"},
        {"0 sets and ends", {{0, "x"}, {16, "y"}}, "", "x"},
        {"1 element content", {{26, "<a><a>x</a></a>y"}, {1, "a"}}, "", "<a>x</a>"},
        {"1 missing element empties", {{26, "abc"}, {1, "b"}}, "", ""},
        {"2 keeps the text when missing", {{26, "abc"}, {2, "b"}}, "", "abc"},
        {"2 takes the element", {{26, "<B>1</b>"}, {2, "b"}}, "", "1"},
        {"3 last element to the end", {{26, "<b>1</b><b>2"}, {3, "b"}}, "", "2"},
        {"4 keeps when contained (case ignored)", {{26, "Banana"}, {4, "NAN"}}, "", "Banana"},
        {"4 empties when not contained", {{26, "abc"}, {4, "x"}}, "", ""},
        {"5 empties when contained", {{26, "abc"}, {5, "B"}}, "", ""},
        {"5 keeps when not contained", {{26, "abc"}, {5, "x"}}, "", "abc"},
        {"6 after the first", {{26, "key=a=b"}, {6, "KEY="}}, "", "a=b"},
        {"6 missing empties", {{26, "abc"}, {6, "x"}}, "", ""},
        {"7 after the first", {{26, "a-b-c"}, {7, "-"}}, "", "b-c"},
        {"7 missing keeps", {{26, "abc"}, {7, "x"}}, "", "abc"},
        {"8 before the first", {{26, "a-b-c"}, {8, "-"}}, "", "a"},
        {"8 missing empties", {{26, "abc"}, {8, "x"}}, "", ""},
        {"9 up to and including", {{26, "a-b-c"}, {9, "-"}}, "", "a-"},
        {"9 missing empties", {{26, "abc"}, {9, "x"}}, "", ""},
        {"10 before the first", {{26, "a-b-c"}, {10, "-"}}, "", "a"},
        {"10 missing keeps", {{26, "abc"}, {10, "x"}}, "", "abc"},
        {"11 after the last", {{26, "a-b-c"}, {11, "-"}}, "", "c"},
        {"11 missing empties", {{26, "abc"}, {11, "x"}}, "", ""},
        {"12 before the last", {{26, "a-b-c"}, {12, "-"}}, "", "a-b"},
        {"12 missing empties", {{26, "abc"}, {12, "x"}}, "", ""},
        {"13 drops the end", {{26, "abcde"}, {13, "2"}}, "", "abc"},
        {"13 not a number fails, text kept", {{26, "abcde"}, {13, "x"}}, "", "abcde"},
        {"13 more than the text fails, text kept", {{26, "abcde"}, {13, "9"}}, "", "abcde"},
        {"14 from character n", {{26, "abcde"}, {14, "2"}}, "", "bcde"},
        {"14 below 1 fails, text kept", {{26, "abcde"}, {14, "0"}}, "", "abcde"},
        {"15 replaces (case ignored)", {{26, "banana"}, {15, "A|x"}}, "", "bxnxnx"},
        {"15 without bar fails, text kept", {{26, "banana"}, {15, "ax"}}, "", "banana"},
        {"16 appends", {{26, "b"}, {16, "c"}}, "", "bc"},
        {"17 prepends", {{26, "b"}, {17, "a"}}, "", "ab"},
        {"18 keeps on a wildcard match", {{26, "Banana"}, {18, "b?n"}}, "", "Banana"},
        {"18 empties without a match", {{26, "abc"}, {18, "x#"}}, "", ""},
        {"19 empties on a match", {{26, "ax1"}, {19, "x#"}}, "", ""},
        {"19 keeps without a match", {{26, "abc"}, {19, "x#"}}, "", "abc"},
        {"20 trims a character", {{26, "--ab--"}, {20, "-"}}, "", "ab"},
        {"20 trims every character of a set", {{26, "-+ab+-"}, {20, "-+"}}, "", "ab"},
        {"22 script variable", {{26, "x; var id = 'abc'; y"}, {22, "id"}}, "", "abc"},
        {"23 address parameter", {{26, "a?x=1&y=22"}, {23, "y"}}, "", "22"},
        {"24 keeps an equal text", {{26, "abc"}, {24, "ABC"}}, "", "abc"},
        {"24 empties another text", {{26, "abc"}, {24, "ab"}}, "", ""},
        {"25 empties an equal text", {{26, "abc"}, {25, "ABC"}}, "", ""},
        {"25 keeps another text", {{26, "abc"}, {25, "ab"}}, "", "abc"},
        {"26 sets and goes on", {{26, "a"}, {26, "b"}, {16, "c"}}, "", "bc"},
        {"27 meta tag", {{26, meta}, {27, "description"}}, "", "Hallo Welt"},
        {"28 twice then 30", {{26, "banana"}, {28, "a"}, {28, "a"}, {30, ""}}, "", "bana"},
        {"28 twice then 31", {{26, "banana"}, {28, "a"}, {28, "a"}, {31, ""}}, "", "ana"},
        {"29 back to the previous", {{26, "banana"}, {28, "a"}, {28, "a"}, {29, "a"}, {30, ""}}, "", "ba"},
        {"28 missing empties", {{26, "banana"}, {28, "x"}}, "", ""},
        {"29 missing empties", {{26, "banana"}, {28, "n"}, {29, "x"}}, "", ""},
        {"29 with position 0 does nothing", {{26, "banana"}, {29, "a"}}, "", "banana"},
        {"29 with position 1 fails and keeps it", {{26, "abc"}, {28, "a"}, {29, "a"}, {30, ""}}, "", "a"},
        {"30 with position 0 empties", {{26, "abc"}, {30, ""}}, "", ""},
        {"31 with position 0 fails, text kept", {{26, "abc"}, {31, ""}}, "", "abc"},
        {"32 element with its tags", {{26, "x<a>y</a>z"}, {32, "A"}}, "", "<a>y</a>"},
        {"33 from the first on", {{26, "abcdef"}, {33, "CD"}}, "", "cdef"},
        {"33 missing empties", {{26, "abc"}, {33, "x"}}, "", ""},
        {"34 after the whole word", {{26, "concat cat food"}, {34, "cat"}}, "", " food"},
        {"34 no whole word empties", {{26, "concat"}, {34, "cat"}}, "", ""},
        {"35 from the first visible character", {{26, " \t x y"}, {35, ""}}, "", "x y"},
        {"35 blanks only empty", {{26, "   "}, {35, ""}}, "", ""},
        {"36 ends", {{26, "a"}, {36, ""}, {16, "b"}}, "", "a"},
        {"37 any of the list", {{26, "xBARx"}, {37, "foo|bar"}}, "", "xBARx"},
        {"37 none of the list empties", {{26, "xyz"}, {37, "foo|bar"}}, "", ""},
        {"38 not all of the list empties", {{26, "xBARx"}, {38, "foo|bar"}}, "", ""},
        {"38 all of the list", {{26, "foo+BAR"}, {38, "foo|bar"}}, "", "foo+BAR"},
        {"39 strips tags", {{26, "<b>fett</b> text"}, {39, ""}}, "", "fett text"},
        {"unknown code does nothing", {{26, "a"}, {99, "zz"}}, "", "a"},
        // The alternative mark.
        {"21 ends a non-empty alternative", {{26, "abc"}, {21, ""}, {26, "def"}}, "", "abc"},
        {"emptied alternative, empty input", {{26, "abc"}, {6, "x"}, {21, ""}, {26, "def"}}, "", ""},
        {"emptied alternative, next one runs", {{26, "abc"}, {6, "x"}, {21, ""}, {26, "def"}}, "q", "def"},
        {"emptied alternative without 21", {{26, "abc"}, {6, "x"}, {16, "def"}}, "q", ""},
        {"next alternative starts at position 1", {{6, "x"}, {21, ""}, {28, "a"}, {30, ""}}, "abab", "aba"},
        {"first alternative starts at position 0", {{28, "a"}, {30, ""}}, "abab", "a"},
        {"third alternative", {{4, "x"}, {21, ""}, {4, "y"}, {21, ""}, {16, "!"}}, "q", "q!"},
    };
    for (const Case& c : cases) {
        // f_GetHTMLkeyResult reads the global pool, which is why each case is loaded there through
        // loadKey.
        loadKey(c.steps);
        EXPECT_EQ(f_GetHTMLkeyResult(1, c.input), c.expected) << c.what;
    }
}

// On an empty pool, key 2 with an empty input gives an empty result. A key with no steps at all,
// key 3 here, gives its input back unchanged.
TEST(HTMLKeyInterpreter, OtherKeysAndAnEmptyPool)
{
    g_HTMLKeyPool->Reset();
    EXPECT_EQ(f_GetHTMLkeyResult(2, QString()), QString());
    loadKey({{26, "one"}}, 1);
    // Key 2 is added straight to the pool without a reset, so the recipe of key 1 from loadKey
    // stays in place next to it.
    g_HTMLKeyPool->Add(2, 0, 26, QStringLiteral("two"));
    g_HTMLKeyPool->Add(2, 1, -99, QString());
    EXPECT_EQ(f_GetHTMLkeyResult(1, QString()), QStringLiteral("one"));
    EXPECT_EQ(f_GetHTMLkeyResult(2, QString()), QStringLiteral("two"));
    EXPECT_EQ(f_GetHTMLkeyResult(3, QStringLiteral("in")), QStringLiteral("in"));
}

} // namespace
