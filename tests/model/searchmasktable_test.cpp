/*
 * Tests the table model that lists the stored search masks and the text that names a mask's search
 * mode. Each test first loads a known mask text into the global mask store through fillStore, and
 * then lets a SearchMaskTable read it with s_ListSearchItems. The tests then check the rows,
 * cells, sorting, editing and deletion against both the model and the store. A deletion goes
 * through the model, and the store must change with it. The kept form under the key
 * search_form_save stays in the store but never shows as a row.
 */
#include "common/clsSearchmask.h"
#include "core/globalobjects.h"
#include "model/SearchMaskTable.h"
#include "support/RecordingMessageService.h"

#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Loads text into the global store. It first reads a one-mask text under the key x and deletes
// that key, and only then reads the wanted text. The tests count on the store then holding exactly
// the masks of text: the four of MaskTable, so that one deletion leaves three.
void fillStore(const QString& text)
{
    clsSearchmask& store = *g_Searchmask;
    store.ReadText(QStringLiteral("|key=x|\r\n"));
    store.DelItem(QStringLiteral("x"));
    store.ReadText(text);
}

// The three mode values of a mask as stored text, and the word the type column must show for them.
struct TypeCase {
    const char* typingerror;
    const char* promosearch;
    const char* nightsearch;
    const char* word;
};

class TypeWords : public ::testing::TestWithParam<TypeCase> {};

// The modes are checked in the order typing error, discount, night. Only the value "1" counts as
// set, so "2", "x" and the empty text all fall through to the standard word.
TEST_P(TypeWords, FollowTheFirstModeThatIsSet)
{
    const TypeCase& c = GetParam();
    EXPECT_EQ(f_SearchMaskTypeWord(QString::fromLatin1(c.typingerror), QString::fromLatin1(c.promosearch),
                                   QString::fromLatin1(c.nightsearch)),
              QString::fromUtf8(c.word));
}

// Each case shows the order of precedence. For example, "1","0","1" gives the typing-error word
// even though the night search is set too. "0","1","1" gives the discount word because typing
// error is not "1".
INSTANTIATE_TEST_SUITE_P(Masks, TypeWords,
                         ::testing::Values(TypeCase{"1", "0", "1", "Tippfehlersuche"},
                                           TypeCase{"1", "1", "1", "Tippfehlersuche"},
                                           TypeCase{"0", "1", "1", "Rabattsuche"},
                                           TypeCase{"", "", "1", "Nachtsuche"},
                                           TypeCase{"2", "x", "", "eBay Standardsuche"},
                                           TypeCase{"", "", "", "eBay Standardsuche"}));

class MaskTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Three listed masks cover the three type words: k1 is a night search, k3 a discount
        // search and k2 neither. k3's date is text that reads as no time. The kept form sits
        // between them in the store and must not appear as a row.
        fillStore(QStringLiteral("|key=k1|name=Zelt|date=20260301101500|searchtext=zelt|nightsearch=1|\r\n"
                                 "|key=search_form_save|name=kept|searchtext=kept|\r\n"
                                 "|key=k2|name=angel|date=20260102030405|searchtext=angel rute|\r\n"
                                 "|key=k3|name=Boot|date=kein Datum|searchtext=|promosearch=1|\r\n"));
        // The model reads the store only here, so the rows reflect the store as it stood after
        // fillStore.
        table.s_ListSearchItems();
    }
    // Leaves the store holding only the mask x, so no masks of one test reach the next.
    void TearDown() override { fillStore(QStringLiteral("|key=x|\r\n")); }
    // Row keys in display order, used to check both sorting and deletion.
    QStringList keys() const
    {
        QStringList k;
        for (int r = 0; r < table.rowCount(); ++r)
            k << table.rowKey(r);
        return k;
    }
    RecordingMessageService boxes;
    SearchMaskTable table;
};

TEST_F(MaskTable, ListsEveryMaskButTheKeptFormSortedByNameIgnoringCase)
{
    // The names angel, Boot and Zelt give k2, k3, k1 when case is ignored. A case-sensitive order
    // would put both capitals first: Boot, Zelt, angel.
    EXPECT_EQ(keys(), QStringList({"k2", "k3", "k1"}));
    EXPECT_EQ(table.sortText(), QStringLiteral("name:asc"));
    EXPECT_EQ(table.index(0, SearchMaskTable::ColType).data().toString(), QStringLiteral("eBay Standardsuche"));
    EXPECT_EQ(table.index(1, SearchMaskTable::ColType).data().toString(), QStringLiteral("Rabattsuche"));
    EXPECT_EQ(table.index(2, SearchMaskTable::ColType).data().toString(), QStringLiteral("Nachtsuche"));
    EXPECT_FALSE(table.index(0, SearchMaskTable::ColDate).data().toString().isEmpty());
    // A stored text that is no time shows empty rather than as some date.
    EXPECT_EQ(table.index(1, SearchMaskTable::ColDate).data().toString(), QString());
}

TEST_F(MaskTable, SortsByDateValueAndKeepsItsSortText)
{
    // "date:desc" sorts by the parsed time: k1's stored time is later than k2's, and k3, whose
    // date does not parse, comes last.
    ASSERT_TRUE(table.applySortText(QStringLiteral("date:desc")));
    EXPECT_EQ(keys(), QStringList({"k1", "k2", "k3"}));
    EXPECT_EQ(table.sortText(), QStringLiteral("date:desc"));
    // An unknown column name is refused, and the sort text set before stays as it was.
    EXPECT_FALSE(table.applySortText(QStringLiteral("preis:asc")));
    EXPECT_EQ(table.sortText(), QStringLiteral("date:desc"));
}

TEST_F(MaskTable, OnlyTheNameIsEditableAndABlankNameIsRefused)
{
    // Row 0 is k2, whose name is "angel".
    const QModelIndex name = table.index(0, SearchMaskTable::ColName);
    EXPECT_TRUE(table.flags(name) & Qt::ItemIsEditable);
    EXPECT_FALSE(table.flags(table.index(0, SearchMaskTable::ColSearchtext)) & Qt::ItemIsEditable);
    EXPECT_FALSE(table.setData(table.index(0, SearchMaskTable::ColSearchtext), QStringLiteral("neu")));

    // Three blanks count as blank, so the edit is refused, and neither the row nor the store
    // changes.
    EXPECT_FALSE(table.setData(name, QStringLiteral("   ")));
    EXPECT_EQ(table.rowName(0), QStringLiteral("angel"));
    EXPECT_EQ((*g_Searchmask).ColValueByKey(QStringLiteral("k2"), QStringLiteral("name")), QStringLiteral("angel"));

    // The blank check trims, but the accepted name goes into the store as typed, with its blanks
    // at both ends.
    EXPECT_TRUE(table.setData(name, QStringLiteral(" Angeln am See ")));
    EXPECT_EQ((*g_Searchmask).ColValueByKey(QStringLiteral("k2"), QStringLiteral("name")),
              QStringLiteral(" Angeln am See "));
}

TEST_F(MaskTable, DeletingARowDeletesItsMaskOnly)
{
    // Row 1 is k3 ("Boot"). Only that mask leaves the store; the kept form stays, so four masks
    // become three.
    table.deleteRows({1});
    EXPECT_EQ(keys(), QStringList({"k2", "k1"}));
    EXPECT_FALSE((*g_Searchmask).KeyExists(QStringLiteral("k3")));
    EXPECT_TRUE((*g_Searchmask).KeyExists(QStringLiteral("search_form_save")));
    EXPECT_EQ((*g_Searchmask).ItemCount(), 3);
}


// Eight masks "a" .. "h" under the keys k0 .. k7 (name order is key order), the kept form
// among them. Rows of any selection leave in one removal; the masks that stay keep their
// order in the store, and an index a view holds follows its mask.
TEST(MaskTableDeletion, ScatteredRowsGoInOneRemoval)
{
    RecordingMessageService boxes;
    struct Case {
        const char* name;
        QList<int> rows;
        QStringList left;
        int removals;
    };
    // The rows are the ones passed to deleteRows, and left gives the row keys that must remain.
    // Indexes outside 0..7, here -1 and 99, are ignored, and a repeated row is removed once. An
    // empty list must send no rowsRemoved signal at all.
    const Case cases[] = {
        {"every other row", {1, 3, 5, 7}, {"k0", "k2", "k4", "k6"}, 1},
        {"any order, repeats and rows outside", {5, -1, 1, 3, 3, 99}, {"k0", "k2", "k4", "k6", "k7"}, 1},
        {"a block", {2, 3, 4}, {"k0", "k1", "k5", "k6", "k7"}, 1},
        {"all", {7, 6, 5, 4, 3, 2, 1, 0}, {}, 1},
        {"none", {}, {"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7"}, 0},
    };
    for (const Case& c : cases) {
        QString text;
        for (int i = 0; i < 8; ++i) {
            // Key k0..k7 with name a..h: sorting by name then puts row i on key ki, so a row list
            // maps straight to keys.
            text += QStringLiteral("|key=k%1|name=%2|searchtext=t%1|\r\n").arg(i).arg(QChar(u'a' + i));
            // The kept form goes in after k3, so in the store it stands between k3 and k4.
            if (i == 3)
                text += QStringLiteral("|key=search_form_save|name=kept|\r\n");
        }
        fillStore(text);
        SearchMaskTable table;
        table.s_ListSearchItems();
        // A persistent index on the last row, k7. After the removal it must point at k7's new row,
        // or be invalid once k7 is gone.
        const QPersistentModelIndex lastRow = table.index(7, SearchMaskTable::ColName);
        QSignalSpy removals(&table, &QAbstractItemModel::rowsRemoved);

        table.deleteRows(c.rows);

        QStringList rowKeys;
        for (int r = 0; r < table.rowCount(); ++r)
            rowKeys << table.rowKey(r);
        EXPECT_EQ(rowKeys, c.left) << c.name;
        EXPECT_EQ(removals.count(), c.removals) << c.name;
        const clsSearchmask& store = *g_Searchmask;
        QStringList storeKeys;
        // Store items are counted from 1.
        for (int i = 1; i <= store.ItemCount(); ++i)
            storeKeys << store.ItemKey(i);
        QStringList expected = c.left;
        // The kept form goes back in after every remaining key below k4. For "every other row", k0
        // and k2 are below k4, so the expected store order is k0, k2, search_form_save, k4, k6.
        expected.insert(int(std::count_if(c.left.cbegin(), c.left.cend(),
                                          [](const QString& k) { return k < QLatin1String("k4"); })),
                        QStringLiteral("search_form_save"));
        EXPECT_EQ(storeKeys, expected) << c.name;
        if (c.left.contains(QStringLiteral("k7")))
            EXPECT_EQ(table.rowKey(lastRow.row()), QStringLiteral("k7")) << c.name;
        else
            EXPECT_FALSE(lastRow.isValid()) << c.name;
    }
    // Leaves the store holding only x, as the fixture's TearDown does.
    fillStore(QStringLiteral("|key=x|\r\n"));
}

} // namespace
