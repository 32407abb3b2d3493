// The category tree built from "cat.dat": its shape, the lookups by id that the grid and the
// search form use, and what a damaged file does.
#include "common/window.h"
#include "core/globals.h"
#include "model/BusyState.h"
#include "model/ResultColumns.h"
#include "model/categorytree.h"
#include "model/resultcells.h"
#include "support/FileBytes.h"
#include "support/RecordingMessageService.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Four main categories in no particular order (one written in lower case), then subtrees:
// under "Auto & Motorrad" (11116) "Werkzeug" (9802) and, with the parent left empty,
// "Autoteile" (9801), under that "Bremsen" (131090); under "Bücher" (267) "Romane" (1000).
const QByteArray kFixture = "123456;08.12.2026\r\n"
                            "3A;0;Sammeln & Seltenes\r\n"
                            "2B57;0;Auto & Motorrad\r\n"
                            "130;0;B\xfc" "cher\r\n"
                            "15A;0;antiquit\xe4ten & Kunst\r\n"
                            "2671;2B6C;Werkzeug\r\n"
                            "2672;;Autoteile\r\n"
                            "20029;2649;Bremsen\r\n"
                            "3D3;10B;Romane\r\n";

class CategoryTreeTest : public ::testing::Test {
protected:
    // Clearing the tree here matters, because LookupsByIdBeforeAndAfterTheBuild expects no nodes
    // until its own s_ReadCategoryTree call. g_DataPath gets a trailing slash because g_CatFile is
    // built by appending the bare file name to it.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        g_DataPath = dir.path() + u'/';
        g_CatFile = g_DataPath + QStringLiteral("cat.dat");
        s_ClearCategoryTree();
    }
    // Drops the view callback and the grid lookups a test may have installed. The next test then
    // starts with a grid that does not ask the tree, which GridAndNodeTestAskTheTreeOnceInstalled
    // relies on at its start.
    void TearDown() override
    {
        s_ClearCategoryTree();
        setCategoryTreeView({});
        s_InstallCategoryLookups(false);
    }
    // Writes kFixture unless a test passes its own bytes. The damaged-file cases overwrite the
    // same path one after another.
    void writeFixture(const QByteArray& bytes = kFixture) { writeBytes(g_CatFile, bytes); }
    // Returns an empty list for an id without a node, so a missing node fails the comparison
    // instead of dereferencing null.
    static QList<qint32> childrenOf(qint32 id)
    {
        const CategoryIndex::Node* n = categoryTree().node(id);
        return n ? n->children : QList<qint32>{};
    }

    QTemporaryDir dir;
    // Collects the message boxes shown during a test; the tests check its boxes for title, prompt
    // and style.
    RecordingMessageService boxes;
};

// The prompt of the single box that every damaged file in DamagedLinesAreLeftOutWithOneBox is
// expected to raise, whatever the damage.
const QString kInconsistent =
    QStringLiteral("Die Kategorienstruktur ist inkonsistent, d.h. mindestens eine Kategorie ist doppelt vorhanden!"
                   "\r\n\r\nBitte aktualisiere die eBay Kategorien!");

TEST_F(CategoryTreeTest, MainCategoriesSortedByNameDeeperLevelsInFileOrder)
{
    writeFixture();
    QList<qint32> shown;
    setCategoryTreeView([&shown](qint32 selectID) { shown << selectID; });
    s_ReadCategoryTree(9801);

    // The view is called once, with the selection id that was handed to s_ReadCategoryTree.
    EXPECT_EQ(shown, QList<qint32>{9801});
    // Nine nodes: the eight category lines plus the root "Alle" at id 0.
    EXPECT_EQ(categoryTree().count(), 9);
    EXPECT_EQ(categoryTree().name(0), QStringLiteral("Alle"));
    // The order antiquitäten, Auto, Bücher, Sammeln shows that the lower-case name sorts among the
    // others without regard to case. Under 11116, Werkzeug stays before Autoteile, as in the file.
    EXPECT_EQ(childrenOf(0), (QList<qint32>{353, 11116, 267, 1}));
    EXPECT_EQ(childrenOf(11116), (QList<qint32>{9802, 9801}));
    EXPECT_EQ(childrenOf(9801), QList<qint32>{131090});
    EXPECT_EQ(childrenOf(267), QList<qint32>{1000});
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(CategoryTreeTest, LookupsByIdBeforeAndAfterTheBuild)
{
    writeFixture();
    // Not built yet: the combo text comes from the file.
    EXPECT_FALSE(f_CategoryTreeHasNodes());
    // Before the build, the combo path is looked up in the file itself and carries "../". An id
    // missing from the file gives "../Unbekannt".
    EXPECT_EQ(f_GetCategoryPathByID(131090), QStringLiteral("../Bremsen"));
    EXPECT_EQ(f_GetCategoryPathByID(4711), QStringLiteral("../Unbekannt"));

    s_ReadCategoryTree(0);
    ASSERT_TRUE(f_CategoryTreeHasNodes());
    // After the build, ids 0 and -7 give empty text in all three lookups, and a found id gets
    // ".../" in the combo. An unknown id is worded differently in the combo than in the name and
    // full path.
    const struct {
        qint32 id;
        const char* name;
        const char* fullPath;
        const char* comboPath;
    } rows[] = {
        {0, "", "", ""},
        {-7, "", "", ""},
        {11116, "Auto & Motorrad", "Auto & Motorrad", ".../Auto & Motorrad"},
        {9801, "Autoteile", "Auto & Motorrad / Autoteile", ".../Autoteile"},
        {131090, "Bremsen", "Auto & Motorrad / Autoteile / Bremsen", ".../Bremsen"},
        {1000, "Romane", "Bücher / Romane", ".../Romane"},
        {4711, "Unbekannt (#4711)", "Unbekannt (#4711)", "Nicht vorhanden (#4711)"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(f_GetCategoryNameByID(r.id), QString::fromUtf8(r.name)) << r.id;
        EXPECT_EQ(f_GetFullCatPathByID(r.id), QString::fromUtf8(r.fullPath)) << r.id;
        EXPECT_EQ(f_GetCategoryPathByID(r.id), QString::fromUtf8(r.comboPath)) << r.id;
    }

    // Node keys are "f" plus the decimal id. An empty key parses to 0, the same result as the
    // root's key "f0".
    EXPECT_EQ(f_CategoryNodeKey(131090), QStringLiteral("f131090"));
    EXPECT_EQ(f_GetNodeIDbyKey(QStringLiteral("f12345")), 12345);
    EXPECT_EQ(f_GetNodeIDbyKey(QStringLiteral("f0")), 0);
    EXPECT_EQ(f_GetNodeIDbyKey(QString()), 0);
}

TEST_F(CategoryTreeTest, GridAndNodeTestAskTheTreeOnceInstalled)
{
    writeFixture();
    s_ReadCategoryTree(0);
    ResultRow row;
    row.a.Category1ID = 131090;
    // Not installed: the grid knows no category.
    EXPECT_EQ(f_CellText(row, g_ColCategory1), QStringLiteral("Unbekannt (#131090)"));
    EXPECT_EQ(f_CellText(row, g_ColFullCatPath), QString());

    s_InstallCategoryLookups(true);
    EXPECT_EQ(f_CellText(row, g_ColCategory1), QStringLiteral("Bremsen"));
    EXPECT_EQ(f_CellText(row, g_ColFullCatPath), QStringLiteral("Auto & Motorrad / Autoteile / Bremsen"));
    row.a.Category1ID = 4711;
    EXPECT_EQ(f_CellText(row, g_ColCategory1), QStringLiteral("Unbekannt (#4711)"));
    EXPECT_EQ(f_CellText(row, g_ColFullCatPath), QStringLiteral("Unbekannt (#4711)"));
    row.a.Category1ID = 0;
    EXPECT_EQ(f_CellText(row, g_ColCategory1), QString());

    // The root 0 exists only while a tree is built. 13109, a prefix of 131090, is not matched.
    EXPECT_TRUE(f_CategoryNodeExists(0));
    EXPECT_TRUE(f_CategoryNodeExists(131090));
    EXPECT_FALSE(f_CategoryNodeExists(13109));
    EXPECT_FALSE(f_CategoryNodeExists(4711));
    s_ClearCategoryTree();
    EXPECT_FALSE(f_CategoryNodeExists(0));
}

// Lines that cannot take their place are left out and the user is told once; a child listed
// before its parent has no place yet when its line is read.
TEST_F(CategoryTreeTest, DamagedLinesAreLeftOutWithOneBox)
{
    // Each case lists the ids expected in the tree after reading and the ids expected to be
    // missing; box says whether the single inconsistency box is expected, and every case here
    // expects it. In the orphan case, Werkzeug after the bad lines is still read.
    const struct {
        const char* name;
        QByteArray file;
        bool box;
        QList<qint32> present;
        QList<qint32> absent;
    } cases[] = {
        {"child before its parent",
         "1;01.01.2020\r\n2B57;0;Auto & Motorrad\r\n20029;2649;Bremsen\r\n2672;2B6C;Autoteile\r\n", true,
         {11116, 9801}, {131090}},
        {"repeated id keeps the first line",
         "1;01.01.2020\r\n2B57;0;Auto & Motorrad\r\n2672;2B6C;Autoteile\r\n2672;2B6C;Doppelt\r\n", true,
         {11116, 9801}, {}},
        {"parent nowhere in the file, with its child",
         "1;01.01.2020\r\n2B57;0;Auto & Motorrad\r\n2672;1267;Waise\r\n20029;2649;Kind der Waise\r\n"
         "2671;2B6C;Werkzeug\r\n",
         true, {11116, 9802}, {9801, 131090}},
        {"unreadable line",
         "1;01.01.2020\r\n2B57;0;Auto & Motorrad\r\nZZZ;2B6C;Kaputt\r\n2672;2B6C;Autoteile\r\n", true,
         {11116, 9801}, {}},
        {"ring of parents",
         "1;01.01.2020\r\n2B57;0;Auto & Motorrad\r\n125C;1268;Ring A\r\n1253;1267;Ring B\r\n", true, {11116},
         {4711, 4712}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes are cleared per case, so each case has to raise exactly one box of its own.
        boxes.boxes.clear();
        writeFixture(c.file);
        // Each read rebuilds the tree. In the orphan case, 9801, present after the case before,
        // must be gone.
        s_ReadCategoryTree(0);
        if (c.box) {
            ASSERT_EQ(boxes.boxes.size(), 1);
            EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Inkonsistente Kategorienstruktur"));
            EXPECT_EQ(boxes.boxes[0].prompt, kInconsistent);
            EXPECT_EQ(boxes.boxes[0].style, vbCritical);
        } else {
            EXPECT_TRUE(boxes.boxes.isEmpty());
        }
        for (qint32 id : c.present)
            EXPECT_TRUE(categoryTree().contains(id)) << id;
        for (qint32 id : c.absent)
            EXPECT_FALSE(categoryTree().contains(id)) << id;
    }
    // The first of two lines of one id stands.
    writeFixture(cases[1].file);
    // Re-reading the repeated-id file keeps 9801 under its parent, named from the first of its two
    // lines rather than "Doppelt".
    s_ReadCategoryTree(0);
    EXPECT_EQ(f_GetFullCatPathByID(9801), QStringLiteral("Auto & Motorrad / Autoteile"));
    // Listed before its parent, a category is unknown to the grid as well.
    writeFixture(cases[0].file);
    s_ReadCategoryTree(0);
    // The child dropped for coming before its parent falls back to the unknown form in the
    // full-path lookup.
    EXPECT_EQ(f_GetFullCatPathByID(131090), QStringLiteral("Unbekannt (#131090)"));
}

TEST_F(CategoryTreeTest, MissingFileBuildsNothing)
{
    // A missing cat.dat is not reported: there is no box, no node and no call of the view.
    int shown = 0;
    setCategoryTreeView([&shown](qint32) { ++shown; });
    s_ReadCategoryTree(0);
    EXPECT_FALSE(f_CategoryTreeHasNodes());
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(CategoryTreeTest, EnsureBuildsOncePerRunAndPutsTheStatusTextBack)
{
    writeFixture();
    s_ShowStatusText(QStringLiteral("Fertig."));
    QStringList statusTexts;
    int builds = 0;
    // Records the status text while the build runs, capturing what s_EnsureCategoryTree displays
    // meanwhile.
    setCategoryTreeView([&](qint32) {
        ++builds;
        statusTexts << f_StatusText();
    });
    s_EnsureCategoryTree();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(statusTexts,
              QStringList{QStringLiteral("Lese Kategorienstruktur ... (erfolgt nur einmal pro Programmstart)")});
    // After the build, the status text shown before the call is back.
    EXPECT_EQ(f_StatusText(), QStringLiteral("Fertig."));

    // A second call finds the tree already built and does not call the view again.
    s_EnsureCategoryTree();
    EXPECT_EQ(builds, 1);
}

} // namespace
