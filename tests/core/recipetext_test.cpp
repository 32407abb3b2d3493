/*
 * Table-driven tests for the recipe text helpers: element extraction by tag, JavaScript variable,
 * meta tag and URL parameter lookup, trimming, wildcard search in both directions, word and
 * visible-character positions, and entity replacement. Most tests loop over a local Case array and
 * compare each helper's result with an expected value, passing QStrings through show. Two tests
 * check the wildcard search against a brute-force scan built on f_IsLike, so any change to the
 * search must still find the same positions. The cases show that positions in these helpers are
 * 1-based and that 0 means no match.
 */
#include "core/recipetext.h"

#include <gtest/gtest.h>

namespace {

// Comparing std::string copies lets gtest print the text of both sides when a case fails.
std::string show(const QString& s)
{
    return s.toStdString();
}

TEST(RecipeText, GetElementByTag)
{
    // withTags chooses whether the result includes the element's own opening and closing tags, and
    // start is the 1-based position where the returned text begins. For "<A href=1>x</a>" without
    // tags, the opening is 10 characters long, so the content starts at 11.
    struct Case {
        QString text;
        QString tag;
        bool withTags;
        QString expected;
        qint32 start;
    };
    // The outer opening "<div class=x>" is 13 characters, which is why the inner content of this
    // text starts at 14.
    const QString nestedDivs = QStringLiteral("<div class=x><div>1</div><div>2</div></div>");
    const Case cases[] = {
        {QStringLiteral("<a><a>x</a></a>y"), QStringLiteral("a"), false, QStringLiteral("<a>x</a>"), 4},
        {QStringLiteral("<a><a>x</a></a>y"), QStringLiteral("a"), true, QStringLiteral("<a><a>x</a></a>"), 1},
        {QStringLiteral("<A href=1>x</a>"), QStringLiteral("a"), false, QStringLiteral("x"), 11},
        {QStringLiteral("<A href=1>x</a>"), QStringLiteral("A"), true, QStringLiteral("<A href=1>x</a>"), 1},
        {QStringLiteral("<a>x"), QStringLiteral("a"), false, QString(), 0},
        {QStringLiteral("<a>x"), QStringLiteral("a"), true, QString(), 0},
        {QStringLiteral("abc"), QStringLiteral("a"), false, QString(), 0},
        {QString(), QStringLiteral("a"), true, QString(), 0},
        // An opening broken by a line end counts when no "<tag " exists.
        {QStringLiteral("zz<b\r\nid=1>in</b>"), QStringLiteral("b"), false, QStringLiteral("in"), 12},
        {QStringLiteral("zz<b\nid=1>in</b>"), QStringLiteral("b"), false, QStringLiteral("in"), 11},
        // A longer tag name with the same beginning is not the tag.
        {QStringLiteral("<ab>x</ab><a>y</a>"), QStringLiteral("a"), false, QStringLiteral("y"), 14},
        {nestedDivs, QStringLiteral("div"), true, nestedDivs, 1},
        {nestedDivs, QStringLiteral("div"), false, QStringLiteral("<div>1</div><div>2</div>"), 14},
    };
    for (const Case& c : cases) {
        // Starting from -5 proves that every call writes start, including 0 when no element
        // closes.
        qint32 start = -5;
        EXPECT_EQ(show(f_GetElementByTag(c.text, c.tag, c.withTags, start)), show(c.expected))
            << show(c.text) << " / " << show(c.tag) << " / " << c.withTags;
        EXPECT_EQ(start, c.start) << show(c.text) << " / " << c.withTags;
    }
}

TEST(RecipeText, GetLastElementContent)
{
    // The cases show that the search for the last opening tag is case-sensitive. "<B>2</B>" is
    // passed over, so content runs from the last "<b" to a closing tag of either case, or to the
    // end of the text when none follows.
    struct Case {
        QString text;
        QString tag;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("<b>1</b><b>2"), QStringLiteral("b"), QStringLiteral("2")},
        {QStringLiteral("<b>1</b><B>2</B>"), QStringLiteral("b"), QStringLiteral("1")},
        {QStringLiteral("<b class=x>3</B>tail"), QStringLiteral("b"), QStringLiteral("3")},
        {QStringLiteral("<b>1</b><b >2</b>x"), QStringLiteral("b"), QStringLiteral("2")},
        {QStringLiteral("<b>only</b>"), QStringLiteral("i"), QString()},
        {QString(), QStringLiteral("b"), QString()},
        // An opening that never closes with ">" has no content.
        {QStringLiteral("x<b "), QStringLiteral("b"), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(f_GetLastElementContent(c.text, c.tag)), show(c.expected)) << show(c.text);
}

TEST(RecipeText, GetJVarGetMetaTagGetURLParameter)
{
    struct Case {
        const char* what;
        QString text;
        QString name;
        QString expected;
    };
    // A value runs from "=" to the next ";" and is trimmed. One pair of matching quotes is
    // dropped, while mismatched or lone quotes stay, and without a ";" the result is empty. "var
    // idx" is not taken for "id".
    const Case jvars[] = {
        {"single quotes dropped", QStringLiteral("x; var id = 'abc'; y"), QStringLiteral("id"), QStringLiteral("abc")},
        {"double quotes dropped", QStringLiteral("var a=1; var id=\"q\";"), QStringLiteral("id"), QStringLiteral("q")},
        {"case ignored", QStringLiteral(" VAR ID = 5;"), QStringLiteral("id"), QStringLiteral("5")},
        {"longer name passed over", QStringLiteral("var idx = 9; var id = 7;"), QStringLiteral("id"), QStringLiteral("7")},
        {"quotes only in pairs", QStringLiteral("x var id = 'abc\";"), QStringLiteral("id"), QStringLiteral("'abc\"")},
        {"a lone quote stays", QStringLiteral(" var id = \";"), QStringLiteral("id"), QStringLiteral("\"")},
        {"no statement end", QStringLiteral(" var id = 1"), QStringLiteral("id"), QString()},
        {"other variable", QStringLiteral("var other = 1;"), QStringLiteral("id"), QString()},
        {"empty page", QString(), QStringLiteral("id"), QString()},
    };
    for (const Case& c : jvars)
        EXPECT_EQ(show(f_GetJVar(c.text, c.name)), show(c.expected)) << c.what;

    // A meta tag on the first line, before any line break, is not found. An unclosed content value
    // stops at the line end, and a name hit inside another tag is passed over for a later meta
    // tag.
    const Case metas[] = {
        {"blanks around =", QStringLiteral("<html>\r\n<meta name = \"description\" content = \"hello\">\r\n</html>"),
         QStringLiteral("description"), QStringLiteral("hello")},
        {"name case ignored", QStringLiteral("<html>\r\n<META NAME=\"Description\" CONTENT=\"hi\">"),
         QStringLiteral("description"), QStringLiteral("hi")},
        {"http-equiv", QStringLiteral("a\r\n<meta http-equiv=\"refresh\" content=\"5\">\r\n"),
         QStringLiteral("refresh"), QStringLiteral("5")},
        {"first line not found", QStringLiteral("<meta name=\"description\" content=\"x\">\r\nrest"),
         QStringLiteral("description"), QString()},
        {"unclosed content runs to line end", QStringLiteral("x\r\n<meta name=\"k\" content=\"abc\r\nnext"),
         QStringLiteral("k"), QStringLiteral("abc")},
        {"not a meta tag", QStringLiteral("x\r\n<link name=\"k\" content=\"v\">"), QStringLiteral("k"), QString()},
        {"no content", QStringLiteral("x\r\n<meta name=\"k\">"), QStringLiteral("k"), QString()},
        {"second hit", QStringLiteral("x\r\n<p title=\"k\">\r\n<meta name=\"k\" content=\"v2\">"),
         QStringLiteral("k"), QStringLiteral("v2")},
    };
    for (const Case& c : metas)
        EXPECT_EQ(show(f_GetMetaTag(c.text, c.name)), show(c.expected)) << c.what;

    // The name must be followed directly by "=" and is matched case-insensitively. An empty value
    // gives an empty string, and when both "?id=" and "&id=" occur, the value after "&" is
    // returned.
    const Case params[] = {
        {"first", QStringLiteral("a?x=1&y=22"), QStringLiteral("x"), QStringLiteral("1")},
        {"last", QStringLiteral("a?x=1&y=22"), QStringLiteral("y"), QStringLiteral("22")},
        {"longer name", QStringLiteral("a?xy=1"), QStringLiteral("x"), QString()},
        {"case ignored", QStringLiteral("a?X=5"), QStringLiteral("x"), QStringLiteral("5")},
        {"empty value", QStringLiteral("p?a=1&b="), QStringLiteral("b"), QString()},
        {"& before ?", QStringLiteral("?id=1&id=2"), QStringLiteral("id"), QStringLiteral("2")},
        {"no parameters", QStringLiteral("http://host/path"), QStringLiteral("x"), QString()},
    };
    for (const Case& c : params)
        EXPECT_EQ(show(f_GetURLParameter(c.text, c.name)), show(c.expected)) << c.what;
}

// White space is always trimmed from both ends, together with any run of characters from trimText.
// An empty trimText gives an empty result even for "abc", as the fourth case pins.
TEST(RecipeText, XTrimTrimsWhiteSpaceAndEveryCharacterOfTheSet)
{
    struct Case {
        QString text;
        QString trimText;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("--ab--"), QStringLiteral("-"), QStringLiteral("ab")},
        {QStringLiteral("----"), QStringLiteral("-"), QString()},
        {QStringLiteral("x-y"), QStringLiteral("-"), QStringLiteral("x-y")},
        {QStringLiteral("abc"), QString(), QString()},
        {QString(), QString(), QString()},
        {QString(), QStringLiteral("-"), QString()},
        {QStringLiteral("  \tab c \r\n"), QStringLiteral(" "), QStringLiteral("ab c")},
        {QStringLiteral(" \t-a-b- \n"), QStringLiteral("-"), QStringLiteral("a-b")},
        // Sets of two or more: every character of the set, in any order and number.
        {QStringLiteral("-+-ab+-"), QStringLiteral("+-"), QStringLiteral("ab")},
        {QStringLiteral("+ab-"), QStringLiteral("-+"), QStringLiteral("ab")},
        {QStringLiteral("\"'x'\""), QStringLiteral("\"'"), QStringLiteral("x")},
        {QStringLiteral("+-+-"), QStringLiteral("+-"), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(XTrim(c.text, c.trimText)), show(c.expected))
            << show(c.text) << " / " << show(c.trimText);
}

TEST(RecipeText, WildcardSearch)
{
    // mode 1 ignores case and mode 0 does not: "b?n" finds "Ban" in "Banana" only in mode 1. start
    // is the 1-based position from which the search begins.
    struct Case {
        qint32 start;
        QString text;
        QString pattern;
        qint32 mode;
        qint32 expected;
    };
    // The pattern syntax shown is: "?" for any character, "#" for a digit, "*" for any run,
    // "[...]" for a list with ranges and "!" for negation. "[*]" and "[-]" match the literal
    // character. In "ax1bx2", starting at 3 skips "x1" and finds "x2" at 5, and starting at 6
    // finds nothing.
    const Case forward[] = {
        {1, QStringLiteral("Banana"), QStringLiteral("b?n"), 1, 1},
        {1, QStringLiteral("Banana"), QStringLiteral("b?n"), 0, 0},
        {1, QStringLiteral("ax1bx2"), QStringLiteral("x#"), 0, 2},
        {3, QStringLiteral("ax1bx2"), QStringLiteral("x#"), 0, 5},
        {6, QStringLiteral("ax1bx2"), QStringLiteral("x#"), 0, 0},
        {1, QStringLiteral("abc"), QString(), 0, 0},
        {1, QString(), QStringLiteral("a"), 0, 0},
        {1, QStringLiteral("hello world"), QStringLiteral("w[aeiou]r"), 0, 7},
        {1, QStringLiteral("a1 b2 c3"), QStringLiteral("[!a-b]#"), 0, 7},
        {1, QStringLiteral("price: 12 EUR"), QStringLiteral("## EUR"), 0, 8},
        {1, QStringLiteral("x*y"), QStringLiteral("[*]"), 0, 2},
        {1, QStringLiteral("abcabc"), QStringLiteral("b*c"), 0, 2},
        {1, QStringLiteral("A-B"), QStringLiteral("[-]"), 0, 2},
        {1, QStringLiteral("Preis EUR 5"), QStringLiteral("eur #"), 1, 7},
        // An unclosed list matches nothing.
        {1, QStringLiteral("a[b"), QStringLiteral("[b"), 0, 0},
    };
    for (const Case& c : forward)
        EXPECT_EQ(f_InStrLike(c.start, c.text, c.pattern, c.mode), c.expected)
            << c.start << " " << show(c.text) << " / " << show(c.pattern) << " / " << c.mode;

    // Reverse search returns where the last match begins: "b?" in "abcabc" gives 5. Surrounding
    // "*" does not move that position. In "a1a22a333", "a##" also matches at 3, but the last match
    // is at 6.
    const Case reverse[] = {
        {0, QStringLiteral("abcabc"), QStringLiteral("b?"), 0, 5},
        {0, QStringLiteral("abcabc"), QStringLiteral("*b?*"), 0, 5},
        {0, QStringLiteral("abc"), QString(), 0, 0},
        {0, QStringLiteral("ABC"), QStringLiteral("b"), 1, 2},
        {0, QStringLiteral("ABC"), QStringLiteral("b"), 0, 0},
        {0, QStringLiteral("a1a22a333"), QStringLiteral("a##"), 0, 6},
        {0, QStringLiteral("zzz"), QStringLiteral("[a-c]"), 0, 0},
    };
    for (const Case& c : reverse)
        EXPECT_EQ(f_InStrLikeRev(c.text, c.pattern, c.mode), c.expected)
            << show(c.text) << " / " << show(c.pattern) << " / " << c.mode;
}

TEST(RecipeText, WildcardSearchAgreesWithAPlainScanOnALongText)
{
    // The bisection must find the same last match as trying every position.
    QString text;
    // 300 pieces, each "ab" or, when i % 7 == 3, "x" followed by one digit. The text is long
    // enough that the reverse search cannot simply take a small case.
    for (int i = 0; i < 300; ++i)
        text += (i % 7 == 3) ? QStringLiteral("x%1").arg(i % 10) : QStringLiteral("ab");
    qint32 last = 0;
    // The trailing "*" lets f_IsLike accept a match at the front of the suffix that starts at p,
    // so last ends at the final "x" followed by a digit.
    for (qint32 p = 1; p <= text.size(); ++p)
        if (f_IsLike(text.mid(p - 1), QStringLiteral("x#*")))
            last = p;
    ASSERT_GT(last, 0);
    EXPECT_EQ(f_InStrLikeRev(text, QStringLiteral("x#"), 0), last);
    // Every "x" here is followed by a digit, so the first forward match is simply the first "x".
    EXPECT_EQ(f_InStrLike(1, text, QStringLiteral("x#"), 0), text.indexOf(QLatin1String("x")) + 1);
}

TEST(RecipeText, WildcardSearchAgreesWithTryingEveryPosition)
{
    // The position-by-position definition, on small texts where it is cheap.
    const auto firstByScan = [](qint32 start, const QString& text, const QString& pattern, qint32 mode) {
        // Mode 1 is modelled by lowercasing both sides, and the appended "*" turns the whole-text
        // test of f_IsLike into a test for a match beginning at a position. qMax makes a start of
        // 0 behave like 1.
        QString t = mode == 1 ? text.toLower() : text;
        QString p = mode == 1 ? pattern.toLower() : pattern;
        if (!p.endsWith(u'*'))
            p.append(u'*');
        for (qint32 at = qMax(start, 1); at <= t.size(); ++at)
            if (f_IsLike(t.mid(at - 1), p))
                return at;
        return 0;
    };
    const auto lastByScan = [](const QString& text, const QString& pattern) {
        // With "*" on both ends, a position counts when a match occurs anywhere at or after it.
        // The last counting position is therefore where the last match begins: for "b?" in
        // "abcabc" that is 5, since "bc" matches and "c" does not.
        QString p = pattern;
        if (!p.startsWith(u'*'))
            p.prepend(u'*');
        if (!p.endsWith(u'*'))
            p.append(u'*');
        qint32 last = 0;
        for (qint32 at = 1; at <= text.size(); ++at)
            if (f_IsLike(text.mid(at - 1), p))
                last = at;
        return last;
    };
    // The patterns cover repeated and leading or trailing stars, the empty list "[]", lone "*" and
    // "?", and "#" against letters. The texts include the empty string and mixed case.
    const char* const patterns[] = {"a", "ab", "a*b", "*b", "b*", "**a**", "a?b", "#a", "a[bc]*[!a]",
                                    "[]a", "a[]*b", "*", "?", "b*a*b", "*a?*#"};
    const char* const texts[] = {"", "a", "b", "ab", "ba", "aab", "abab1", "ca1ba2b", "bbbbab", "a1ba",
                                 "AbAB", "xyz"};
    for (const char* pattern : patterns) {
        for (const char* text : texts) {
            const QString t = QString::fromLatin1(text), p = QString::fromLatin1(pattern);
            // start runs from 0 through one past the end, so starts before the text and beyond it
            // are both compared.
            for (qint32 mode : {0, 1})
                for (qint32 start = 0; start <= t.size() + 1; ++start)
                    ASSERT_EQ(f_InStrLike(start, t, p, mode), firstByScan(start, t, p, mode))
                        << start << " " << text << " / " << pattern << " / " << mode;
            // The reverse search is compared only in mode 0, because lastByScan does not
            // lowercase.
            ASSERT_EQ(f_InStrLikeRev(t, p, 0), lastByScan(t, p)) << text << " / " << pattern;
        }
    }
}

TEST(RecipeText, ManyHitsBeforeTheOneThatCounts)
{
    // Pages where the name occurs often outside its statement: every hit is judged as before.
    QString page = QStringLiteral("var x = 1; ");
    // Each round adds bare "id" words and a "var idx" statement, so there are many near hits
    // before any real "var id".
    for (int i = 0; i < 50; ++i)
        page += QStringLiteral(" id id var idx = %1; ").arg(i);
    // The first matching statement wins, so 'late' is never returned.
    EXPECT_EQ(show(f_GetJVar(page + QStringLiteral("var id = 'ok'; var id = 'late';"), QStringLiteral("id"))),
              show(QStringLiteral("ok")));
    EXPECT_EQ(show(f_GetJVar(page, QStringLiteral("id"))), show(QString()));
    // "var" name "=" counts anywhere in the statement, with blanks removed.
    EXPECT_EQ(show(f_GetJVar(QStringLiteral("var a = 1, v a r id = 2;"), QStringLiteral("id"))),
              show(QStringLiteral("1, v a r id = 2")));
    // "id" appearing as a value in "var b = id" is not taken as its declaration, and the later
    // "var id = 3" is found.
    EXPECT_EQ(show(f_GetJVar(QStringLiteral("var a; var b = id; var id = 3;"), QStringLiteral("id"))),
              show(QStringLiteral("3")));

    QString meta = QStringLiteral("<html>");
    // Fifty lines carry the name in other attributes, so the meta lookup must pass over every such
    // hit.
    for (int i = 0; i < 50; ++i)
        meta += QStringLiteral("\r\n<p title=\"k\" alt=\"k\">");
    EXPECT_EQ(show(f_GetMetaTag(meta + QStringLiteral("\r\n<meta name=\"k\" content=\"v\">\r\n"), QStringLiteral("k"))),
              show(QStringLiteral("v")));
    EXPECT_EQ(show(f_GetMetaTag(meta, QStringLiteral("k"))), show(QString()));
    // A quoted name earlier on the same line does not stop the meta tag that follows from being
    // read.
    EXPECT_EQ(show(f_GetMetaTag(QStringLiteral("\r\n\"k\" <meta name=\"k\" content=\"w\""), QStringLiteral("k"))),
              show(QStringLiteral("w")));

    QString nested;
    // Sixty nested openings alternate between a 13-character "<div class=x>" and "<div>", and
    // sixty 6-character closings follow.
    for (int i = 0; i < 60; ++i)
        nested += (i % 2) ? QStringLiteral("<div>") : QStringLiteral("<div class=x>");
    nested += QStringLiteral("core");
    for (int i = 0; i < 60; ++i)
        nested += QStringLiteral("</div>");
    // The added "tail</div>" is an extra closing after the balanced group, so the outermost
    // element must end at its own matching closing and not at the last one.
    const QString inner = f_GetElementByTag(nested + QStringLiteral("tail</div>"), QStringLiteral("div"), false);
    // The expected content drops the 13-character outer opening and one 6-character closing.
    EXPECT_EQ(show(inner), show(nested.mid(13, nested.size() - 13 - 6)));
    // With one closing removed, the outermost div never closes, so nothing is returned.
    EXPECT_EQ(show(f_GetElementByTag(nested.left(nested.size() - 6), QStringLiteral("div"), false)), show(QString()));
}

TEST(RecipeText, ContainsAnyAndAll)
{
    struct Case {
        QString text;
        QString list;
        bool any;
        bool all;
    };
    // Items are separated by "|" and matched case-insensitively, including "ÄRGER" against
    // "ärger". An empty list makes any false and all true. With "x|", the empty item counts as
    // found, so any is true while the missing "x" makes all false.
    const Case cases[] = {
        {QStringLiteral("xBARx"), QStringLiteral("foo|bar"), true, false},
        {QStringLiteral("foo bar"), QStringLiteral("foo|bar"), true, true},
        {QStringLiteral("abc"), QString(), false, true},
        {QStringLiteral("abc"), QStringLiteral("x|"), true, false},
        {QString(), QStringLiteral("a"), false, false},
        {QStringLiteral("ÄRGER"), QStringLiteral("ärger"), true, true},
        {QStringLiteral("abc"), QStringLiteral("d|e|f"), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f_ContainsAny(c.text, c.list), c.any) << show(c.text) << " / " << show(c.list);
        EXPECT_EQ(f_ContainsAll(c.text, c.list), c.all) << show(c.text) << " / " << show(c.list);
    }
}

TEST(RecipeText, FindWordPosAndFirstVisibleChar)
{
    struct WordCase {
        QString text;
        QString word;
        qint32 expected;
    };
    // Matching ignores case. Letters and digits next to the word block a match ("cats", "cat2"),
    // while ä, ß, "_" and "-" do not, so "scat-cat" finds the second "cat" at 6.
    const WordCase words[] = {
        {QStringLiteral("concat cat"), QStringLiteral("cat"), 8},
        {QStringLiteral("catä"), QStringLiteral("cat"), 1},
        {QStringLiteral("ßcat"), QStringLiteral("cat"), 2},
        {QStringLiteral("CAT"), QStringLiteral("cat"), 1},
        {QStringLiteral("cats"), QStringLiteral("cat"), 0},
        {QStringLiteral("a_cat_b"), QStringLiteral("cat"), 3},
        {QStringLiteral("cat2 cat"), QStringLiteral("Cat"), 6},
        {QStringLiteral("scat-cat"), QStringLiteral("cat"), 6},
        {QString(), QStringLiteral("cat"), 0},
        {QStringLiteral("abc"), QString(), 0},
    };
    for (const WordCase& c : words)
        EXPECT_EQ(f_FindWordPos(c.text, c.word), c.expected) << show(c.text) << " / " << show(c.word);

    struct VisibleCase {
        QString text;
        qint32 expected;
    };
    // The result is the 1-based position of the first character above space, with control
    // characters such as \x01 skipped. An all-blank text gives its length plus one, and an empty
    // text gives 0.
    const VisibleCase visible[] = {
        {QString(), 0},
        {QStringLiteral("   "), 4},
        {QStringLiteral("  x"), 3},
        {QStringLiteral("\t\r\nA"), 4},
        {QStringLiteral("a"), 1},
        {QStringLiteral("\x01 ä"), 3},
    };
    for (const VisibleCase& c : visible)
        EXPECT_EQ(f_FirstVisibleCharPos(c.text), c.expected) << show(c.text);
}

TEST(RecipeText, ReplaceEntitiesByText)
{
    struct Case {
        QString text;
        QString expected;
    };
    // A reference whose code has no mapping becomes "?", as "&#8230;" does, while "&#10;" and
    // "&AUML;" stay as written. "&amp;lt;b&amp;gt;" decodes through to "<b>", so "&amp;" is
    // resolved before the other entities. Typographic quotes and dashes become their plain ASCII
    // forms.
    const Case cases[] = {
        {QStringLiteral("&#65;&#8230;"), QStringLiteral("A?")},
        {QStringLiteral("a&#10;b"), QStringLiteral("a&#10;b")},
        {QStringLiteral("&AUML;"), QStringLiteral("&AUML;")},
        {QStringLiteral("&QUOT;"), QStringLiteral("\"")},
        {QStringLiteral("plain text; #1"), QStringLiteral("plain text; #1")},
        {QString(), QString()},
        {QStringLiteral("&amp;lt;b&amp;gt;"), QStringLiteral("<b>")},
        {QStringLiteral("AT&amp;T"), QStringLiteral("AT&T")},
        {QStringLiteral("&#128;&#252;&#32;&#255;"), QStringLiteral("€ü ÿ")},
        {QStringLiteral("&euro; &trade; &szlig;&nbsp;x"), QStringLiteral("€ ™ ß x")},
        {QStringLiteral("&#8364;&#x20AC;&#8482;&#8220;a&#8221;&#8211;&#8249;&#8250;&#8226;&#8216;&#8217;"),
         QStringLiteral("€€™\"a\"-<>•''")},
        {QStringLiteral("&auml;&Ouml;&uuml;&Uuml;&yuml;&Euml;&iuml;"), QStringLiteral("äÖüÜÿËï")},
        {QStringLiteral("&copy;&reg;&deg;&sect;&pound;&yen;"), QStringLiteral("©®°§£¥")},
        {QStringLiteral("&#1234;|&#999;|&#123456;"), QStringLiteral("?|?|&#123456;")},
        // Leading zeros and hexadecimal references mean the same code as the plain form.
        {QStringLiteral("l&#039;eau"), QStringLiteral("l'eau")},
        {QStringLiteral("&#x41;&#X42;&#x0063;"), QStringLiteral("ABc")},
        {QStringLiteral("&#00065;"), QStringLiteral("A")},
        {QStringLiteral("&#x20ac;"), QStringLiteral("€")},
        {QStringLiteral("&#x2019;"), QStringLiteral("'")},
        {QStringLiteral("&#x2026;"), QStringLiteral("?")},
        {QStringLiteral("&#x;&#xZZ;"), QStringLiteral("&#x;?")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(f_ReplaceEntitiesByText(c.text)), show(c.expected)) << show(c.text);
}

} // namespace
