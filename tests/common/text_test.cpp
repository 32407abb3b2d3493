/*
 * Checks the text helpers from common/text.h against tables of inputs and expected outputs. The
 * helpers cover replacing, splitting, comma-list items, comparisons, trimming, tag stripping, URL,
 * XML and CSV encoding, e-mail checks, version strings and the two variant-array sorts. Each table
 * test loops over its rows and tags every failing expectation with the input, so a failure names
 * its row. The sorting tests change the default QLocale and put it back before their checks, so
 * later tests do not see the German locale.
 */
#include "common/text.h"

#include "buildinfo.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Converting to std::string lets EXPECT_EQ print readable text when the two values differ.
std::string show(const QString& s)
{
    return s.toStdString();
}

// Reads the literal as UTF-8, so the umlauts and symbols written in this source reach the helpers
// as the characters shown.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// --- replace ------------------------------------------------------------------------------

struct ReplaceCase {
    // Start is 1-based, and count is how many matches to replace; kReplaceAll or -1 means all of
    // them.
    QString text, find, replacement;
    qint32 start, count;
    // Either CompareBinary, which matches exactly, or CompareText, which ignores case, umlauts
    // included.
    int compare;
    QString expected;
};

// With start 3 on "aXbXc", the first X at position 2 is skipped and only the second becomes YY,
// giving "aXbYYc". The text before start is kept. A start of 0 or below acts as 1, a start past
// the end changes nothing, and a count of 0 changes nothing. Matches never overlap and inserted
// text is not searched again, so "aaa" with "aa" gives "ba", and "aba" with a→aa gives "aabaa". An
// empty find string leaves the text alone.
TEST(Replace, TableOfCases)
{
    // A one-character string holding U+0000, so the rows can show that NUL is found and removed
    // like any other character.
    const QString nul(QChar(u'\0'));
    const ReplaceCase cases[] = {
        {u("aXbXc"), u("X"), u("YY"), 3, kReplaceAll, CompareBinary, u("aXbYYc")},
        {u("aXbXc"), u("X"), u("YY"), 1, kReplaceAll, CompareBinary, u("aYYbYYc")},
        {u("aXbXc"), u("X"), u("-"), 1, 1, CompareBinary, u("a-bXc")},
        {u("XXXX"), u("X"), u("Y"), 1, 2, CompareBinary, u("YYXX")},
        {u("aaa"), u("aa"), u("b"), 1, kReplaceAll, CompareBinary, u("ba")},
        {u("xAbCx"), u("ABC"), u("-"), 1, kReplaceAll, CompareText, u("x-x")},
        {u("xAbCx"), u("ABC"), u("-"), 1, kReplaceAll, CompareBinary, u("xAbCx")},
        {u("ÄpfelÄPFELäpfel"), u("äpfel"), u("Birne"), 1, kReplaceAll, CompareText, u("BirneBirneBirne")},
        {u("aba"), u("a"), u("aa"), 1, kReplaceAll, CompareBinary, u("aabaa")},
        {u("AbA"), u("a"), u("aa"), 1, kReplaceAll, CompareText, u("aabaa")},
        {u("aXbXc"), u("X"), u(""), 1, kReplaceAll, CompareBinary, u("abc")},
        {u("aXXbXXc"), u("XX"), u("Y"), 1, kReplaceAll, CompareBinary, u("aYbYc")},
        {u("aXbXc"), u("X"), u("Y"), 1, kReplaceAll, CompareBinary, u("aYbYc")},
        {u("XaX"), u("X"), u("<long>"), 1, kReplaceAll, CompareBinary, u("<long>a<long>")},
        {u("abc"), u(""), u("Z"), 1, kReplaceAll, CompareBinary, u("abc")},
        {u("abc"), u("x"), u("y"), 1, kReplaceAll, CompareBinary, u("abc")},
        {u(""), u("x"), u("y"), 1, kReplaceAll, CompareBinary, u("")},
        {u("abc"), u("c"), u("d"), 3, kReplaceAll, CompareBinary, u("abd")},
        {u("abc"), u("c"), u("d"), 4, kReplaceAll, CompareBinary, u("abc")},
        {u("abc"), u("a"), u("d"), 2, kReplaceAll, CompareBinary, u("abc")},
        {u("abc"), u("a"), u("d"), 0, kReplaceAll, CompareBinary, u("dbc")},
        {u("abc"), u("a"), u("d"), -5, kReplaceAll, CompareBinary, u("dbc")},
        {u("aXbXc"), u("X"), u("Y"), 1, 0, CompareBinary, u("aXbXc")},
        {u("aXbXc"), u("X"), u("Y"), 1, -1, CompareBinary, u("aYbYc")},
        {u("x  y"), u("  "), u(" "), 1, kReplaceAll, CompareBinary, u("x y")},
        {u("a") + nul + u("b") + nul, nul, u(""), 1, kReplaceAll, CompareText, u("ab")},
        {u("a") + nul + nul + u("b"), nul + nul, u("-"), 1, kReplaceAll, CompareBinary, u("a-b")},
        {u("a\r\nb\r\n"), u("\r\n"), u("\n"), 1, kReplaceAll, CompareBinary, u("a\nb\n")},
    };
    for (const ReplaceCase& c : cases) {
        const QString before = c.text;
        // The returning form must give the expected text; the message names the input, the
        // searched text and the start.
        EXPECT_EQ(show(f_Replace(c.text, c.find, c.replacement, c.start, c.count, c.compare)),
                  show(c.expected))
            << show(c.text) << " / " << show(c.find) << " from " << c.start;
        // The returning form must leave its argument as it was.
        EXPECT_EQ(c.text, before);

        // s_Replace needs a modifiable string, so it works on a copy and must reach the same
        // result as f_Replace.
        QString inPlace = c.text;
        s_Replace(inPlace, c.find, c.replacement, c.start, c.count, c.compare);
        EXPECT_EQ(show(inPlace), show(c.expected)) << "in place: " << show(c.text);
    }
}

// The loop builds 20000 pieces, and every third piece is "<br>", which gives 6667 matches. The
// replacements have 0, 1, 4 and 8 characters, so the result shrinks, keeps its length or grows.
// Each result is compared with the text built directly from the pieces.
TEST(Replace, LargeTextsComeOutWhole)
{
    // Many matches growing, shrinking and keeping the length, checked against a plain rebuild.
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += (i % 3 == 0) ? u("<br>") : u("ab");
    for (const QString& replacement : {u(""), u("\n"), u("<BR>"), u("<br />\r\n")}) {
        QString expected;
        for (int i = 0; i < 20000; ++i)
            expected += (i % 3 == 0) ? replacement : u("ab");
        EXPECT_EQ(f_Replace(text, u("<br>"), replacement), expected) << show(replacement);
    }
}

// --- split and list items -------------------------------------------------------------------

TEST(Split, TableOfCases)
{
    // A limit of -1 means no limit. A positive limit n gives at most n fields, with the rest left
    // unsplit in the last field, so "a,b,c" with 2 gives "a" and "b,c". A limit of 0 and an empty
    // text both give an empty list. An empty delimiter returns the whole text as one field, and a
    // trailing delimiter adds an empty last field. Delimiters match left to right without overlap,
    // so "a:::b" split by "::" gives "a" and ":b".
    const struct {
        QString text, delimiter;
        qint32 limit;
        int compare;
        QStringList expected;
    } cases[] = {
        {u("a,b,"), u(","), -1, CompareBinary, {u("a"), u("b"), u("")}},
        {u("a,b,c"), u(","), 2, CompareBinary, {u("a"), u("b,c")}},
        {u("a,b,c"), u(","), 1, CompareBinary, {u("a,b,c")}},
        {u("a,b,c"), u(","), 3, CompareBinary, {u("a"), u("b"), u("c")}},
        {u("a,b,c"), u(","), 9, CompareBinary, {u("a"), u("b"), u("c")}},
        {u(""), u(","), -1, CompareBinary, {}},
        {u("a,b"), u(","), 0, CompareBinary, {}},
        {u("a,b"), u(""), -1, CompareBinary, {u("a,b")}},
        {u("abc"), u(","), -1, CompareBinary, {u("abc")}},
        {u(","), u(","), -1, CompareBinary, {u(""), u("")}},
        {u(",,"), u(","), -1, CompareBinary, {u(""), u(""), u("")}},
        {u("aaa"), u("a"), -1, CompareBinary, {u(""), u(""), u(""), u("")}},
        {u("a::b::c"), u("::"), -1, CompareBinary, {u("a"), u("b"), u("c")}},
        {u("a:::b"), u("::"), -1, CompareBinary, {u("a"), u(":b")}},
        {u("aXbxc"), u("x"), -1, CompareText, {u("a"), u("b"), u("c")}},
        {u("aXbxc"), u("x"), -1, CompareBinary, {u("aXb"), u("c")}},
        {u("1UND2und3"), u("und"), -1, CompareText, {u("1"), u("2"), u("3")}},
    };
    for (const auto& c : cases) {
        const QStringList got = f_SplitText(c.text, c.delimiter, c.limit, c.compare);
        EXPECT_EQ(got, c.expected) << show(c.text) << " limit " << c.limit << " got "
                                   << show(got.join(u("|")));
    }
}

TEST(Split, ManyFieldsAndGrowth)
{
    QStringList fields;
    for (int i = 0; i < 5000; ++i)
        fields << QString::number(i);
    const QString joined = fields.join(QLatin1Char(';'));
    // Without a limit, the 5000 numbers come back exactly as they were joined.
    EXPECT_EQ(f_SplitText(joined, u(";")), fields);
    // With limit 3000, the first 2999 fields are split off and the 3000th field holds fields 2999
    // to 4999, still joined with ';'.
    EXPECT_EQ(f_SplitText(joined, u(";"), 3000).size(), 3000);
    EXPECT_EQ(f_SplitText(joined, u(";"), 3000).last(), fields.mid(2999).join(QLatin1Char(';')));
}

// Items are counted from 1. Index 0, negative indexes and indexes past the last item give an empty
// string. Blanks around an item are kept, so item 2 of " x , y " is " y ".
TEST(CommaItem, TableOfCases)
{
    const struct {
        const char* list;
        qint32 index;
        const char* expected;
    } cases[] = {
        {"a,b", 1, "a"}, {"a,b", 2, "b"}, {"a,b", 3, ""}, {"a,b", 0, ""}, {"a,b", -1, ""},
        {"", 1, ""}, {"a,,c", 2, ""}, {"a,,c", 3, "c"}, {"a,b,", 3, ""}, {"a,b,", 4, ""},
        {" x , y ", 2, " y "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(f_GetCommaItem(u(c.list), c.index)), c.expected) << c.list << " #" << c.index;
}

// --- compares, tests and trimming -----------------------------------------------------------

TEST(TextTests, StrEqualAndTrueText)
{
    // Case-insensitive equality matches umlauts, so "ÄÖÜ" equals "äöü". It does not match ß
    // against SS, so "Straße" and "STRASSE" differ.
    const struct {
        const char* a;
        const char* b;
        bool ignoreCase;
        bool equal;
    } cases[] = {
        {"abc", "ABC", true, true},   {"abc", "ABC", false, false}, {"", "", false, true},
        {"", "", true, true},         {"abc", "abcd", true, false}, {"abc", "abc", false, true},
        {"Straße", "STRASSE", true, false}, {"ÄÖÜ", "äöü", true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f_StrEqual(u(c.a), u(c.b), c.ignoreCase), c.equal) << c.a << " / " << c.b;

    // Only the word true, in any case, counts; digits, other words and surrounding blanks do not.
    for (const char* t : {"true", "True", "TRUE"})
        EXPECT_TRUE(f_IsTrueText(u(t))) << t;
    for (const char* t : {"1", " true", "wahr", "", "truex"})
        EXPECT_FALSE(f_IsTrueText(u(t))) << t;
}

TEST(TextTests, TrimmingAndStripping)
{
    // s_RemoveDoubleBlanks collapses runs of spaces to one and drops spaces at both ends; tabs are
    // neither collapsed nor removed.
    const struct {
        const char* text;
        const char* expected;
    } doubleBlanks[] = {
        {"  a   b  c ", "a b c"}, {"a b", "a b"}, {"", ""}, {"     ", ""}, {"a\t\tb", "a\t\tb"},
    };
    for (const auto& c : doubleBlanks) {
        QString t = u(c.text);
        s_RemoveDoubleBlanks(t);
        EXPECT_EQ(show(t), c.expected) << c.text;
    }

    // f_TrimBlanks removes only spaces, so the tabs just inside the outer spaces stay.
    EXPECT_EQ(show(f_TrimBlanks(u(" \ta b\t "))), "\ta b\t");
    EXPECT_EQ(show(f_StripSuffix(u("file.txt"), u(".txt"))), "file");
    // The suffix is matched case-sensitively. An empty suffix removes nothing, and a text equal to
    // the suffix becomes empty.
    EXPECT_EQ(show(f_StripSuffix(u("file.TXT"), u(".txt"))), "file.TXT");
    EXPECT_EQ(show(f_StripSuffix(u("a"), u(""))), "a");
    EXPECT_EQ(show(f_StripSuffix(u(".txt"), u(".txt"))), "");

    // A tag runs from a '<' to the next '>' without nesting, so in "a<b<c>d>e" the span "<b<c>"
    // goes and "d>e" stays. A '<' with no later '>' is kept, and a lone '>' is plain text. The
    // result is trimmed of outer blanks.
    const struct {
        const char* html;
        const char* expected;
    } tags[] = {
        {" <b>fett</b> text ", "fett text"},
        {"a<b<c>d>e", "ad>e"},
        {"a < b", "a < b"},
        {"x<y>z<", "xz<"},
        {"<p>", ""},
        {"a > b <i>c</i>", "a > b c"},
        {"<a href=\"x\">Link</a><br>", "Link"},
    };
    for (const auto& c : tags)
        EXPECT_EQ(show(f_StripHTMLTags(u(c.html))), c.expected) << c.html;

    // The text ends at its first NUL, so a text made only of NULs becomes empty.
    EXPECT_EQ(show(f_CutAtNull(QString::fromUtf16(u"ab\0cd", 5))), "ab");
    EXPECT_EQ(show(f_CutAtNull(u("abc"))), "abc");
    EXPECT_EQ(show(f_CutAtNull(QString(3, QChar(u'\0')))), "");
}

TEST(TextTests, LettersWordsAndCharacterClasses)
{
    // Digits, blanks, punctuation and the euro sign count as non-letters. Letters, umlauts and ß
    // included, do not, and neither does an empty string.
    for (const char* c : {"1", " ", ".", "-", "€", "\t"})
        EXPECT_TRUE(f_IsNonLetter(u(c))) << c;
    for (const char* c : {"a", "Z", "Ä", "ß", "é", ""})
        EXPECT_FALSE(f_IsNonLetter(u(c))) << c;

    // f_InStrWholeWord returns the 1-based position of the first match that has a non-letter on
    // both sides, or 0 if there is none. In "Schuhe Schuh" the first hit is followed by 'e', so
    // the answer is 8. In "ßchuh chuh" the ß counts as a letter, so the answer is 7. Hyphen and
    // period count as borders, and an empty text or empty word gives 0.
    const struct {
        const char* text;
        const char* word;
        int compare;
        qint32 pos;
    } words[] = {
        {"Schuhe Schuh", "Schuh", CompareText, 8},
        {"schuh", "Schuh", CompareBinary, 0},
        {"schuh", "Schuh", CompareText, 1},
        {"a-Schuh.", "schuh", CompareText, 3},
        {"Schuhschuh schuh", "schuh", CompareText, 12},
        {"ßchuh chuh", "chuh", CompareBinary, 7},
        {"Handschuh", "schuh", CompareText, 0},
        {"", "x", CompareBinary, 0},
        {"abc", "", CompareBinary, 0},
        {"2 Stück", "2", CompareBinary, 1},
    };
    for (const auto& c : words)
        EXPECT_EQ(f_InStrWholeWord(u(c.text), u(c.word), c.compare), c.pos) << c.text << " / " << c.word;

    // Letters such as ä and ß pass, digits pass, and an empty text passes. Blanks, '-', '_', the
    // euro sign and the CJK character fail.
    for (const char* t : {"", "abcÄß09", "Zürich2024"})
        EXPECT_TRUE(f_IsAlphaNumericText(u(t))) << t;
    for (const char* t : {"a b", "a-b", "中", "a€", "x_y"})
        EXPECT_FALSE(f_IsAlphaNumericText(u(t))) << t;

    // A null QString counts as all NULs; one non-NUL character anywhere makes the result false.
    EXPECT_TRUE(f_IsAllNullChars(QString()));
    EXPECT_TRUE(f_IsAllNullChars(QString(2, QChar(u'\0'))));
    EXPECT_FALSE(f_IsAllNullChars(QString::fromUtf16(u"\0a", 2)));
}

// --- encodings and formats ------------------------------------------------------------------

TEST(Encodings, URLEncodeByAnsiCode)
{
    // The text is turned into bytes of a single-byte code page first. Letters and digits stay as
    // they are, and a space becomes '+'. Every other byte becomes %XX in uppercase hex, including
    // '~', '.', '-', '_', '*' and '%' itself. The emoji is two UTF-16 units, so it yields two
    // question marks.
    const struct {
        QString text;
        const char* expected;
    } cases[] = {
        {u("a b"), "a+b"},
        {u("100%"), "100%25"},
        {u("%20"), "%2520"},
        {u("ä"), "%E4"},
        {u("€"), "%80"},
        {u("+"), "%2B"},
        {u("ÄÖÜß"), "%C4%D6%DC%DF"},
        {u("AZaz09"), "AZaz09"},
        {u("a&b=c/d?e#f"), "a%26b%3Dc%2Fd%3Fe%23f"},
        {u("~.-_*"), "%7E%2E%2D%5F%2A"},
        {u("„x“"), "%84x%93"},
        {u("\n"), "%0A"},
        {QString(1, QChar(u'\0')), "%00"},
        // Characters the code page lacks are sent as the "?" it would write, never raw.
        {u("中"), "%3F"},
        {u("a\u0101b"), "a%3Fb"},
        {u("😀"), "%3F%3F"},
        {u(""), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(f_URLEncode(c.text)), c.expected) << show(c.text);
}

TEST(Encodings, XMLEscapeTable)
{
    // '<', '>' and '&' become decimal references. So do characters such as ä, ÿ and the no-break
    // space, and the typographic marks in these rows. The CJK character and the emoji stay as they
    // are. An existing reference is escaped again. Control characters other than tab, LF and CR
    // are dropped, and so are lone surrogates, U+FFFE and U+FFFF.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {u("a<b"), u("a&#60;b")},
        {u("&"), u("&#38;")},
        {u("&#38;"), u("&#38;#38;")},
        {u("x>y"), u("x&#62;y")},
        {u("€"), u("&#8364;")},
        {u("ä"), u("&#228;")},
        {u("ÿ"), u("&#255;")},
        {u("\u00A0"), u("&#160;")},
        {u("„Preis“ – 5 €™"), u("&#8222;Preis&#8220; &#8211; 5 &#8364;&#8482;")},
        {u("—…‰Œœ"), u("&#8212;&#8230;&#8240;&#338;&#339;")},
        {u("\x01" "a\tb\nc\rd\x1F" "e\x0B\x0C"), u("a\tb\nc\rde")},
        {u("中"), u("中")},
        {u("😀"), u("😀")},
        {QString::fromUtf16(u"a\xD800" "b\xDC00" "c\xFFFE\xFFFF", 7), u("abc")},
        {u(""), u("")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(f_XMLEscape(c.text)), show(c.expected)) << show(c.text);
}

// Every character XML allows comes back from a parser as itself; the rest is dropped.
TEST(Encodings, XMLEscapeOfEveryCharacterParsesBack)
{
    // input gets every BMP code point except surrogates and CR. kept gets only the code points XML
    // 1.0 allows, which is what a parser must hand back.
    QString input;
    QString kept;
    for (char32_t cp = 1; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        if (cp == u'\r') // parsers turn CR into LF
            continue;
        const QChar c{char16_t(cp)};
        input.append(c);
        // Tab, LF and everything from U+0020 upward count as allowed, minus U+FFFE and U+FFFF;
        // surrogates were already skipped above.
        const bool allowed = cp == 0x9 || cp == 0xA || (cp >= 0x20 && cp != 0xFFFE && cp != 0xFFFF);
        if (allowed)
            kept.append(c);
    }
    // The loop skips surrogates one by one, so a supplementary character is added here as a whole
    // pair to cover that range too.
    input += u("😀");
    kept += u("😀");

    // The escaped text is wrapped in a root element so QXmlStreamReader parses it as a document; a
    // character that slipped through unescaped or a bad reference shows up as a parser error.
    QXmlStreamReader reader(u("<r>") + f_XMLEscape(input) + u("</r>"));
    ASSERT_TRUE(reader.readNextStartElement()) << show(reader.errorString());
    const QString text = reader.readElementText();
    ASSERT_FALSE(reader.hasError()) << show(reader.errorString());
    EXPECT_EQ(text, kept);
}

TEST(Encodings, CSVFields)
{
    // A field is quoted when it holds ';' or '"', and quotes inside it are doubled, so a lone
    // quote becomes four quotes. A line break alone does not cause quoting.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"plain", "plain"},
        {"line\r\nbreak", "line\r\nbreak"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(f_CSVField(u(c.text))), c.expected) << c.text;
}

TEST(Encodings, EMailAddresses)
{
    // An address is accepted when it has ASCII letters, digits and . - _ ~ before a single '@',
    // and a domain with a dot and a last part of 2 to 6 letters. '+', blanks, non-ASCII letters, a
    // trailing dot and an empty local part are refused.
    const struct {
        const char* address;
        bool valid;
    } cases[] = {
        {"a@b.de", true},
        {"A@B.DE", true},
        {"a@b.d", false},
        {"ab@.de", false},
        {"a@b.abcdefg", false},
        {"a@b.abcdef", true},
        {"a+b@c.de", false},
        {"ab@cdef", false},
        {"a@b@c.de", false},
        {"@bc.de", false},
        {"a b@c.de", false},
        {"a.b-c_d~e@x-y.example.com", true},
        {"äb@cd.de", false},
        {"ab@c.de.", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f_IsValidEMail(u(c.address)), c.valid) << c.address;
}

// --- version texts --------------------------------------------------------------------------

QString readElementForTest(const QString& text, const QString& tag)
{
    // Finds the first <tag>...</tag> without case and without greed, and returns a null QString
    // when the tag is absent. It is passed to s_ParseVersionInfo as the reader for major, minor
    // and revision.
    const QRegularExpression re(QStringLiteral("<%1>(.*?)</%1>").arg(tag),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

TEST(Versions, SortableAndPlainForms)
{
    // mySortable and myPlain must equal these forms, which are built from the build constants.
    const QString ownPlain = QStringLiteral("%1.%2.%3")
                                 .arg(KOB_VERSION_MAJOR).arg(KOB_VERSION_MINOR).arg(KOB_VERSION_REVISION);
    const QString ownSortable = QString::asprintf("%04d.%04d.%04d", KOB_VERSION_MAJOR,
                                                  KOB_VERSION_MINOR, KOB_VERSION_REVISION);
    // Sortable parts are numbers padded to four digits, so "-1" gives "-0001", "+7" gives "0007"
    // and "-0" gives "0000". Wider numbers such as 12345 and non-numbers such as "x" stay as read.
    // Plain parts are the read text trimmed, with leading zeros kept. A missing tag gives an empty
    // part but keeps its dots, and no tags at all give empty strings.
    const struct {
        const char* text;
        const char* sortable;
        const char* plain;
    } cases[] = {
        {"<v><major>4</major><minor>10</minor><revision>0</revision></v>", "0004.0010.0000", "4.10.0"},
        {"<major> 4 </major><minor>3</minor><revision>7</revision>", "0004.0003.0007", "4.3.7"},
        {"<minor>3</minor>", ".0003.", ".3."},
        {"<major>12345</major><minor>x</minor><revision>1</revision>", "12345.x.0001", "12345.x.1"},
        {"<major>00005</major><minor>-1</minor><revision>0010</revision>", "0005.-0001.0010", "00005.-1.0010"},
        {"<major>+7</major><minor>-0</minor><revision>-</revision>", "0007.0000.-", "+7.-0.-"},
        {"<nothing/>", "", ""},
        {"   ", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // The remote outputs start as "stale" to show that every call overwrites them, even when
        // no tag is found.
        QString remoteSortable = u("stale"), remotePlain = u("stale"), mySortable, myPlain;
        s_ParseVersionInfo(u(c.text), remoteSortable, mySortable, remotePlain, myPlain, readElementForTest);
        EXPECT_EQ(show(remoteSortable), c.sortable) << c.text;
        EXPECT_EQ(show(remotePlain), c.plain) << c.text;
        EXPECT_EQ(mySortable, ownSortable);
        EXPECT_EQ(myPlain, ownPlain);
    }

    QString newer, older, own, plain;
    // plain receives both plain outputs and is only scratch; only the sortable forms are compared.
    s_ParseVersionInfo(u("<major>4</major><minor>10</minor><revision>0</revision>"), newer, own, plain, plain,
                       readElementForTest);
    s_ParseVersionInfo(u("<major>4</major><minor>3</minor><revision>7</revision>"), older, own, plain, plain,
                       readElementForTest);
    // Padding makes string order follow version order: "0004.0010.0000" sorts after
    // "0004.0003.0007". The plain "4.10.0" would sort before "4.3.7".
    EXPECT_GT(newer, older);
}

// --- sorting --------------------------------------------------------------------------------

QVariantList texts(std::initializer_list<const char*> items)
{
    QVariantList list;
    for (const char* t : items)
        list << QVariant(u(t));
    return list;
}

// Checks for non-decreasing order ignoring case, because words that differ only in case may end up
// in either order.
bool sortedIgnoringCase(const QVariantList& list)
{
    for (qsizetype i = 1; i < list.size(); ++i)
        if (QString::compare(list[i - 1].toString(), list[i].toString(), Qt::CaseInsensitive) > 0)
            return false;
    return true;
}

TEST(Sorting, SmallAndLargeSlices)
{
    // Both sorts take inclusive first and last indexes and order texts without regard to case, so
    // "A" comes before "b".
    QVariantList small = texts({"b", "A", "c"});
    QuickSortVariantArray(small, 0, 2);
    EXPECT_EQ(small, texts({"A", "b", "c"}));

    QVariantList selection = texts({"b", "A", "c", "a0"});
    s_SelectionSortVariantArray(selection, 0, 3);
    EXPECT_EQ(selection, texts({"A", "a0", "b", "c"}));

    // A fixed seed gives every run the same random words and numbers.
    QRandomGenerator rng(4711);
    // Sizes run from a few elements to 2000, so both small and large slices get sorted.
    for (int size : {9, 10, 17, 100, 2000}) {
        QVariantList words;
        QStringList expected;
        for (int i = 0; i < size; ++i) {
            QString w;
            const int len = 1 + int(rng.bounded(4));
            for (int k = 0; k < len; ++k)
                w += QChar(char16_t((rng.bounded(2) ? u'a' : u'A') + rng.bounded(3)));
            words << w;
            expected << w;
        }
        QuickSortVariantArray(words, 0, size - 1);
        EXPECT_TRUE(sortedIgnoringCase(words)) << size;
        QStringList got;
        for (const QVariant& v : words)
            got << v.toString();
        // Sorting both lists plainly checks that the sort kept exactly the same elements, none
        // lost and none doubled.
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << "the same elements, size " << size;

        QVariantList numbers;
        QList<double> sortedNumbers;
        for (int i = 0; i < size; ++i) {
            // n lies in -25 to 24. Odd positions hold ints and even positions hold doubles, and
            // the sort must order all of them by numeric value.
            const int n = int(rng.bounded(50)) - 25;
            // ints and doubles mixed compare by value
            numbers << ((i % 2) ? QVariant(n) : QVariant(n + 0.5));
            sortedNumbers << ((i % 2) ? double(n) : n + 0.5);
        }
        QuickSortVariantArray(numbers, 0, size - 1);
        std::sort(sortedNumbers.begin(), sortedNumbers.end());
        for (int i = 0; i < size; ++i)
            ASSERT_EQ(numbers[i].toDouble(), sortedNumbers[i]) << "size " << size << " at " << i;
    }
}

TEST(Sorting, TextsFollowTheUsersLanguage)
{
    // The default locale is saved and put back right after the sorts, before any check runs.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Text order follows the German default locale. The escaped word sits right after "Apfel", and
    // the lowercase "birne" still comes before "Zitrone".
    const QVariantList expected = texts({"Apfel", "\xC3\x84pfel", "birne", "Zitrone"});
    QVariantList quick = texts({"Zitrone", "birne", "\xC3\x84pfel", "Apfel"});
    QuickSortVariantArray(quick, 0, 3);
    QVariantList selection = quick;
    // The selection sort gets the quick-sort result reversed, so it has to reorder every element.
    std::reverse(selection.begin(), selection.end());
    s_SelectionSortVariantArray(selection, 0, 3);
    QVariantList large;
    for (int i = 0; i < 5; ++i)
        large << texts({"Zitrone", "birne", "\xC3\x84pfel", "Apfel"});
    // There are twenty items, each word five times, so expected[i / 5] is the word expected at
    // position i.
    QuickSortVariantArray(large, 0, int(large.size() - 1));
    QLocale::setDefault(before);

    EXPECT_EQ(quick, expected);
    EXPECT_EQ(selection, expected);
    for (qsizetype i = 0; i < large.size(); ++i)
        EXPECT_EQ(large[i], expected[i / 5]) << i;
}

TEST(Sorting, SliceBoundsAndOddInput)
{
    QVariantList list;
    for (int i = 20; i > 0; --i)
        list << i;
    // Only indexes 5 to 14 are sorted; the descending values outside that slice must stay where
    // they were.
    QuickSortVariantArray(list, 5, 14);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list[i].toInt(), 20 - i);
    for (int i = 5; i < 15; ++i)
        EXPECT_EQ(list[i].toInt(), i + 1);
    for (int i = 15; i < 20; ++i)
        EXPECT_EQ(list[i].toInt(), 20 - i);

    // Bounds outside the array are held to it.
    QVariantList short3 = texts({"c", "b", "a"});
    QuickSortVariantArray(short3, -3, 99);
    EXPECT_EQ(short3, texts({"a", "b", "c"}));
    QVariantList empty;
    // An empty list with last index -1 must come back unchanged.
    QuickSortVariantArray(empty, 0, -1);
    EXPECT_TRUE(empty.isEmpty());

    // Values without an order among them end the sort, never hang it, and nothing is lost.
    QVariantList mixed;
    for (int i = 0; i < 40; ++i)
        mixed << ((i % 3) ? QVariant(i) : QVariant(QVariantList{i}));
    mixed[20] = QVariant(7);
    const qsizetype before = mixed.size();
    QuickSortVariantArray(mixed, 0, int(mixed.size() - 1));
    EXPECT_EQ(mixed.size(), before);
}

} // namespace
