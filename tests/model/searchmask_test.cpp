/*
 * Stores search forms as records in the global search-mask table through f_StoreSearchMask and
 * reads them back with f_ReadSearchMask. The tests compare both the written text line and single
 * fields with fixed expectations. Each test starts from an empty table, a one-line category file
 * and a clock fixed at one instant, so the stored date can be predicted. TearDown releases the
 * clock and empties the table again, because the table is shared global state between tests.
 */
#include "common/clsSearchmask.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "model/catfile.h"
#include "model/searchmask.h"
#include "platform/clock.h"
#include "support/FileBytes.h"
#include "support/RecordingMessageService.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Loads a single placeholder record and then deletes it, so the shared table holds no records when
// a test begins or ends.
void emptySearchmask()
{
    (*g_Searchmask).ReadText(QStringLiteral("|key=x|\r\n"));
    (*g_Searchmask).DelItem(QStringLiteral("x"));
}

// Every text field carries surrounding blanks or other characters that storing must trim, and
// every list choice has a position different from its item data, so the record shows which of the
// two each field keeps.
SearchFormValues sampleForm()
{
    SearchFormValues f;
    f.ComboSearchText = QStringLiteral("  alte lampe ");
    f.ComboKategorie = {1, 353};
    f.ComboGebote = {3, 3};
    f.ComboBuyType = {1, 1};
    f.ComboCondition = {2, 2};
    f.ComboLocation = {4, 200};
    f.ComboDistance = {5, 30};
    f.ComboEndet = {6, 720};
    f.ComboBusinessType = {2, 2};
    f.chkPayPal = 1;
    f.txtPLZ = QStringLiteral(" 01067 ");
    f.txtPriceMin = QStringLiteral("1,50 ");
    f.txtPriceMax = QStringLiteral(" 20");
    f.chkSearchInDesc = 1;
    f.chkShipFree = 1;
    f.chkNachtsuche = 1;
    return f;
}

class SearchMask : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        g_DataPath = dir.path() + u'/';
        g_CatFile = g_DataPath + QStringLiteral("cat.dat");
        writeBytes(g_CatFile, "1;01.01.2026\r\n15A;0;Antiquit\xe4ten\r\n");
        emptySearchmask();
        // Fixes the clock to a single instant so the date column of a stored record is the same on
        // every run.
        Clock::setFixedUtc(QDateTime(QDate(2026, 12, 8), QTime(9, 11, 12), Qt::UTC));
    }
    void TearDown() override
    {
        Clock::clearFixed();
        emptySearchmask();
    }

    QTemporaryDir dir;
    RecordingMessageService boxes;
};

// The record stores item data for the category but list positions for country, distance and
// minutes to end (4, 5 and 6 rather than 200, 30 and 720). Prices stay as trimmed text such as
// "1,50". The inclshipping, typingerror and promosearch fields are written as 0. The date reads
// 10:11:12, one hour after the fixed 09:11:12 UTC.
TEST_F(SearchMask, RecordLineByteForByte)
{
    EXPECT_EQ(f_StoreSearchMask(sampleForm(), QStringLiteral("k1")), QStringLiteral("k1"));
    EXPECT_EQ((*g_Searchmask).WriteText(),
              QStringLiteral("|key=k1|name=alte lampe|date=20261208101112|searchtext=alte lampe|categoryid=353"
                             "|bids=3|buytype=1|condition=2|country=4|distance=5|minutestoend=6|paypal=1|plz=01067"
                             "|pricemin=1,50|pricemax=20|inclshipping=0|searchindesc=1|businesstype=2|shipfree=1"
                             "|typingerror=0|promosearch=0|nightsearch=1|\r\n"));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// With no search text, the name comes from the chosen category. The category file stores the byte
// 0xE4, which is read back as "ä". A category id with no entry in the file leaves the name empty.
TEST_F(SearchMask, NameFallsBackToTheCategory)
{
    SearchFormValues f = sampleForm();
    f.ComboSearchText = QStringLiteral("   ");
    f_StoreSearchMask(f, QStringLiteral("a"));
    EXPECT_EQ((*g_Searchmask).ColValueByKey(QStringLiteral("a"), QStringLiteral("name")), QStringLiteral("Antiquitäten"));
    EXPECT_EQ((*g_Searchmask).ColValueByKey(QStringLiteral("a"), QStringLiteral("searchtext")), QString());

    f.ComboKategorie = {2, 4711};
    f_StoreSearchMask(f, QStringLiteral("b"));
    EXPECT_EQ((*g_Searchmask).ColValueByKey(QStringLiteral("b"), QStringLiteral("name")), QString());
}

// White space of any kind is trimmed as the form check trims it: a search text of a tab is no
// search text, so the mask is named after its subcategory and keeps no text.
TEST_F(SearchMask, WhiteSpaceAloneIsNoSearchText)
{
    // Rewrites the category file after SetUp to add a second entry. The check below relies on its
    // name, so the file is read again when each mask is stored.
    writeBytes(g_CatFile, "1;01.01.2026\r\n15A;0;Antiquit\xe4ten\r\n3D3;161;Bilder\r\n");
    const struct {
        const char* text;
        const char* searchtext;
        const char* name;
    } cases[] = {
        {"\t", "", "Bilder"},
        {" \t\r\n ", "", "Bilder"},
        {"\xc2\xa0", "", "Bilder"},
        {"\tlampe \t", "lampe", "lampe"},
        {"alte\tlampe", "alte\tlampe", "alte\tlampe"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SearchFormValues f = sampleForm();
        f.ComboSearchText = QString::fromUtf8(c.text);
        f.ComboKategorie = {1, 1000};
        f.txtPLZ = QStringLiteral("\t01067\t");
        f.txtPriceMin = QStringLiteral("\t");
        // Each row gets its own key, so a row cannot collide with the record stored by the row
        // before it.
        const QString key = f_StoreSearchMask(f, QStringLiteral("m") + QString::number(++n));
        const auto field = [&](const char* name) { return (*g_Searchmask).ColValueByKey(key, QString::fromLatin1(name)); };
        EXPECT_EQ(field("searchtext"), QString::fromUtf8(c.searchtext));
        EXPECT_EQ(field("name"), QString::fromUtf8(c.name));
        EXPECT_EQ(field("plz"), QStringLiteral("01067"));
        EXPECT_EQ(field("pricemin"), QString());
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// An empty key asks the store to pick an unused key. The key it returns is one that already exists
// in the table.
TEST_F(SearchMask, EmptyKeyTakesAFreeOne)
{
    const QString key = f_StoreSearchMask(sampleForm(), QString());
    EXPECT_FALSE(key.isEmpty());
    EXPECT_TRUE((*g_Searchmask).KeyExists(key));
}

TEST_F(SearchMask, KeyInUseIsReportedAndNothingIsFiled)
{
    f_StoreSearchMask(sampleForm(), QStringLiteral("k1"));
    SearchFormValues other = sampleForm();
    other.ComboSearchText = QStringLiteral("anders");
    // Keys are compared without regard to case, so "K1" collides with "k1". The store then raises
    // an error box naming s_AddNewMaskToDAT with code 457 and files nothing.
    f_StoreSearchMask(other, QStringLiteral("K1"));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("s_AddNewMaskToDAT")));
    EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("Code: 457")));
    EXPECT_EQ((*g_Searchmask).ItemCount(), 1);
    EXPECT_EQ((*g_Searchmask).ColValueByKey(QStringLiteral("k1"), QStringLiteral("searchtext")), QStringLiteral("alte lampe"));

    // The refused record does not leak into the next one.
    f_StoreSearchMask(sampleForm(), QStringLiteral("k2"));
    EXPECT_EQ((*g_Searchmask).ColValueByKey(QStringLiteral("k2"), QStringLiteral("searchtext")), QStringLiteral("alte lampe"));
}

// Reading converts fields back to numbers where the record type has them, while PLZ and prices
// stay text. A key that is missing returns a default record with empty text and zeros, and a field
// that is not a number, such as the "viele" written below, reads as 0.
TEST_F(SearchMask, ReadingGivesBackWhatWasStored)
{
    f_StoreSearchMask(sampleForm(), QStringLiteral("k1"));
    const SearchMaskRecord r = f_ReadSearchMask(QStringLiteral("k1"));
    EXPECT_EQ(r.searchtext, QStringLiteral("alte lampe"));
    EXPECT_EQ(r.categoryid, 353);
    EXPECT_EQ(r.bids, 3);
    EXPECT_EQ(r.country, 4);
    EXPECT_EQ(r.minutestoend, 6);
    EXPECT_EQ(r.plz, QStringLiteral("01067"));
    EXPECT_EQ(r.pricemin, QStringLiteral("1,50"));
    EXPECT_EQ(r.nightsearch, 1);

    const SearchMaskRecord missing = f_ReadSearchMask(QStringLiteral("nope"));
    EXPECT_EQ(missing.searchtext, QString());
    EXPECT_EQ(missing.categoryid, 0);
    EXPECT_EQ(missing.bids, 0);

    (*g_Searchmask).ModifyItem(QStringLiteral("k1"), QStringLiteral("bids"), QStringLiteral("viele"));
    EXPECT_EQ(f_ReadSearchMask(QStringLiteral("k1")).bids, 0);
}

} // namespace
