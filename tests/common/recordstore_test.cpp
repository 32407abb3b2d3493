/*
 * Tests the line format that clsWatch and clsSearchmask share. Each record is written as one line
 * of "|name=value" pairs ending in "|\r\n". Inside a value, a bar, a line break or ESC becomes ESC
 * plus two hex digits, and a character outside Windows-1252 becomes ESC "U" plus six hex digits.
 * Records are built with AddField and then AddItem, read back with ReadText and checked through
 * WriteText, key lookups and 1-based positions. A later group drives a watch list through adds,
 * changes, deletes and positional reads and compares it step by step with PlainList, a simple
 * model in which a changed record moves to the end.
 */
#include "common/clsRecordStore.h"
#include "common/clsSearchmask.h"
#include "common/clsWatch.h"
#include "common/cp1252.h"
#include "platform/clock.h"
#include "support/RecordingMessageService.h"

#include <QStringList>
#include <functional>

#include <gtest/gtest.h>

namespace {

// The escape character. Inside a written value, ESC and two upper-case hex digits stand for the
// character with that code, so "|" is written as ESC "7C".
const QString ESC = QString(QChar(0x1B));

// Files one record built from name/value pairs.
template <class Store>
bool addRecord(Store& store, const QString& key, std::initializer_list<std::pair<QString, QString>> fields)
{
    // Drops any fields left from an unfinished record, so the new record holds only the given
    // pairs. If AddField refuses a bad or duplicate name, nothing is filed.
    store.ClearItemsFields();
    for (const auto& [name, value] : fields)
        if (!store.AddField(name, value))
            return false;
    // AddItem files the collected fields under the key. It fails when the key is already in use,
    // as AddFieldAndAddItemRefuse shows.
    return store.AddItem(key);
}

// The keys of a watch list in order, through its key field.
QStringList articleNos(const clsWatch& w)
{
    QStringList out;
    // Positions run from 1 to ItemCount. A record without an article_no field gives an empty
    // string here.
    for (int i = 1; i <= w.ItemCount(); ++i)
        out << w.ColValue(i, QStringLiteral("article_no"));
    return out;
}

class RecordStore : public ::testing::Test {
protected:
    // ReadText reports bad lines through the runtime-error handler; its boxes must not block.
    RecordingMessageService boxes;
};

} // namespace

TEST_F(RecordStore, WritesTheWatchRecordVector)
{
    clsWatch w;
    ASSERT_TRUE(addRecord(w, "110", {{"article_no", "110"}, {"title", "A|B\r\nC"}, {"memo", ""}}));
    // Traces the escapes: "|" becomes ESC "7C", CR becomes ESC "0D" and LF becomes ESC "0A", so
    // "A|B\r\nC" stays on one line. The empty memo is still written as "memo=", and the line
    // starts and ends with a bar.
    EXPECT_EQ(w.WriteText(), QStringLiteral("|article_no=110|title=A\x1B" "7CB\x1B" "0D\x1B" "0AC|memo=|\r\n"));
}

TEST_F(RecordStore, WritesLinesInRecordAndFieldOrder)
{
    struct Case {
        const char* name;
        std::function<void(clsWatch&)> build;
        QString text;
    };
    // Each case builds a fresh store and gives the exact text WriteText must produce. An empty
    // store writes nothing, while a record with no fields still writes a lone bar line.
    const Case cases[] = {
        {"empty store", [](clsWatch&) {}, ""},
        {"record without fields", [](clsWatch& w) { w.AddItem("x"); }, "|\r\n"},
        {"two records",
         [](clsWatch& w) {
             addRecord(w, "1", {{"a", "1"}, {"b", "2"}});
             // Only the first "=" separates name from value, so "x=y" needs no escape and is
             // written as it is.
             addRecord(w, "2", {{"c", "x=y"}});
         },
         "|a=1|b=2|\r\n|c=x=y|\r\n"},
        {"ESC escaped first", [](clsWatch& w) { addRecord(w, "1", {{"v", ESC + "0D|"}}); },
         "|v=" + ESC + "1B0D" + ESC + "7C|\r\n"},
        {"names as written", [](clsWatch& w) { addRecord(w, "1", {{"Article_No", "5"}}); }, "|Article_No=5|\r\n"},
    };
    for (const Case& c : cases) {
        clsWatch w;
        c.build(w);
        EXPECT_EQ(w.WriteText(), c.text) << c.name;
    }
}

TEST_F(RecordStore, ValuesRoundTripWhateverTheyHold)
{
    // The values hit every escape and its near misses: ESC alone, text that already looks like
    // escape codes, a lower-case code, ESC at the end, non-ASCII text and the empty string.
    const QString values[] = {
        "A|B\r\nC",
        ESC,
        ESC + "0D" + ESC + "0A" + ESC + "7C" + ESC + "1B",
        "\r\n|" + ESC + "|\r" + ESC + ESC + "1",
        ESC + "0d lower case",
        "ends in ESC" + ESC,
        "äöü€ \u4E2D = ==",
        "",
    };
    clsWatch w;
    int n = 0;
    for (const QString& v : values) {
        // Numbered keys both file the record and fill article_no, so each value can be found again
        // by its number.
        const QString key = QString::number(++n);
        ASSERT_TRUE(addRecord(w, key, {{"article_no", key}, {"v", v}}));
    }
    const QString text = w.WriteText();
    // Exactly one CRLF per record shows that no CR or LF inside a value reached the text
    // unescaped.
    EXPECT_EQ(text.count("\r\n"), int(std::size(values)));

    clsWatch back;
    back.ReadText(text);
    ASSERT_EQ(back.ItemCount(), int(std::size(values)));
    for (int i = 0; i < int(std::size(values)); ++i)
        EXPECT_EQ(back.ColValueByArticleNo(QString::number(i + 1), "v"), values[i]) << i;
    // Writing what was read must give the same text, byte for byte.
    EXPECT_EQ(back.WriteText(), text);
}

TEST_F(RecordStore, ReadsFilesWrittenBeforeTheSame)
{
    // Files written before ESC was escaped: a lone ESC stays, the three codes decode, lower
    // case codes are not codes.
    clsWatch w;
    w.ReadText("|article_no=1|v=a" + ESC + "b" + ESC + "0D" + ESC + "0A" + ESC + "7C" + ESC + "0d" + ESC + "|\r\n");
    EXPECT_EQ(w.ColValueByArticleNo("1", "v"), "a" + ESC + "b\r\n|" + ESC + "0d" + ESC);
}

// The files are Windows-1252. What the code page has no byte for is written as ESC "U" and
// the code point, and comes back from the file as it was written.
TEST_F(RecordStore, CharactersOutsideTheCodePageComeBackFromTheFile)
{
    struct Case {
        QString value;
        QByteArray inFile; // the value as the file holds it
    };
    // Characters the code page has, such as ü, €, Œ and ÿ, are written as their single bytes.
    // Others, including lone surrogate halves, become ESC "U" and six hex digits. An ESC already
    // in the value is written as ESC "1B", so a literal ESC "U01F381" cannot be taken for an
    // escaped character.
    const Case cases[] = {
        {QStringLiteral("Geschenk 🎁 für Anna → bis Freitag"),
         "Geschenk \x1BU01F381 f\xFCr Anna \x1BU002192 bis Freitag"},
        {QStringLiteral("Łódź"), "\x1BU000141\xF3" "d\x1BU00017A"},
        {QStringLiteral("sklep_łódź"), "sklep_\x1BU000142\xF3" "d\x1BU00017A"},
        {QStringLiteral("中 € Œ ÿ"), "\x1BU004E2D \x80 \x8C \xFF"},
        {QStringLiteral("a|b\r\n🎁") + ESC + QStringLiteral("U01F381"), "a\x1B" "7Cb\x1B" "0D\x1B" "0A\x1BU01F381\x1B" "1BU01F381"},
        {QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00), "\x1BU00D800x\x1BU00DC00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        clsWatch w;
        ASSERT_TRUE(addRecord(w, "1", {{"article_no", "1"}, {"memo", c.value}}));
        // The comparison uses the file's bytes after cp1252::encode, not the QString.
        const QByteArray file = cp1252::encode(w.WriteText());
        EXPECT_EQ(file, "|article_no=1|memo=" + c.inFile + "|\r\n");
        clsWatch back;
        back.ReadText(cp1252::decode(file));
        EXPECT_EQ(back.ColValueByArticleNo("1", "memo"), c.value);

        // The same value is used again as a clsSearchmask key and name. This checks that keys
        // survive the escapes and that ItemKey(1) returns the decoded key.
        clsSearchmask m;
        ASSERT_TRUE(addRecord(m, c.value, {{"key", c.value}, {"name", c.value}}));
        clsSearchmask mBack;
        mBack.ReadText(cp1252::decode(cp1252::encode(m.WriteText())));
        EXPECT_EQ(mBack.ColValueByKey(c.value, "name"), c.value);
        EXPECT_EQ(mBack.ItemKey(1), c.value);
    }
    // None of the reads may have raised a runtime-error box.
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Files written before the code point escape existed: the program wrote every ESC of a value as
// ESC "1B", so ESC "U" never stood in them for anything else. Each reads into the records it
// always held and is written again byte for byte.
TEST_F(RecordStore, FilesWrittenBeforeReadTheSameByteForByte)
{
    // Older bytes: "?" where the code page had no character, ESC inside values written as ESC
    // "1B", and the bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which Windows-1252 leaves undefined.
    // The last line has no article_no at all.
    const QByteArray watchFile =
        "|article_no=110012345678|article_name=Lampe \x1B" "7C Messing|subtitle=|currency=2|buyitnow_price=.5"
        "|memo=Geschenk f\xFCr Anna\x1B" "0D\x1B" "0Abis Freitag \x80|seller=sklep_?\xF3" "d?|remind=-1|\r\n"
        "|article_no=2|memo=\x1B" "1BU01F381 U01F381 \x1B" "1B\x1B" "1BU000041 \x81\x8D\x8F\x90\x9D|thumbhex=89504E47|\r\n"
        "|article_name=ohne Nummer|\r\n";
    const QByteArray searchFile =
        "|key=46368,5|name=Gr\xFC\xDF" "e ? \x84Lampe\x93|date=20261212101112|searchtext=lampe -defekt|categoryid=353|\r\n"
        "|key=search_form_save|name=|searchtext=\x1B" "1BU002192|\r\n";
    const QString esc = ESC;

    clsWatch w;
    w.ReadText(cp1252::decode(watchFile));
    ASSERT_EQ(w.ItemCount(), 3);
    EXPECT_EQ(w.ColValueByArticleNo("110012345678", "article_name"), "Lampe | Messing");
    // The byte 0x80 is the euro sign in this code page.
    EXPECT_EQ(w.ColValueByArticleNo("110012345678", "memo"), QStringLiteral("Geschenk für Anna\r\nbis Freitag €"));
    EXPECT_EQ(w.ColValueByArticleNo("110012345678", "seller"), QStringLiteral("sklep_?ód?"));
    // ESC "1B" decodes to a plain ESC, so ESC "1B" "U01F381" reads as ESC followed by text, not as
    // an escaped character. The five undefined bytes read as the matching C1 control characters.
    EXPECT_EQ(w.ColValueByArticleNo("2", "memo"), esc + QStringLiteral("U01F381 U01F381 ") + esc + esc +
                                                       QStringLiteral("U000041 \u0081\u008D\u008F\u0090\u009D"));
    // The keyless third line is found under the generated key k0.
    EXPECT_EQ(w.ColValueByArticleNo("k0", "article_name"), QStringLiteral("ohne Nummer"));
    // Re-encoding must reproduce the file exactly, so no value read from it is written with a
    // different escape.
    EXPECT_EQ(cp1252::encode(w.WriteText()), watchFile);

    clsSearchmask m;
    m.ReadText(cp1252::decode(searchFile));
    ASSERT_EQ(m.ItemCount(), 2);
    // The bytes 0x84 and 0x93 are the low and right double quotes of the code page.
    EXPECT_EQ(m.ColValueByKey("46368,5", "name"), QStringLiteral("Grüße ? „Lampe“"));
    EXPECT_EQ(m.ColValueByKey("search_form_save", "searchtext"), esc + QStringLiteral("U002192"));
    EXPECT_EQ(cp1252::encode(m.WriteText()), searchFile);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Lines share what equals the line before; what a line holds must never depend on it, however
// close its text comes to the value the line before gave.
TEST_F(RecordStore, EachLineReadsAsItsOwnWhateverTheLineBeforeHeld)
{
    const QString esc = ESC;
    struct Case {
        QString before; // the text of the line before
        QString line;
        QString name;
        QString expected;
    };
    // Each case pairs two lines whose texts or values are alike. They cover identical raw text, a
    // raw text equal to what the line before decoded to, the same value under another name, an
    // empty value after a filled one, and a field added before an unchanged empty one.
    const Case cases[] = {
        {"|key=1|v=0|", "|key=2|v=0|", "v", "0"},
        {"|key=1|v=a" + esc + "7Cb|", "|key=2|v=a" + esc + "7Cb|", "v", "a|b"},
        // The line before decoded to this line's raw text.
        {"|key=1|v=" + esc + "1B7C|", "|key=2|v=" + esc + "7C|", "v", "|"},
        {"|key=1|v=" + esc + "7C|", "|key=2|v=" + esc + "1B7C|", "v", esc + "7C"},
        {"|key=1|v=a|", "|key=2|w=a|", "w", "a"},
        {"|key=1|v=a|", "|key=2|v=|", "v", ""},
        {"|key=1|v=|", "|key=2|x=1|v=|", "v", ""},
    };
    for (const Case& c : cases) {
        clsSearchmask m;
        // Both lines are read into one clsSearchmask, where their key fields make them records 1
        // and 2.
        m.ReadText(c.before + "\r\n" + c.line + "\r\n");
        ASSERT_EQ(m.ItemCount(), 2) << c.line.toStdString();
        EXPECT_EQ(m.ColValueByKey("2", c.name), c.expected) << c.line.toStdString();
        // Writing back must give the input unchanged, so nothing shared between lines leaks into
        // the output.
        EXPECT_EQ(m.WriteText(), c.before + "\r\n" + c.line + "\r\n") << c.line.toStdString();
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(RecordStore, ReadTextKeysAndSkips)
{
    struct Case {
        const char* name;
        QString text;
        QStringList keys;   // through the key field, "" where the line had none
        QStringList lookups; // keys that must be found
    };
    // An empty line is skipped, but a line with no "=" or only a bar still makes a record. CRLF
    // and bare LF both end a line. A second line whose key matches in any case is dropped. Keyless
    // lines are found as k0, k1 and so on in reading order.
    const Case cases[] = {
        {"keyless, empty and =-less lines", "|a=1|\r\n\r\n|b=2|\r\n|noequals|\r\n|c=3|\r\n", {"", "", "", ""},
         {"k0", "k1", "k2", "k3"}},
        {"keyed lines between keyless ones", "|x=1|\r\n|article_no=7|\r\n|x=2|\r\n", {"", "7", ""}, {"k0", "7", "k1"}},
        {"key field in any case", "|Article_No=9|t=x|\r\n", {"9"}, {"9"}},
        {"empty key value gets a k key", "|article_no=|t=x|\r\n", {""}, {"k0"}},
        {"LF-only line ends", "|article_no=1|\n|article_no=2|\n|article_no=3|", {"1", "2", "3"}, {"1", "2", "3"}},
        {"mixed line ends", "|article_no=1|\r\n|article_no=2|\n\n|article_no=3|\r\n", {"1", "2", "3"}, {"1", "2", "3"}},
        {"lone bar line is a record without fields", "|\r\n|article_no=4|\r\n", {"", "4"}, {"k0", "4"}},
        {"duplicate key line dropped", "|article_no=1|v=a|\r\n|ARTICLE_NO=1|v=b|\r\n|article_no=2|\r\n", {"1", "2"},
         {"1", "2"}},
    };
    for (const Case& c : cases) {
        clsWatch w;
        w.ReadText(c.text);
        QStringList keys;
        for (int i = 1; i <= w.ItemCount(); ++i)
            keys << w.ColValue(i, "article_no");
        EXPECT_EQ(keys, c.keys) << c.name;
        for (const QString& k : c.lookups)
            EXPECT_TRUE(w.IsArticleWatched(k)) << c.name << " " << k.toStdString();
    }
}

// A generated key ("k" and a number) must not clash with a key a record brings, whichever comes
// first, and reading what was written must give back every record, however often.
TEST_F(RecordStore, GeneratedKeysNeverTakeAKeyInUse)
{
    struct Case {
        const char* name;
        QString text;
        int records;
    };
    // In a clsWatch, "key" is an ordinary field, so all three lines of "lines without fields" are
    // keyless records. Lines with no leading bar still count.
    const Case cases[] = {
        {"keyed k0 before keyless lines", "|article_no=k0|\r\n|a=1|\r\n|b=2|\r\n", 3},
        {"keyless lines before keyed k0 and k1", "|a=1|\r\n|b=2|\r\n|article_no=k0|\r\n|article_no=K1|\r\n", 4},
        {"keys k0 and k1 around keyless lines", "|a=1|\r\n|article_no=k1|\r\n|b=2|\r\n|article_no=k0|\r\n|c=3|\r\n", 5},
        {"lines without fields", "key=k0\ne\nx", 3},
        {"watch list with k keys",
         "|article_no=k0|t=x|\r\n|article_no=k1|\r\n|a=1|\r\n|\r\n|article_no=k3|\r\n|b=2|\r\n", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clsWatch w;
        w.ReadText(c.text);
        ASSERT_EQ(w.ItemCount(), c.records);
        EXPECT_TRUE(boxes.boxes.isEmpty());
        QString text = w.WriteText();
        // Generated keys are never written into the text, so three read-then-write rounds check
        // that the text settles and no records merge or vanish.
        for (int round = 0; round < 3; ++round) {
            clsWatch back;
            back.ReadText(text);
            ASSERT_EQ(back.ItemCount(), c.records) << round;
            EXPECT_EQ(back.WriteText(), text) << round;
            text = back.WriteText();
        }
        // Every record that brings its own key must still be found under it, even though keyless
        // records were given k keys beside it.
        for (const QString& key : articleNos(w)) {
            if (!key.isEmpty()) {
                EXPECT_TRUE(w.IsArticleWatched(key)) << key.toStdString();
            }
        }
    }
    // The same in a store keyed by "key": a mask named k0 and two keyless lines.
    clsSearchmask m;
    // Here "key" is the key field, so the first line takes k0 and the two keyless lines must get
    // other generated keys.
    m.ReadText("key=k0\ne\nx");
    ASSERT_EQ(m.ItemCount(), 3);
    clsSearchmask back;
    back.ReadText(m.WriteText());
    EXPECT_EQ(back.ItemCount(), 3);
    EXPECT_TRUE(back.KeyExists("k0"));
}

TEST_F(RecordStore, ReadTextSplitsFieldsAtFirstEquals)
{
    clsSearchmask m;
    // The key field name matches in any case (KEY), a value keeps every "=" after the first, and
    // "=nameless" makes a field with an empty name.
    m.ReadText("|KEY=m1|text=a=b=c|empty=|=nameless|\r\n");
    ASSERT_EQ(m.ItemCount(), 1);
    EXPECT_TRUE(m.KeyExists("m1"));
    // Key lookups ignore case, so M1 finds m1.
    EXPECT_EQ(m.ColValueByKey("M1", "text"), "a=b=c");
    EXPECT_EQ(m.ColValueByKey("m1", "key"), "m1");
    EXPECT_EQ(m.ColValueByKey("m1", ""), "nameless");
    // Names are written back as they were read, KEY included, not folded to lower case.
    EXPECT_EQ(m.WriteText(), "|KEY=m1|text=a=b=c|empty=|=nameless|\r\n");
}

TEST_F(RecordStore, DuplicateKeyFieldKeepsTheFirstValue)
{
    clsWatch w;
    // Article_No repeats the key field in another case. The first value keys the record, the first
    // title is kept, and a later distinct field such as memo is kept too.
    w.ReadText("|article_no=1|title=first|Article_No=2|TITLE=second|memo=m|\r\n");
    ASSERT_EQ(w.ItemCount(), 1);
    EXPECT_TRUE(w.IsArticleWatched("1"));
    EXPECT_FALSE(w.IsArticleWatched("2"));
    EXPECT_EQ(w.ColValueByArticleNo("1", "article_no"), "1");
    EXPECT_EQ(w.ColValueByArticleNo("1", "title"), "first");
    EXPECT_EQ(w.ColValueByArticleNo("1", "memo"), "m");
}

TEST_F(RecordStore, EmptyTextKeepsRecordsAnyOtherReplaces)
{
    clsWatch w;
    addRecord(w, "1", {{"article_no", "1"}});
    // Empty text leaves the store as it was. "\r\n" holds no record yet clears the store, and any
    // other text replaces all records.
    w.ReadText("");
    EXPECT_EQ(articleNos(w), QStringList{"1"});
    w.ReadText("\r\n");
    EXPECT_EQ(w.ItemCount(), 0);
    addRecord(w, "1", {{"article_no", "1"}});
    w.ReadText("|article_no=2|\r\n");
    EXPECT_EQ(articleNos(w), QStringList{"2"});
}

TEST_F(RecordStore, ReadTextDropsAHalfBuiltRecord)
{
    clsWatch w;
    // A field added without AddItem is a half-built record. ReadText must discard it, so the
    // record filed next does not pick it up.
    w.AddField("left", "over");
    w.ReadText("|article_no=1|\r\n");
    ASSERT_TRUE(w.AddItem("2"));
    EXPECT_EQ(w.ColValueByArticleNo("2", "left"), "");
    // The record filed under 2 has no fields, so it writes a lone bar line.
    EXPECT_EQ(w.WriteText(), "|article_no=1|\r\n|\r\n");
}

TEST_F(RecordStore, AddFieldAndAddItemRefuse)
{
    clsWatch w;
    ASSERT_TRUE(w.AddField("a", "1"));
    // Field names must be unique in any case. A name may not hold a bar, an equals sign, CR or LF,
    // since each would break the line format.
    EXPECT_FALSE(w.AddField("A", "2"));
    for (const char* bad : {"x|y", "x=y", "x\ry", "x\ny", "|", "="})
        EXPECT_FALSE(w.AddField(bad, "v")) << bad;
    ASSERT_TRUE(w.AddItem("K1"));
    // Keys match without regard to case, so K1 is found as k1.
    EXPECT_EQ(w.ColValueByArticleNo("k1", "a"), "1");

    ASSERT_TRUE(w.AddField("b", "3"));
    // k1 is already taken as K1, so AddItem fails.
    EXPECT_FALSE(w.AddItem("k1"));
    // The refused record is still under construction and can be filed under another key.
    ASSERT_TRUE(w.AddItem("k2"));
    EXPECT_EQ(w.ColValueByArticleNo("k2", "b"), "3");
    EXPECT_EQ(w.ColValueByArticleNo("k1", "b"), "");
    EXPECT_EQ(w.ItemCount(), 2);

    w.AddField("c", "4");
    // ClearItemsFields drops the pending c field, so k3 is filed with no fields.
    w.ClearItemsFields();
    ASSERT_TRUE(w.AddItem("k3"));
    EXPECT_EQ(w.WriteText(), "|a=1|\r\n|b=3|\r\n|\r\n");
}

TEST_F(RecordStore, LookupsOfMissingThingsAreEmpty)
{
    clsSearchmask m;
    addRecord(m, "a", {{"key", "a"}, {"f", "1"}});
    // Positions outside 1..ItemCount, unknown fields and unknown keys all give an empty string.
    // Field names and keys match in any case.
    EXPECT_EQ(m.ColValue(0, "f"), "");
    EXPECT_EQ(m.ColValue(2, "f"), "");
    EXPECT_EQ(m.ColValue(-5, "f"), "");
    EXPECT_EQ(m.ColValue(1, "g"), "");
    EXPECT_EQ(m.ColValue(1, "F"), "1");
    EXPECT_EQ(m.ColValueByKey("b", "f"), "");
    EXPECT_FALSE(m.KeyExists("b"));
    EXPECT_TRUE(m.KeyExists("A"));
}

TEST_F(RecordStore, ModifyItemMovesRecordAndFieldToTheEnd)
{
    clsWatch w;
    addRecord(w, "1", {{"article_no", "1"}, {"a", "x"}, {"b", "y"}});
    addRecord(w, "2", {{"article_no", "2"}});
    addRecord(w, "3", {{"article_no", "3"}});

    // ModifyItem takes the record out and appends it at the end. It drops the old field of that
    // name in any case and appends the new one under the name as given, so "a=x" gives way to
    // "A=new" after b.
    w.ModifyItem("1", "A", "new");
    EXPECT_EQ(articleNos(w), (QStringList{"2", "3", "1"}));
    EXPECT_EQ(w.ColValue(w.ItemCount(), "a"), "new");
    EXPECT_EQ(w.WriteText(), "|article_no=2|\r\n|article_no=3|\r\n|article_no=1|b=y|A=new|\r\n");

    w.ModifyItem("2", "memo", "m");
    EXPECT_EQ(articleNos(w), (QStringList{"3", "1", "2"}));
    EXPECT_EQ(w.ColValue(3, "memo"), "m");

    const QString before = w.WriteText();
    // An unknown key, a field name with a bar and deleting an unknown key must all leave the text
    // unchanged.
    w.ModifyItem("9", "memo", "m");
    w.ModifyItem("3", "bad|name", "m");
    w.DelItem("9");
    EXPECT_EQ(w.WriteText(), before);

    // DelItem removes the record and frees its key, so adding 1 again files it at the end.
    w.DelItem("1");
    EXPECT_EQ(articleNos(w), (QStringList{"3", "2"}));
    EXPECT_FALSE(w.IsArticleWatched("1"));
    ASSERT_TRUE(addRecord(w, "1", {{"article_no", "1"}}));
    EXPECT_EQ(articleNos(w), (QStringList{"3", "2", "1"}));
}

namespace {

// One step on a watch list: a record filed with its "article_no", a field changed, a record
// deleted, or every record read by its position (which a store may use to tidy up).
struct StoreOp {
    enum Kind { Add, Modify, Del, ReadAll } kind;
    QString key;
    QString field;
    QString value;
};

// Helpers that name each step. Only modify carries a field and a value.
StoreOp add(const QString& key) { return {StoreOp::Add, key, {}, {}}; }
StoreOp modify(const QString& key, const QString& field, const QString& value) { return {StoreOp::Modify, key, field, value}; }
StoreOp del(const QString& key) { return {StoreOp::Del, key, {}, {}}; }
StoreOp readAll() { return {StoreOp::ReadAll, {}, {}, {}}; }

// Runs one step on the real store. Add files a record that holds only its article_no under the
// same key, and ReadAll reads every position and discards the values.
void apply(clsWatch& w, const StoreOp& op)
{
    switch (op.kind) {
    case StoreOp::Add: addRecord(w, op.key, {{"article_no", op.key}}); break;
    case StoreOp::Modify: w.ModifyItem(op.key, op.field, op.value); break;
    case StoreOp::Del: w.DelItem(op.key); break;
    case StoreOp::ReadAll:
        for (int i = 1; i <= w.ItemCount(); ++i)
            w.ColValue(i, "article_no");
        break;
    }
}

// The watch list as the plainest list of records can hold it: a change takes the record out
// and puts it back at the end.
struct PlainList {
    struct Record {
        QString key;
        QList<std::pair<QString, QString>> fields;
    };
    QList<Record> records;

    // A linear search with the same case-insensitive key match as the store. It gives -1 when the
    // key is absent.
    qsizetype find(const QString& key) const
    {
        for (qsizetype i = 0; i < records.size(); ++i)
            if (records[i].key.compare(key, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    void apply(const StoreOp& op)
    {
        // Adding an existing key, and deleting or changing a missing one, change nothing, just as
        // the store refuses them.
        const qsizetype at = find(op.key);
        if (op.kind == StoreOp::Add && at < 0)
            records.append({op.key, {{"article_no", op.key}}});
        if (op.kind == StoreOp::Del && at >= 0)
            records.removeAt(at);
        if (op.kind == StoreOp::Modify && at >= 0) {
            Record r = records.takeAt(at);
            // Removes every field of that name in any case. The f-- keeps the index on the element
            // that moved into the removed slot.
            for (qsizetype f = 0; f < r.fields.size(); ++f)
                if (r.fields[f].first.compare(op.field, Qt::CaseInsensitive) == 0)
                    r.fields.removeAt(f--);
            r.fields.append({op.field, op.value});
            records.append(r);
        }
    }
    // Writes the store's line format without escaping, which the keys, field names and step
    // numbers used here never need.
    QString text() const
    {
        QString out;
        for (const Record& r : records) {
            for (const auto& [name, value] : r.fields)
                out += "|" + name + "=" + value;
            out += "|\r\n";
        }
        return out;
    }
};

} // namespace

// Changing and deleting find their record by its key; the order of the file stays what it
// always was: a changed record goes to the end, its changed field last in it.
TEST_F(RecordStore, ChangesAndDeletionsKeepTheFileOrder)
{
    struct Case {
        const char* name;
        std::vector<StoreOp> ops;
        QString text;
    };
    // A change or delete of a key that was already deleted is ignored. Adding a deleted key again
    // files it at the end.
    const Case cases[] = {
        {"a note on the first", {add("1"), add("2"), add("3"), modify("1", "memo", "x")},
         "|article_no=2|\r\n|article_no=3|\r\n|article_no=1|memo=x|\r\n"},
        {"the last changed twice stays last, one field",
         {add("1"), add("2"), modify("2", "memo", "a"), modify("2", "MEMO", "b")},
         "|article_no=1|\r\n|article_no=2|MEMO=b|\r\n"},
        {"a note on every row keeps the order",
         {add("1"), add("2"), add("3"), modify("1", "memo", "n"), modify("2", "memo", "n"), modify("3", "memo", "n")},
         "|article_no=1|memo=n|\r\n|article_no=2|memo=n|\r\n|article_no=3|memo=n|\r\n"},
        {"changed from the last to the first turns the order round",
         {add("1"), add("2"), add("3"), add("4"), modify("4", "m", "4"), modify("3", "m", "3"), modify("2", "m", "2"),
          modify("1", "m", "1")},
         "|article_no=4|m=4|\r\n|article_no=3|m=3|\r\n|article_no=2|m=2|\r\n|article_no=1|m=1|\r\n"},
        {"delete, change, add the deleted again",
         {add("1"), add("2"), add("3"), del("2"), modify("1", "memo", "m"), add("2")},
         "|article_no=3|\r\n|article_no=1|memo=m|\r\n|article_no=2|\r\n"},
        {"every other deleted, then the rest changed",
         {add("1"), add("2"), add("3"), add("4"), add("5"), add("6"), del("2"), del("4"), del("6"),
          modify("3", "thumbhex", "FF"), modify("1", "memo", "a"), modify("5", "memo", "b")},
         "|article_no=3|thumbhex=FF|\r\n|article_no=1|memo=a|\r\n|article_no=5|memo=b|\r\n"},
        {"the last deleted, the one before changed",
         {add("1"), add("2"), add("3"), del("3"), modify("2", "memo", "x"), modify("1", "memo", "y")},
         "|article_no=2|memo=x|\r\n|article_no=1|memo=y|\r\n"},
        {"read by position between the changes",
         {add("1"), add("2"), add("3"), modify("1", "memo", "a"), readAll(), modify("2", "memo", "b"), del("3"),
          readAll(), add("3"), modify("1", "memo", "c")},
         "|article_no=2|memo=b|\r\n|article_no=3|\r\n|article_no=1|memo=c|\r\n"},
        {"all deleted, then added", {add("1"), add("2"), del("1"), del("2"), add("3"), add("1")},
         "|article_no=3|\r\n|article_no=1|\r\n"},
        {"a deleted key changed and deleted again",
         {add("1"), add("2"), del("1"), modify("1", "memo", "x"), del("1"), modify("2", "memo", "y")},
         "|article_no=2|memo=y|\r\n"},
        {"keys in another case", {add("a1"), add("b2"), modify("A1", "memo", "x"), del("B2"), add("B2")},
         "|article_no=a1|memo=x|\r\n|article_no=B2|\r\n"},
    };
    for (const Case& c : cases) {
        clsWatch w;
        for (const StoreOp& op : c.ops)
            apply(w, op);
        EXPECT_EQ(w.WriteText(), c.text) << c.name;
        // The CRLF count equals the record count because no test value holds a line break.
        EXPECT_EQ(w.ItemCount(), c.text.count("\r\n")) << c.name;
        // Positions read after the changes give the records in the file's order.
        clsWatch back;
        back.ReadText(c.text);
        // Reading the expected text afresh gives positions in file order. The changed store's
        // positions must match them.
        EXPECT_EQ(articleNos(w), articleNos(back)) << c.name;
    }
}

// A long run of changes, deletions and additions over a few keys, reads by position now and
// then: the file is at every step what the plain list of records gives.
TEST_F(RecordStore, LongRunsOfChangesKeepTheFileOrder)
{
    clsWatch w;
    PlainList plain;
    // A fixed seed and a linear congruential step make the run the same every time.
    quint32 seed = 12345;
    const auto next = [&seed](quint32 range) {
        seed = seed * 1103515245u + 12345u;
        // Takes the upper bits of the state and reduces them to 0..range-1.
        return (seed >> 16) % range;
    };
    for (int step = 0; step < 3000; ++step) {
        // Only forty keys keep collisions frequent, so adds of existing keys, deletes of missing
        // ones and repeated changes all occur.
        const QString key = QString::number(next(40));
        StoreOp op;
        // Of every ten steps, three add, two delete, one reads all positions and four change one
        // of three fields.
        switch (next(10)) {
        case 0:
        case 1:
        case 2: op = add(key); break;
        case 3:
        case 4: op = del(key); break;
        case 5: op = readAll(); break;
        default: op = modify(key, QStringLiteral("f%1").arg(next(3)), QString::number(step)); break;
        }
        apply(w, op);
        plain.apply(op);
        ASSERT_EQ(w.ItemCount(), plain.records.size()) << "step " << step;
        // The text is compared every fiftieth step and right after each positional read.
        if (step % 50 == 0 || op.kind == StoreOp::ReadAll) {
            ASSERT_EQ(w.WriteText(), plain.text()) << "step " << step;
        }
    }
    EXPECT_EQ(w.WriteText(), plain.text());
    for (int i = 1; i <= w.ItemCount(); ++i)
        EXPECT_EQ(w.ColValue(i, "article_no"), plain.records[i - 1].key) << i;
}

TEST_F(RecordStore, FreeKeyIsTheTimeStampAndNeverTaken)
{
    // A fixed clock makes the key predictable. The fraction .25 of the expected key is the six
    // hours of 06:00 as a share of a day.
    Clock::setFixedUtc(QDateTime(QDate(2024, 7, 15), QTime(4, 0), Qt::UTC)); // 06:00 in Berlin
    clsSearchmask m;
    const QString first = m.f_GetFreeKey();
    EXPECT_EQ(first, "45488.25");
    addRecord(m, first, {{"key", first}});
    // The clock stands still: the next key must still be a different one.
    const QString second = m.f_GetFreeKey();
    EXPECT_NE(second, first);
    EXPECT_FALSE(m.KeyExists(second));
    // The second key differs from the first, yet lies within a millionth of the same time stamp.
    EXPECT_NEAR(second.toDouble(), 45488.25, 1e-6);
    // Clears the fixed clock, so later tests see real time.
    Clock::clearFixed();
}

TEST(RecordStoreGlobals, StoresAreDefaultConstructible)
{
    // These are compile-time checks; SUCCEED only marks the test as run.
    static_assert(std::is_default_constructible_v<clsWatch>);
    static_assert(std::is_default_constructible_v<clsSearchmask>);
    SUCCEED();
}
