/*
 * Tests the category file reader and writer against small byte fixtures written into a temporary
 * data directory. The cases cover id masking, the header's version and day, name lookup by id, the
 * main-category block with its comma-delimited flag list, full reads where an empty parent repeats
 * the one before, and the byte-exact writer. The fixture points g_DataPath, g_CatFile and
 * g_MainCatIDList at fresh values before each test, so every reader sees the file that
 * writeFixture wrote. The later tests check that every reader skips the same damaged lines and
 * reports them once per distinct file in a run, which is why they bump the header version and
 * clear the category tree between readings.
 */
#include "common/files.h"
#include "core/globals.h"
#include "model/catfile.h"
#include "model/categorytree.h"
#include "support/FileBytes.h"
#include "support/RecordingMessageService.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Two main categories (353 and 11116, masked "15A" and "2B57"), then three subcategories:
// the second shares the parent of the first and leaves it empty, the third's name holds ";".
const QByteArray kFixture = "123456;08.12.2026\r\n"
                            "15A;0;Antiquit\xe4ten & Kunst\r\n"
                            "2B57;0;Auto & Motorrad\r\n"
                            "3D3;161;Bilder\r\n"
                            "3D2;;M\xf6" "bel\r\n"
                            "3D1;2B6C;Teile;Zubeh\xf6r\r\n";

// Gives each test its own temporary directory and message recorder, and resets the globals the
// readers depend on.
class CatFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the directory cannot be made, the test stops here, before any global can point into
        // it.
        ASSERT_TRUE(dir.isValid());
        // The trailing slash is needed because file paths are built by plain concatenation onto
        // g_DataPath.
        g_DataPath = dir.path() + u'/';
        g_CatFile = g_DataPath + QStringLiteral("cat.dat");
        // A lone comma is the empty state of the flag list; MainBlockEndsAtTheFirstSubcategory
        // expects it back whenever no main category is read.
        g_MainCatIDList = QStringLiteral(",");
    }
    // With no argument it writes the shared fixture; other tests pass their own bytes, including
    // damaged ones.
    void writeFixture(const QByteArray& bytes = kFixture) { writeBytes(g_CatFile, bytes); }

    QTemporaryDir dir;
    // Tests read the messages raised by the code under test from boxes.boxes, checking their
    // count, title and prompt.
    RecordingMessageService boxes;
};

TEST_F(CatFile, MaskedIdsReadBackForTheWholeRange)
{
    EXPECT_EQ(f_MaskCatID(353), QStringLiteral("15A"));
    EXPECT_EQ(f_MaskCatID(11116), QStringLiteral("2B57"));
    // Each id must survive the round trip through mask and unmask, up to the largest qint32.
    for (qint32 id : {1, 59, 60, 353, 11116, 0x7FFFFFFF, 0x12345678})
        EXPECT_EQ(f_UnmaskCatID(f_MaskCatID(id)), id) << id;
    // Unmasking must refuse whole strings that are empty, contain other letters, have nine
    // characters, carry a sign, surrounding whitespace or an 0x prefix, returning an empty
    // optional rather than a partly parsed value.
    for (const char* bad : {"", "XYZ", "123456789", "-1", "+3D3", " 3D3", "3D3 ", "\t3D3", "0x3D3"})
        EXPECT_FALSE(f_UnmaskCatID(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST_F(CatFile, HeaderGivesVersionAndDay)
{
    // The day is preset so the next check proves that a missing file clears it.
    QString day = QStringLiteral("old");
    EXPECT_EQ(f_GetCatversion(day), 0);
    EXPECT_EQ(day, QString());

    writeFixture();
    EXPECT_EQ(f_GetCatversion(day), 123456);
    EXPECT_EQ(day, QStringLiteral("08.12.2026"));

    // A negative version reads as 0, yet the day is still taken, so the two header fields are
    // judged separately.
    writeFixture("-5;01.01.2020\r\n");
    EXPECT_EQ(f_GetCatversion(day), 0);
    EXPECT_EQ(day, QStringLiteral("01.01.2020"));
    // A version that is not a number also reads as 0.
    writeFixture("abc;01.01.2020\r\n");
    EXPECT_EQ(f_GetCatversion(day), 0);
}

TEST_F(CatFile, NamesAreFoundByIdAndKeepTheirSemicolons)
{
    // Without a file, the lookup returns an empty string.
    EXPECT_EQ(f_SearchCatNameByID(353), QString());
    writeFixture();
    // The file's bytes are Latin-1, so 0xE4 must come back as ä.
    EXPECT_EQ(f_SearchCatNameByID(353), QStringLiteral("Antiquitäten & Kunst"));
    // This line has an empty parent field and must still be found by its id.
    EXPECT_EQ(f_SearchCatNameByID(1001), QStringLiteral("Möbel"));
    // Only the first two semicolons split the line; everything after the second one is the name.
    EXPECT_EQ(f_SearchCatNameByID(1002), QStringLiteral("Teile;Zubehör"));
    // Id 0 is what main categories carry as a parent, not a category of its own, so it finds
    // nothing.
    EXPECT_EQ(f_SearchCatNameByID(0), QString());
    EXPECT_EQ(f_SearchCatNameByID(4711), QString());
    // Plain lookups in a good file must raise no message.
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(CatFile, MainBlockEndsAtTheFirstSubcategory)
{
    // A missing file gives an empty optional and leaves the flag list as it was.
    EXPECT_FALSE(f_ReadMainCategories().has_value());
    EXPECT_EQ(g_MainCatIDList, QStringLiteral(","));

    writeFixture();
    const auto mains = f_ReadMainCategories();
    ASSERT_TRUE(mains.has_value());
    ASSERT_EQ(mains->size(), 2);
    EXPECT_EQ((*mains)[0].id, 353);
    EXPECT_EQ((*mains)[1].id, 11116);
    EXPECT_EQ((*mains)[1].name, QStringLiteral("Auto & Motorrad"));
    // Each id is wrapped in commas, so a test for ",id," matches whole ids only.
    EXPECT_EQ(g_MainCatIDList, QStringLiteral(",353,11116,"));

    // When the first category line is already a subcategory, the read succeeds with no mains and
    // the flag list goes back to a lone comma.
    writeFixture("1;01.01.2020\r\n3D3;161;Bilder\r\n");
    ASSERT_TRUE(f_ReadMainCategories().has_value());
    EXPECT_EQ(g_MainCatIDList, QStringLiteral(","));
}

TEST_F(CatFile, FlagListMatchesWholeIdsOnly)
{
    writeFixture();
    ASSERT_TRUE(f_ReadMainCategories().has_value());
    // 35, 53, 1116 and 111160 are fragments or extensions of listed ids; the comma delimiters must
    // keep them from matching, as they must for 0 and -353.
    const struct {
        qint32 id;
        bool listed;
    } cases[] = {{353, true}, {11116, true}, {35, false}, {53, false}, {1116, false},
                 {111160, false}, {0, false}, {-353, false}, {1000, false}};
    for (const auto& c : cases)
        EXPECT_EQ(f_IsCatIDInFlagList(c.id), c.listed) << c.id;
}

TEST_F(CatFile, EmptyParentFollowsTheLineBefore)
{
    writeFixture();
    // Mains come first and subcategories follow in file order, so index 2 is the first
    // subcategory.
    const QList<CatEntry> all = f_ReadCatFile();
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all[2].id, 1000);
    EXPECT_EQ(all[2].parent, 353);
    // The "3D2;;" line has an empty parent and takes 353 from the line before.
    EXPECT_EQ(all[3].id, 1001);
    EXPECT_EQ(all[3].parent, 353);
    // The parent column "2B6C" must yield 11116.
    EXPECT_EQ(all[4].parent, 11116);
}

TEST_F(CatFile, WriterProducesTheFileByteForByte)
{
    // CatEntry is filled as {id, parent, name}.
    const QList<CatEntry> mains = {{353, 0, QStringLiteral("Antiquitäten & Kunst")},
                                   {11116, 0, QStringLiteral("Auto & Motorrad")}};
    const QList<CatEntry> others = {{1000, 353, QStringLiteral("Bilder")},
                                    {1001, 353, QStringLiteral("Möbel")},
                                    {1002, 11116, QStringLiteral("Teile;Zubehör")}};
    // The others list gives Möbel its parent 353 explicitly, yet the fixture holds "3D2;;", so the
    // writer must leave a parent empty when it equals the one before. It must also write Latin-1
    // and CRLF line ends.
    ASSERT_TRUE(f_WriteCatFile(123456, QDate(2026, 12, 8), mains, others));
    EXPECT_EQ(readBytes(g_CatFile), kFixture);
}

TEST_F(CatFile, MalformedLineIsReportedAndSkipped)
{
    // "ZZZ" is not a readable id; the main category after it must still be read.
    writeFixture("1;01.01.2020\r\nZZZ;0;Kaputt\r\n15A;0;Kunst\r\n");
    const auto mains = f_ReadMainCategories();
    ASSERT_TRUE(mains.has_value());
    ASSERT_EQ(mains->size(), 1);
    EXPECT_EQ((*mains)[0].id, 353);
    // One message for the one bad line, naming s_FillCatCombo, the reader name that
    // f_ReadMainCategories reports under.
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("s_FillCatCombo")));
}

// Twenty damaged lines among good ones: every reading uses the good lines and tells the user
// once, with the number of lines it left out, not once per line. (Each reading gets a file of
// its own: the same file is told only once a run.)
TEST_F(CatFile, ADamagedFileIsToldOncePerReading)
{
    int version = 0;
    // Each call bumps the header version, so every reading meets a file it has not reported
    // before.
    const auto writeDamaged = [&] {
        QByteArray bytes = QByteArray::number(++version) + ";01.01.2020\r\n15A;0;Antiquit\xe4ten\r\n";
        for (int i = 0; i < 20; ++i)
            bytes += "ZZ" + QByteArray::number(i) + ";0;Kaputt\r\n";
        bytes += "2B57;0;Auto\r\n3D3;161;Bilder\r\n";
        writeBytes(g_CatFile, bytes);
    };
    // Starts from an empty tree so no earlier category state carries into these readings.
    s_ClearCategoryTree();

    // reader is the name each case expects to find in the prompt.
    struct Case {
        const char* reader;
        std::function<QString()> read;
        QString expected;
    };
    // The path lookup reports under f_SearchCatNameByID; the main read runs past the bad lines to
    // Auto, so skipped lines do not end the main block.
    const Case cases[] = {
        {"f_SearchCatNameByID", [] { return f_SearchCatNameByID(1000); }, QStringLiteral("Bilder")},
        {"f_SearchCatNameByID", [] { return f_GetCategoryPathByID(11116); }, QStringLiteral("../Auto")},
        {"s_FillCatCombo",
         [] {
             QStringList names;
             for (const CatEntry& c : f_ReadMainCategories().value_or(QList<CatEntry>()))
                 names << c.name;
             return names.join(u',');
         },
         QStringLiteral("Antiquitäten,Auto")},
        {"s_ReadCategoryTree", [] { return QString::number(f_ReadCatFile().size()); }, QStringLiteral("3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        // Clearing the recorder and rewriting the file before each case keeps each case's count to
        // its own reading.
        boxes.boxes.clear();
        writeDamaged();
        EXPECT_EQ(c.read(), c.expected);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Kobrinta Laufzeitfehler"));
        EXPECT_TRUE(boxes.boxes[0].prompt.contains(QLatin1String(c.reader)));
        // A single message carries the total of 20, not one message per line.
        EXPECT_TRUE(boxes.boxes[0].prompt.contains(f_CatFileUnreadableText(20))) << boxes.boxes[0].prompt.toStdString();
    }
    // The text switches between plural and singular by count.
    EXPECT_EQ(f_CatFileUnreadableText(20), QStringLiteral("20 unlesbare Zeilen in der Kategoriedatei übersprungen"));
    EXPECT_EQ(f_CatFileUnreadableText(1), QStringLiteral("1 unlesbare Zeile in der Kategoriedatei übersprungen"));
}

// The same damaged file is told once a run, whichever reader meets it first (the closing's
// reading of a name included); a file that changed is told again.
TEST_F(CatFile, TheSameDamagedFileIsToldOnceARun)
{
    // One bad line between the two mains.
    writeFixture("1;01.01.2020\r\n15A;0;Antiquit\xe4ten\r\nZZ1;0;Kaputt\r\n2B57;0;Auto\r\n3D3;161;Bilder\r\n");
    s_ClearCategoryTree();
    ASSERT_TRUE(f_ReadMainCategories().has_value());
    EXPECT_EQ(boxes.boxes.size(), 1);
    // Two rounds of all three readers on the unchanged file must add no message.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(f_ReadMainCategories()->size(), 2);
        EXPECT_EQ(f_SearchCatNameByID(1000), QStringLiteral("Bilder"));
        EXPECT_EQ(f_ReadCatFile().size(), 3);
    }
    EXPECT_EQ(boxes.boxes.size(), 1);

    // Only the header version differs, which is enough for the file to count as changed and be
    // reported again.
    writeFixture("2;01.01.2020\r\n15A;0;Antiquit\xe4ten\r\nZZ1;0;Kaputt\r\n2B57;0;Auto\r\n3D3;161;Bilder\r\n");
    EXPECT_EQ(f_SearchCatNameByID(1000), QStringLiteral("Bilder"));
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_TRUE(boxes.boxes[1].prompt.contains(f_CatFileUnreadableText(1)));
    // Once the changed file has been reported, other readers stay silent.
    EXPECT_EQ(f_ReadMainCategories()->size(), 2);
    EXPECT_EQ(boxes.boxes.size(), 2);
}

// Title of the message the category tree raises when lines are missing.
const QString kInconsistentTitle = QStringLiteral("Inkonsistente Kategorienstruktur");

// Category lines after the two main categories 353 ("15A") and 11116 ("2B57"), damaged and good:
// every reader keeps the same categories, none of the damaged lines turns up as a category
// without a name or as a main category, the count the user is told is the number of lines the
// readers left out, and the tree says that the file is inconsistent whenever one was left out.
// Ids: 1000 "3D3", 1001 "3D2", 1002 "3D1", 1003 "3D0", 1007 "3D4", 101 "5E", 3 "38".
TEST_F(CatFile, EveryReaderLeavesOutTheSameDamagedLines)
{
    // The rules the cases pin down: an empty parent repeats the last kept line's parent, and it
    // has none after a dropped line or at the first subcategory. A parent must already be defined
    // above. A main category after the subcategories, a second use of an id, and whitespace, signs
    // or 0x around a field all drop the line.
    const struct {
        const char* name;
        QByteArray lines;
        QList<std::pair<qint32, qint32>> kept; // (id, parent) of the case's lines, in file order
        QList<qint32> leftOut;                  // ids of lines left out (where the id is readable)
        qint32 count;                           // lines left out
    } cases[] = {
        {"good lines, an empty parent repeating the one before",
         "3D3;161;Bilder\r\n3D2;;M\xf6" "bel\r\n3D1;2B6C;Teile;Zubeh\xf6r\r\n3D0;;Reifen\r\n",
         {{1000, 353}, {1001, 353}, {1002, 11116}, {1003, 11116}}, {}, 0},
        {"a line without a name, and the line leaning on its parent",
         "3D3;161;Bilder\r\n5E;161\r\n3D2;;M\xf6" "bel\r\n3D1;2B6C;Teile\r\n",
         {{1000, 353}, {1002, 11116}}, {101, 1001}, 2},
        {"the first subcategory without its parent, and the lines after it",
         "5E;;Reifen\r\n3D2;;M\xf6" "bel\r\n3D3;;Bilder\r\n3D1;2B6C;Teile\r\n",
         {{1002, 11116}}, {101, 1001, 1000}, 3},
        {"the first subcategory cut after its id",
         "5E\r\n3D2;;M\xf6" "bel\r\n3D1;2B6C;Teile\r\n3D0;;Reifen\r\n",
         {{1002, 11116}, {1003, 11116}}, {101, 1001}, 2},
        {"two damaged lines and the two under them",
         "5E;;Reifen\r\n3D2;;M\xf6" "bel\r\n3D1;2B6C;Teile\r\n3D3;161\r\n3D0;;Felgen\r\n",
         {{1002, 11116}}, {101, 1001, 1000, 1003}, 4},
        {"a subcategory before its parent, with its child",
         "3D2;3E8;M\xf6" "bel\r\n3D0;3E9;St\xfchle\r\n3D3;161;Bilder\r\n3D1;2B6C;Teile\r\n",
         {{1000, 353}, {1002, 11116}}, {1001, 1003}, 2},
        {"a main category after the subcategories",
         "3D3;161;Bilder\r\n5E;0;Reifen\r\n3D1;2B6C;Teile\r\n", {{1000, 353}, {1002, 11116}}, {101}, 1},
        {"an id twice", "3D3;161;Bilder\r\n3D3;;Doppelt\r\n3D1;2B6C;Teile\r\n",
         {{1000, 353}, {1002, 11116}}, {}, 1},
        {"a damaged id takes the lines repeating its parent along",
         "ZZ9;161;Notebooks\r\n3D3;;Bilder\r\n3D2;;M\xf6" "bel\r\n3D1;2B6C;Teile\r\n3D0;;Reifen\r\n",
         {{1002, 11116}, {1003, 11116}}, {1000, 1001}, 3},
        {"an id twice, and the line repeating its parent",
         "3D3;161;Bilder\r\n3D3;2B6C;Doppelt\r\n3D2;;M\xf6" "bel\r\n3D1;2B6C;Teile\r\n",
         {{1000, 353}, {1002, 11116}}, {1001}, 2},
        {"a parent written with 0x, and the line repeating it",
         "3D3;0x161;Bilder\r\n3D2;;M\xf6" "bel\r\n3D1;2B6C;Teile\r\n", {{1002, 11116}}, {1000, 1001}, 2},
        {"a blank or a tab before or after an id or a parent",
         "3D3; 161;Bilder\r\n 3D2;161;M\xf6" "bel\r\n3D0;2B6C\t;Reifen\r\n3D1;2B6C;Teile\r\n3D4 ;2B6C;Felgen\r\n",
         {{1002, 11116}}, {1000, 1001, 1003, 1007}, 4},
        {"a sign before or after a parent",
         "3D3;+161;Bilder\r\n3D2;161-;M\xf6" "bel\r\n3D1;2B6C;Teile\r\n", {{1002, 11116}}, {1000, 1001}, 2},
        {"a main category with a blank before its id",
         " 38;0;Kaputt\r\n3D3;161;Bilder\r\n", {{1000, 353}}, {3}, 1},
        {"a damaged parent takes the lines repeating it along",
         "ZZ9;ZZZ;Notebooks\r\n3D3;;Bilder\r\n3D2;;M\xf6" "bel\r\n3D1;2B6C;Teile\r\n3D0;;Reifen\r\n",
         {{1002, 11116}, {1003, 11116}}, {1000, 1001}, 3},
        {"a good id with a damaged parent",
         "3D4;ZZZ;Notebooks\r\n3D3;;Bilder\r\n3D2;;M\xf6" "bel\r\n3D1;2B6C;Teile\r\n3D0;;Reifen\r\n",
         {{1002, 11116}, {1003, 11116}}, {1000, 1001}, 3},
    };
    // Versions stay distinct across cases so that each case is reported on its own.
    int version = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new version each time: the same file is told only once a run.
        writeFixture(QByteArray::number(++version) + ";01.01.2026\r\n15A;0;Antiquit\xe4ten\r\n2B57;0;Auto\r\n" +
                     c.lines);
        // The tree is cleared so the check at s_ReadCategoryTree below rebuilds it from this
        // case's file.
        s_ClearCategoryTree();
        boxes.boxes.clear();

        // The combo's main categories, read first as at start-up.
        const auto mains = f_ReadMainCategories();
        // Whatever damage follows, the main block must hold only 353 and 11116; " 38;0" and "5E;0"
        // after the mains must not join it.
        ASSERT_TRUE(mains.has_value());
        QList<qint32> mainIds;
        for (const CatEntry& m : *mains)
            mainIds << m.id;
        EXPECT_EQ(mainIds, (QList<qint32>{353, 11116}));
        EXPECT_EQ(g_MainCatIDList, QStringLiteral(",353,11116,"));
        // The first reader alone reports, with the total left out across the whole file.
        if (c.count > 0) {
            ASSERT_EQ(boxes.boxes.size(), 1);
            EXPECT_TRUE(boxes.boxes[0].prompt.contains(f_CatFileUnreadableText(c.count)))
                << boxes.boxes[0].prompt.toStdString();
        } else {
            EXPECT_TRUE(boxes.boxes.isEmpty());
        }
        // Cleared so the later readers can be shown to stay silent.
        boxes.boxes.clear();

        qint32 leftOut = 0;
        // The out-parameter receives the number of lines left out.
        const QList<CatEntry> all = f_ReadCatFile(&leftOut);
        EXPECT_EQ(leftOut, c.count);
        QList<std::pair<qint32, qint32>> kept;
        // Skips the two mains so only the case's own lines are compared.
        for (const CatEntry& e : all.mid(2)) {
            kept.append({e.id, e.parent});
            // A damaged line must never survive as a category without a name.
            EXPECT_FALSE(e.name.isEmpty()) << e.id;
        }
        EXPECT_EQ(kept, c.kept);

        for (const auto& [id, parent] : c.kept)
            EXPECT_FALSE(f_SearchCatNameByID(id).isEmpty()) << id;
        // Left-out ids must be invisible both to name lookup and to the flag list.
        for (qint32 id : c.leftOut) {
            EXPECT_EQ(f_SearchCatNameByID(id), QString()) << id;
            EXPECT_FALSE(f_IsCatIDInFlagList(id)) << id;
        }

        s_ReadCategoryTree(0);
        // The root's children must be exactly the two mains.
        const CategoryIndex::Node* root = categoryTree().node(CategoryIndex::kRootID);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->children, (QList<qint32>{353, 11116}));
        // 3 counts the root and the two mains.
        EXPECT_EQ(categoryTree().count(), 3 + c.kept.size());
        for (const auto& [id, parent] : c.kept)
            EXPECT_EQ(categoryTree().node(id) ? categoryTree().node(id)->parent : -1, parent) << id;
        for (qint32 id : c.leftOut)
            EXPECT_FALSE(categoryTree().contains(id)) << id;
        // The readers after the first tell nothing more; the tree tells the user the file is
        // inconsistent when it lacks lines.
        ASSERT_EQ(boxes.boxes.size(), c.count > 0 ? 1 : 0);
        if (c.count > 0) {
            EXPECT_EQ(boxes.boxes[0].title, kInconsistentTitle);
        }
    }
    // Clears the tree so its state does not carry into later tests.
    s_ClearCategoryTree();
}

} // namespace
