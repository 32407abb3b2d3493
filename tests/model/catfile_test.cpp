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

class CatFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        g_DataPath = dir.path() + u'/';
        g_CatFile = g_DataPath + QStringLiteral("cat.dat");
        g_MainCatIDList = QStringLiteral(",");
    }
    void writeFixture(const QByteArray& bytes = kFixture) { writeBytes(g_CatFile, bytes); }

    QTemporaryDir dir;
    RecordingMessageService boxes;
};

TEST_F(CatFile, MaskedIdsReadBackForTheWholeRange)
{
    EXPECT_EQ(f_MaskCatID(353), QStringLiteral("15A"));
    EXPECT_EQ(f_MaskCatID(11116), QStringLiteral("2B57"));
    for (qint32 id : {1, 59, 60, 353, 11116, 0x7FFFFFFF, 0x12345678})
        EXPECT_EQ(f_UnmaskCatID(f_MaskCatID(id)), id) << id;
    for (const char* bad : {"", "XYZ", "123456789", "-1"})
        EXPECT_FALSE(f_UnmaskCatID(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST_F(CatFile, HeaderGivesVersionAndDay)
{
    QString day = QStringLiteral("old");
    EXPECT_EQ(f_GetCatversion(day), 0);
    EXPECT_EQ(day, QString());

    writeFixture();
    EXPECT_EQ(f_GetCatversion(day), 123456);
    EXPECT_EQ(day, QStringLiteral("08.12.2026"));

    writeFixture("-5;01.01.2020\r\n");
    EXPECT_EQ(f_GetCatversion(day), 0);
    EXPECT_EQ(day, QStringLiteral("01.01.2020"));
    writeFixture("abc;01.01.2020\r\n");
    EXPECT_EQ(f_GetCatversion(day), 0);
}

TEST_F(CatFile, NamesAreFoundByIdAndKeepTheirSemicolons)
{
    EXPECT_EQ(f_SearchCatNameByID(353), QString());
    writeFixture();
    EXPECT_EQ(f_SearchCatNameByID(353), QStringLiteral("Antiquitäten & Kunst"));
    EXPECT_EQ(f_SearchCatNameByID(1001), QStringLiteral("Möbel"));
    EXPECT_EQ(f_SearchCatNameByID(1002), QStringLiteral("Teile;Zubehör"));
    EXPECT_EQ(f_SearchCatNameByID(0), QString());
    EXPECT_EQ(f_SearchCatNameByID(4711), QString());
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(CatFile, MainBlockEndsAtTheFirstSubcategory)
{
    EXPECT_FALSE(f_ReadMainCategories().has_value());
    EXPECT_EQ(g_MainCatIDList, QStringLiteral(","));

    writeFixture();
    const auto mains = f_ReadMainCategories();
    ASSERT_TRUE(mains.has_value());
    ASSERT_EQ(mains->size(), 2);
    EXPECT_EQ((*mains)[0].id, 353);
    EXPECT_EQ((*mains)[1].id, 11116);
    EXPECT_EQ((*mains)[1].name, QStringLiteral("Auto & Motorrad"));
    EXPECT_EQ(g_MainCatIDList, QStringLiteral(",353,11116,"));

    writeFixture("1;01.01.2020\r\n3D3;161;Bilder\r\n");
    ASSERT_TRUE(f_ReadMainCategories().has_value());
    EXPECT_EQ(g_MainCatIDList, QStringLiteral(","));
}

TEST_F(CatFile, FlagListMatchesWholeIdsOnly)
{
    writeFixture();
    ASSERT_TRUE(f_ReadMainCategories().has_value());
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
    const QList<CatEntry> all = f_ReadCatFile();
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all[2].id, 1000);
    EXPECT_EQ(all[2].parent, 353);
    EXPECT_EQ(all[3].id, 1001);
    EXPECT_EQ(all[3].parent, 353);
    EXPECT_EQ(all[4].parent, 11116);
}

TEST_F(CatFile, WriterProducesTheFileByteForByte)
{
    const QList<CatEntry> mains = {{353, 0, QStringLiteral("Antiquitäten & Kunst")},
                                   {11116, 0, QStringLiteral("Auto & Motorrad")}};
    const QList<CatEntry> others = {{1000, 353, QStringLiteral("Bilder")},
                                    {1001, 353, QStringLiteral("Möbel")},
                                    {1002, 11116, QStringLiteral("Teile;Zubehör")}};
    ASSERT_TRUE(f_WriteCatFile(123456, QDate(2026, 12, 8), mains, others));
    EXPECT_EQ(readBytes(g_CatFile), kFixture);
}

TEST_F(CatFile, MalformedLineIsReportedAndSkipped)
{
    writeFixture("1;01.01.2020\r\nZZZ;0;Kaputt\r\n15A;0;Kunst\r\n");
    const auto mains = f_ReadMainCategories();
    ASSERT_TRUE(mains.has_value());
    ASSERT_EQ(mains->size(), 1);
    EXPECT_EQ((*mains)[0].id, 353);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("s_FillCatCombo")));
}

// Twenty damaged lines among good ones: every reading uses the good lines and tells the user
// once, with the number of lines it left out, not once per line. (Each reading gets a file of
// its own: the same file is told only once a run.)
TEST_F(CatFile, ADamagedFileIsToldOncePerReading)
{
    int version = 0;
    const auto writeDamaged = [&] {
        QByteArray bytes = QByteArray::number(++version) + ";01.01.2020\r\n15A;0;Antiquit\xe4ten\r\n";
        for (int i = 0; i < 20; ++i)
            bytes += "ZZ" + QByteArray::number(i) + ";0;Kaputt\r\n";
        bytes += "2B57;0;Auto\r\n3D3;161;Bilder\r\n";
        writeBytes(g_CatFile, bytes);
    };
    s_ClearCategoryTree();

    struct Case {
        const char* reader;
        std::function<QString()> read;
        QString expected;
    };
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
        boxes.boxes.clear();
        writeDamaged();
        EXPECT_EQ(c.read(), c.expected);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Kobrinta Laufzeitfehler"));
        EXPECT_TRUE(boxes.boxes[0].prompt.contains(QLatin1String(c.reader)));
        EXPECT_TRUE(boxes.boxes[0].prompt.contains(f_CatFileUnreadableText(20))) << boxes.boxes[0].prompt.toStdString();
    }
    EXPECT_EQ(f_CatFileUnreadableText(20), QStringLiteral("20 unlesbare Zeilen in der Kategoriedatei übersprungen"));
    EXPECT_EQ(f_CatFileUnreadableText(1), QStringLiteral("1 unlesbare Zeile in der Kategoriedatei übersprungen"));
}

// The same damaged file is told once a run, whichever reader meets it first (the closing's
// reading of a name included); a file that changed is told again.
TEST_F(CatFile, TheSameDamagedFileIsToldOnceARun)
{
    writeFixture("1;01.01.2020\r\n15A;0;Antiquit\xe4ten\r\nZZ1;0;Kaputt\r\n2B57;0;Auto\r\n3D3;161;Bilder\r\n");
    s_ClearCategoryTree();
    ASSERT_TRUE(f_ReadMainCategories().has_value());
    EXPECT_EQ(boxes.boxes.size(), 1);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(f_ReadMainCategories()->size(), 2);
        EXPECT_EQ(f_SearchCatNameByID(1000), QStringLiteral("Bilder"));
        EXPECT_EQ(f_ReadCatFile().size(), 3);
    }
    EXPECT_EQ(boxes.boxes.size(), 1);

    writeFixture("2;01.01.2020\r\n15A;0;Antiquit\xe4ten\r\nZZ1;0;Kaputt\r\n2B57;0;Auto\r\n3D3;161;Bilder\r\n");
    EXPECT_EQ(f_SearchCatNameByID(1000), QStringLiteral("Bilder"));
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_TRUE(boxes.boxes[1].prompt.contains(f_CatFileUnreadableText(1)));
    EXPECT_EQ(f_ReadMainCategories()->size(), 2);
    EXPECT_EQ(boxes.boxes.size(), 2);
}

// The first subcategory line with a damaged id: its parent still ends the main block and
// still stands for the empty parent fields after it, so those lines stay subcategories in the
// combo's list, the main-category list and the tree. With the parent field damaged as well,
// the lines that say "same parent as before" cannot be placed and are left out, never made
// main categories.
TEST_F(CatFile, ADamagedIdStillPassesItsParentOn)
{
    const QByteArray head = "1;01.01.2026\r\n15A;0;Antiquit\xe4ten\r\n2B57;0;Auto\r\n";
    const QByteArray tail = "3D3;;Bilder\r\n3D2;;M\xf6" "bel\r\n3D1;2B6C;Teile\r\n3D0;;Reifen\r\n";
    const struct {
        const char* damaged;
        qint32 unreadable;
        QList<qint32> ids;     // the tree's categories, in file order
        QList<qint32> parents; // and their parents
    } cases[] = {
        {"ZZ9;161;Notebooks", 1, {353, 11116, 1000, 1001, 1002, 1003}, {0, 0, 353, 353, 11116, 11116}},
        {"ZZ9;ZZZ;Notebooks", 3, {353, 11116, 1002, 1003}, {0, 0, 11116, 11116}},
        {"3D4;ZZZ;Notebooks", 3, {353, 11116, 1002, 1003}, {0, 0, 11116, 11116}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damaged);
        writeFixture(head + c.damaged + "\r\n" + tail);

        const auto mains = f_ReadMainCategories();
        ASSERT_TRUE(mains.has_value());
        QList<qint32> mainIds;
        for (const CatEntry& m : *mains)
            mainIds << m.id;
        EXPECT_EQ(mainIds, (QList<qint32>{353, 11116}));
        EXPECT_EQ(g_MainCatIDList, QStringLiteral(",353,11116,"));
        EXPECT_FALSE(f_IsCatIDInFlagList(1000));
        EXPECT_FALSE(f_IsCatIDInFlagList(1001));

        qint32 unreadable = 0;
        const QList<CatEntry> all = f_ReadCatFile(&unreadable);
        EXPECT_EQ(unreadable, c.unreadable);
        QList<qint32> ids, parents;
        for (const CatEntry& e : all) {
            ids << e.id;
            parents << e.parent;
        }
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(parents, c.parents);

        s_ClearCategoryTree();
        s_ReadCategoryTree(0);
        const CategoryIndex::Node* root = categoryTree().node(CategoryIndex::kRootID);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->children, (QList<qint32>{353, 11116}));
    }
}

} // namespace
