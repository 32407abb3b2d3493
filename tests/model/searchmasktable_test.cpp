#include "common/clsSearchmask.h"
#include "core/globalobjects.h"
#include "model/SearchMaskTable.h"
#include "support/RecordingMessageService.h"

#include <gtest/gtest.h>

namespace {

void fillStore(const QString& text)
{
    clsSearchmask& store = *g_Searchmask;
    store.ReadText(QStringLiteral("|key=x|\r\n"));
    store.DelItem(QStringLiteral("x"));
    store.ReadText(text);
}

struct TypeCase {
    const char* typingerror;
    const char* promosearch;
    const char* nightsearch;
    const char* word;
};

class TypeWords : public ::testing::TestWithParam<TypeCase> {};

TEST_P(TypeWords, FollowTheFirstModeThatIsSet)
{
    const TypeCase& c = GetParam();
    EXPECT_EQ(f_SearchMaskTypeWord(QString::fromLatin1(c.typingerror), QString::fromLatin1(c.promosearch),
                                   QString::fromLatin1(c.nightsearch)),
              QString::fromUtf8(c.word));
}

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
        fillStore(QStringLiteral("|key=k1|name=Zelt|date=20260301101500|searchtext=zelt|nightsearch=1|\r\n"
                                 "|key=search_form_save|name=kept|searchtext=kept|\r\n"
                                 "|key=k2|name=angel|date=20260102030405|searchtext=angel rute|\r\n"
                                 "|key=k3|name=Boot|date=kein Datum|searchtext=|promosearch=1|\r\n"));
        table.s_ListSearchItems();
    }
    void TearDown() override { fillStore(QStringLiteral("|key=x|\r\n")); }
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
    ASSERT_TRUE(table.applySortText(QStringLiteral("date:desc")));
    EXPECT_EQ(keys(), QStringList({"k1", "k2", "k3"}));
    EXPECT_EQ(table.sortText(), QStringLiteral("date:desc"));
    EXPECT_FALSE(table.applySortText(QStringLiteral("preis:asc")));
    EXPECT_EQ(table.sortText(), QStringLiteral("date:desc"));
}

TEST_F(MaskTable, OnlyTheNameIsEditableAndABlankNameIsRefused)
{
    const QModelIndex name = table.index(0, SearchMaskTable::ColName);
    EXPECT_TRUE(table.flags(name) & Qt::ItemIsEditable);
    EXPECT_FALSE(table.flags(table.index(0, SearchMaskTable::ColSearchtext)) & Qt::ItemIsEditable);
    EXPECT_FALSE(table.setData(table.index(0, SearchMaskTable::ColSearchtext), QStringLiteral("neu")));

    EXPECT_FALSE(table.setData(name, QStringLiteral("   ")));
    EXPECT_EQ(table.rowName(0), QStringLiteral("angel"));
    EXPECT_EQ((*g_Searchmask).ColValueByKey(QStringLiteral("k2"), QStringLiteral("name")), QStringLiteral("angel"));

    EXPECT_TRUE(table.setData(name, QStringLiteral(" Angeln am See ")));
    EXPECT_EQ((*g_Searchmask).ColValueByKey(QStringLiteral("k2"), QStringLiteral("name")),
              QStringLiteral(" Angeln am See "));
}

TEST_F(MaskTable, DeletingARowDeletesItsMaskOnly)
{
    table.deleteRow(1);
    EXPECT_EQ(keys(), QStringList({"k2", "k1"}));
    EXPECT_FALSE((*g_Searchmask).KeyExists(QStringLiteral("k3")));
    EXPECT_TRUE((*g_Searchmask).KeyExists(QStringLiteral("search_form_save")));
    EXPECT_EQ((*g_Searchmask).ItemCount(), 3);
}

} // namespace
