/*
 * Exercises s_PutSearchResponseResultFINDINGAPI, which walks the items of one Finding page, reads
 * each into a tArticle and writes accepted ones through the FindingResultGrid callbacks. Rows are
 * numbered by the running hit count that the caller passes in and gets back. Faulty items go to
 * g_ErrorPool with their page number, and watched articles take values from g_Watch. The price
 * bounds, the shipping switch and the cancel flag are globals too, so the fixture resets all of
 * them before and after each test. Pages come from a fixture file or are built here with page()
 * and auction().
 */
#include "common/datetime.h"
#include "common/numbers.h"
#include "common/xml.h"
#include "core/clsErrorItem.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "model/findingparser.h"
#include "model/searchstate.h"
#include "model/watchlist.h"
#include "common/clsWatch.h"

#include "lookuptables.h"

#include <QFile>
#include <gtest/gtest.h>

#include <map>

namespace {

using namespace modeltest;

XmlDocument loadFixture()
{
    // The path is KOB_SOURCE_DIR joined to a literal at compile time, so the fixture is found
    // whatever the working directory. The file is read as UTF-8.
    QFile f(QStringLiteral(KOB_SOURCE_DIR "/tests/model/data/findingpage.xml"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    XmlDocument doc;
    EXPECT_TRUE(doc.loadXML(QString::fromUtf8(f.readAll())));
    return doc;
}

// A page as eBay sends it, around the given items.
XmlDocument page(const QString& items, int pageNumber = 1)
{
    // The count attribute is always 1, whatever the items. pageNumber shows up in error texts as
    // "auf Seite N".
    XmlDocument doc;
    EXPECT_TRUE(doc.loadXML(
        QStringLiteral("<findItemsAdvancedResponse xmlns=\"http://www.ebay.com/marketplace/search/v1/services\">"
                       "<ack>Success</ack><searchResult count=\"1\">")
        + items + QStringLiteral("</searchResult><paginationOutput><pageNumber>") + QString::number(pageNumber)
        + QStringLiteral("</pageNumber></paginationOutput></findItemsAdvancedResponse>")));
    return doc;
}

QString auction(const QString& no, const QString& price, const QString& shipping)
{
    // An auction in euro with fixed times. The shipping markup goes between title and
    // sellingStatus; an empty one leaves shippingInfo out, which the parser reads as unknown
    // shipping, -1.
    return QStringLiteral("<item><itemId>") + no + QStringLiteral("</itemId><title>Artikel ") + no
           + QStringLiteral("</title>") + shipping + QStringLiteral("<sellingStatus><currentPrice currencyId=\"EUR\">")
           + price
           + QStringLiteral("</currentPrice></sellingStatus><listingInfo><startTime>2026-12-01T10:00:00.000Z</startTime>"
                            "<endTime>2026-12-21T10:00:00.000Z</endTime><listingType>Auction</listingType></listingInfo></item>");
}

// The result grid's side: rows by number, a lookup by article number.
struct FakeGrid {
    // std::map keeps rows sorted by row number, so iterating over them gives the written articles
    // in row order.
    std::map<qint32, tArticle> rows;
    // One "hits/total" text per showListed call, such as 1/100 after the first row.
    QStringList listedCalls;
    // When set, writeRow refuses every row, which must keep the hit count from rising.
    bool refuseWrites = false;

    const tArticle* find(const QString& no) const
    {
        for (const auto& [row, a] : rows)
            if (a.ArticleNo == no)
                return &a;
        return nullptr;
    }
    FindingResultGrid grid()
    {
        FindingResultGrid g;
        g.isListed = [this](const QString& no) { return find(no) != nullptr; };
        g.writeRow = [this](const tArticle& a, qint32 row) {
            if (refuseWrites)
                return false;
            // A row number written twice would mean the parser reused a row instead of advancing
            // hits.
            EXPECT_EQ(rows.count(row), 0u) << "row " << row << " written twice";
            rows[row] = a;
            return true;
        };
        g.showListed = [this](qint32 hits, qint32 total) { listedCalls << QStringLiteral("%1/%2").arg(hits).arg(total); };
        return g;
    }
};

class FindingParser : public ::testing::Test {
protected:
    // SetUp and TearDown both reset the globals, so no test depends on what ran before it in the
    // same process.
    void SetUp() override
    {
        fillLookupTables();
        g_Watch.resetForTests();
        g_ErrorPool->Clear();
        g_UserCancel = false;
        g_SearchIncludeShipping = false;
        g_SearchPriceMin = 0;
        g_SearchPriceMax = 0;
    }
    void TearDown() override
    {
        g_Watch.resetForTests();
        g_ErrorPool->Clear();
        g_UserCancel = false;
        g_SearchIncludeShipping = false;
        g_SearchPriceMin = 0;
        g_SearchPriceMax = 0;
    }
};

TEST_F(FindingParser, EveryFieldOfThePage)
{
    const XmlDocument doc = loadFixture();
    FakeGrid grid;
    qint32 hits = 0;
    // The limit of 100 rows is far above the page's five good items, so it never stops the read.
    s_PutSearchResponseResultFINDINGAPI(doc, 100, hits, grid.grid());

    ASSERT_EQ(hits, 5);
    ASSERT_EQ(grid.rows.size(), 5u);
    const QString order[] = {QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003"),
                             QStringLiteral("1004"), QStringLiteral("1005")};
    // With hits starting at 0, the good items take rows 1 to 5 in page order.
    for (qint32 row = 1; row <= 5; ++row)
        EXPECT_EQ(grid.rows[row].ArticleNo, order[row - 1]);

    {
        SCOPED_TRACE("US auction with buy-it-now");
        const tArticle& a = grid.rows[1];
        EXPECT_EQ(a.ArticleName, QStringLiteral("Uhr \"Omega\" & Kette EEK A+"));
        EXPECT_EQ(a.SubTitle, QStringLiteral("mit Box & Papieren"));
        EXPECT_EQ(a.SiteID, kSiteUS);
        EXPECT_EQ(f_WatchDateText(a.StartTime), QStringLiteral("20261210090000"));
        EXPECT_EQ(f_WatchDateText(a.EndTime), QStringLiteral("20261213100000"));
        EXPECT_EQ(a.BidCount, 3);
        EXPECT_EQ(a.CurrencyID, kUSD);
        // Shipping is kept in the item's currency: 3 euro at rate 0.75 gives 3 / 0.75 = 4 dollars.
        EXPECT_DOUBLE_EQ(a.ExchangeRate, 0.75);
        EXPECT_EQ(a.CountryID, kCountryUS);
        EXPECT_EQ(a.BuyItNowPrice, 12.0);
        EXPECT_EQ(a.AuctionType, 1);
        EXPECT_EQ(a.Price, 10.0);
        EXPECT_TRUE(a.BuyItNowEnabled);
        EXPECT_DOUBLE_EQ(a.ShippingCost, 4.0);  // 3 euro in dollars
        EXPECT_EQ(a.PictureKind, 2);
        EXPECT_EQ(a.ThumbURL, QStringLiteral("https://i.example/1001-gp.jpg"));
        EXPECT_TRUE(a.PayPal);
        EXPECT_EQ(a.PostalCode, QStringLiteral("10001"));
        EXPECT_EQ(a.Seller, QStringLiteral("uhrenhaus"));
        EXPECT_EQ(a.FeedbackScore, 1234);
        EXPECT_EQ(a.PosFeedbackPercent, 99.5);
        EXPECT_EQ(a.Category1ID, 31387);
        EXPECT_EQ(a.Category2ID, 222);
        EXPECT_EQ(a.FeeIndex, (29 + 50 + 100) * 2);
        EXPECT_EQ(a.ConditionCode, 12);
        EXPECT_FALSE(a.BestOffer);
        EXPECT_FALSE(a.Watched);
    }
    {
        SCOPED_TRACE("fixed price in euro, no bid count");
        const tArticle& a = grid.rows[2];
        EXPECT_EQ(a.ArticleName, QStringLiteral("Bohrmaschine"));
        EXPECT_EQ(a.SiteID, kSiteDE);
        EXPECT_EQ(f_WatchDateText(a.StartTime), QStringLiteral("20260701003000"));  // summer time
        EXPECT_EQ(a.CurrencyID, kEUR);
        EXPECT_EQ(a.ExchangeRate, 0);
        EXPECT_EQ(a.CountryID, kCountryDE);
        EXPECT_EQ(a.AuctionType, 3);
        EXPECT_EQ(a.BuyItNowPrice, 20.0);
        EXPECT_EQ(a.Price, 0);
        EXPECT_EQ(a.BidCount, 0);
        EXPECT_TRUE(a.BuyItNowEnabled);
        EXPECT_EQ(a.ShippingCost, 0);
        EXPECT_EQ(a.PictureKind, 2);
        EXPECT_EQ(a.ThumbURL, QStringLiteral("https://i.example/1002.jpg"));
        EXPECT_FALSE(a.PayPal);  // "paypal" is not eBay's spelling
        EXPECT_EQ(a.FeedbackScore, 0);
        EXPECT_EQ(a.PosFeedbackPercent, 0);
        EXPECT_EQ(a.FeeIndex, 0);
        EXPECT_EQ(a.ConditionCode, 2);  // unknown id, "Gebraucht"
        EXPECT_TRUE(a.BestOffer);
    }
    {
        SCOPED_TRACE("shop, pick-up only");
        const tArticle& a = grid.rows[3];
        EXPECT_EQ(a.AuctionType, 2);
        EXPECT_EQ(a.BuyItNowPrice, 45.5);
        EXPECT_EQ(a.Price, 0);
        EXPECT_TRUE(a.BuyItNowEnabled);
        EXPECT_EQ(a.ShippingCost, -2);
        EXPECT_EQ(a.ConditionCode, 1);
        EXPECT_EQ(a.PictureKind, 1);
        EXPECT_EQ(a.ThumbURL, QString());
        EXPECT_EQ(a.SiteID, 0);  // no global id: unchanged
    }
    {
        SCOPED_TRACE("auction whose buy-it-now is gone, no shipping information");
        const tArticle& a = grid.rows[4];
        EXPECT_EQ(a.AuctionType, 1);
        EXPECT_EQ(a.Price, 100.0);
        EXPECT_EQ(a.BuyItNowPrice, 150.0);
        EXPECT_FALSE(a.BuyItNowEnabled);
        EXPECT_EQ(a.FeeIndex, 99);
        EXPECT_EQ(a.ShippingCost, -1);
        EXPECT_EQ(a.ConditionCode, 1);  // no id, "Neu"
    }
    {
        SCOPED_TRACE("classified ad, freight");
        const tArticle& a = grid.rows[5];
        EXPECT_EQ(a.AuctionType, 5);
        EXPECT_EQ(a.Price, 5.0);
        EXPECT_EQ(a.BuyItNowPrice, 8.0);
        EXPECT_FALSE(a.BuyItNowEnabled);
        EXPECT_EQ(a.FeeIndex, 9);
        EXPECT_EQ(a.ShippingCost, -1);
        EXPECT_EQ(a.ConditionCode, 3);
    }

    // The faulty items, each with its text, the page and its number; the duplicate is skipped
    // without an entry.
    const std::pair<const char*, const char*> logged[] = {
        {"Ungültiger Artikelname auf Seite 4", "2001"},  {"Ungültiger Start auf Seite 4", "2002"},
        {"Ungültiges Ende auf Seite 4", "2003"},         {"Ungültige Währung auf Seite 4", "2004"},
        {"Ungültiger Sofortkaufenpreis auf Seite 4", "2005"}, {"Ungültiger Auktionstyp auf Seite 4", "2006"},
    };
    // Six entries, each an error with folder -1 and its article number. The debug request is made
    // once and names the first faulty item, 2001. The saved page text includes item 2006, the last
    // faulty one.
    ASSERT_EQ(g_ErrorPool->Count(), 6);
    for (qint32 i = 0; i < 6; ++i) {
        const clsErrorItem* e = g_ErrorPool->Item(i + 1);
        EXPECT_EQ(e->ErrorMsg(), QString::fromUtf8(logged[i].first));
        EXPECT_EQ(e->ErrorType(), MSGTYPE_ERROR);
        EXPECT_EQ(e->ErrorArticleNo(), QString::fromUtf8(logged[i].second));
        EXPECT_EQ(e->ErrorFolder(), -1);
    }
    EXPECT_TRUE(g_ErrorPool->DebugAlreadyRequested());
    EXPECT_EQ(g_ErrorPool->DebugArticleNo(), QStringLiteral("2001"));
    EXPECT_TRUE(g_ErrorPool->DebugSite().contains(QStringLiteral("<itemId>2006</itemId>")));
    EXPECT_EQ(grid.rows[2].ArticleName, QStringLiteral("Bohrmaschine"));
    // The panel after every item.
    ASSERT_EQ(grid.listedCalls.size(), 12);
    EXPECT_EQ(grid.listedCalls.first(), QStringLiteral("1/100"));
    EXPECT_EQ(grid.listedCalls.last(), QStringLiteral("5/100"));
}

TEST_F(FindingParser, WatchedArticleKeepsItsNoteReminderThumbnailAndHigherValues)
{
    tArticle stored;
    stored.ArticleNo = QStringLiteral("1001");
    stored.Memo = QStringLiteral("für Papa");
    stored.Remind = true;
    stored.BidCount = 9;
    stored.Price = 50;
    stored.PictureKind = 2;
    stored.ThumbURL = QStringLiteral("https://i.example/alt.jpg");
    stored.ThumbData = QByteArray("\x01\x02", 2);
    stored.HasThumbData = true;
    // Puts 1001 in the watch list before parsing; the parser finds it through g_Watch, which SetUp
    // cleared.
    s_AddItemRecordsetByAD(stored);

    FakeGrid grid;
    qint32 hits = 0;
    s_PutSearchResponseResultFINDINGAPI(loadFixture(), 100, hits, grid.grid());
    const tArticle& a = grid.rows.at(1);
    ASSERT_EQ(a.ArticleNo, QStringLiteral("1001"));
    EXPECT_TRUE(a.Watched);
    EXPECT_EQ(a.Memo, QStringLiteral("für Papa"));
    EXPECT_TRUE(a.Remind);
    EXPECT_TRUE(a.HasThumbData);
    EXPECT_EQ(a.ThumbData, QByteArray("\x01\x02", 2));
    // The stored bid count 9 and price 50 beat the answer's 3 and 10, so the higher values stay.
    EXPECT_EQ(a.BidCount, 9);
    EXPECT_EQ(a.Price, 50.0);
    // The picture was known: the answer's gallery picture neither replaces it nor counts.
    EXPECT_EQ(a.ThumbURL, QStringLiteral("https://i.example/alt.jpg"));
    EXPECT_EQ(a.FeeIndex, (29 + 50) * 2);
    // The title still comes from the answer, not from the stored record.
    EXPECT_EQ(a.ArticleName, QStringLiteral("Uhr \"Omega\" & Kette EEK A+"));
    // The next article is not watched and carries nothing of the first.
    EXPECT_FALSE(grid.rows.at(2).Watched);
    EXPECT_EQ(grid.rows.at(2).Memo, QString());
}

TEST_F(FindingParser, LocalPriceTestWithShippingIncluded)
{
    // Totals with shipping: item 1 is 15+6 = 21. Items 2 and 3 stay at 15, since unknown and
    // pick-up add nothing. Item 4 is 9.5 with unknown shipping, and item 5 is 8+2.5 = 10.5.
    const QString items = auction(QStringLiteral("1"), QStringLiteral("15.0"),
                                  QStringLiteral("<shippingInfo><shippingServiceCost currencyId=\"EUR\">6.0"
                                                 "</shippingServiceCost><shippingType>Flat</shippingType></shippingInfo>"))
                          + auction(QStringLiteral("2"), QStringLiteral("15.0"), QString())  // unknown shipping
                          + auction(QStringLiteral("3"), QStringLiteral("15.0"),
                                    QStringLiteral("<shippingInfo><shippingType>FreePickup</shippingType></shippingInfo>"))
                          + auction(QStringLiteral("4"), QStringLiteral("9.5"), QString())
                          + auction(QStringLiteral("5"), QStringLiteral("8.0"),
                                    QStringLiteral("<shippingInfo><shippingServiceCost>2.5</shippingServiceCost>"
                                                   "<shippingType>flat</shippingType></shippingInfo>"));
    struct PriceCase {
        const char* name;
        bool includeShipping;
        double min;
        double max;
        QStringList written;
    };
    // For 10 to 20 with shipping, item 1 at 21 and item 4 at 9.5 fall out. Without the shipping
    // switch no local bound applies, so even item 4 below 10 is written. "At most 15" keeps 15
    // itself, so only item 1 fails.
    const PriceCase cases[] = {
        // -1 (unknown) and -2 (pick-up) are codes: they add nothing, the price alone decides.
        {"10 to 20 with shipping", true, 10, 20, {"2", "3", "5"}},
        {"10 to 20, eBay's own filter", false, 10, 20, {"1", "2", "3", "4", "5"}},
        {"no bounds", true, 0, 0, {"1", "2", "3", "4", "5"}},
        {"at most 15", true, 0, 15, {"2", "3", "4", "5"}},
    };
    for (const PriceCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_SearchIncludeShipping = c.includeShipping;
        g_SearchPriceMin = c.min;
        g_SearchPriceMax = c.max;
        FakeGrid grid;
        qint32 hits = 0;
        s_PutSearchResponseResultFINDINGAPI(page(items), 100, hits, grid.grid());
        QStringList written;
        for (const auto& [row, a] : grid.rows)
            written << a.ArticleNo;
        EXPECT_EQ(written, c.written);
        // Rejected items are not counted as hits.
        EXPECT_EQ(hits, c.written.size());
    }
}

TEST_F(FindingParser, ForeignPriceTestIsInEuro)
{
    // 30 dollars worth 15 euro, shipping 3 euro (4 dollars held): 18 euro in all.
    const QString item = QStringLiteral(
        "<item><itemId>9</itemId><title>x</title><shippingInfo><shippingServiceCost currencyId=\"EUR\">3.0"
        "</shippingServiceCost><shippingType>Flat</shippingType></shippingInfo><sellingStatus>"
        "<currentPrice currencyId=\"USD\">30.0</currentPrice><convertedCurrentPrice currencyId=\"EUR\">15.0"
        "</convertedCurrentPrice></sellingStatus><listingInfo><startTime>2026-12-01T10:00:00.000Z</startTime>"
        "<endTime>2026-12-21T10:00:00.000Z</endTime><listingType>Auction</listingType></listingInfo></item>");
    g_SearchIncludeShipping = true;
    // 18 lies below 18.5 and above 17.5, so the bound is applied to the converted price plus the
    // euro shipping, not to the 30 dollars.
    for (const auto& [max, written] : {std::pair{18.5, 1}, std::pair{17.5, 0}}) {
        g_SearchPriceMax = max;
        FakeGrid grid;
        qint32 hits = 0;
        s_PutSearchResponseResultFINDINGAPI(page(item), 100, hits, grid.grid());
        EXPECT_EQ(hits, written) << max;
    }
}

TEST_F(FindingParser, StopsWhenRowsAreFullOrTheUserStopsOrTheLogIsFull)
{
    // Item 3 has only an id and fails on its title. Items 1, 2 and 4 are good.
    const QString items = auction(QStringLiteral("1"), QStringLiteral("1"), QString())
                          + auction(QStringLiteral("2"), QStringLiteral("1"), QString())
                          + QStringLiteral("<item><itemId>3</itemId></item>")
                          + auction(QStringLiteral("4"), QStringLiteral("1"), QString());
    {
        SCOPED_TRACE("rows full");
        FakeGrid grid;
        // hits starts at 5 with a limit of 6, so item 1 takes row 6 and the page ends there.
        qint32 hits = 5;
        s_PutSearchResponseResultFINDINGAPI(page(items), 6, hits, grid.grid());
        EXPECT_EQ(hits, 6);
        ASSERT_EQ(grid.rows.size(), 1u);
        EXPECT_EQ(grid.rows.begin()->first, 6);
    }
    {
        SCOPED_TRACE("user stops after the item in hand");
        FakeGrid grid;
        FindingResultGrid g = grid.grid();
        const auto show = g.showListed;
        // The cancel flag is set inside the first progress call, so the page stops after item 1.
        g.showListed = [&](qint32 h, qint32 t) {
            show(h, t);
            g_UserCancel = true;
        };
        qint32 hits = 0;
        s_PutSearchResponseResultFINDINGAPI(page(items), 100, hits, g);
        EXPECT_EQ(hits, 1);
        g_UserCancel = false;
    }
    {
        SCOPED_TRACE("a stop pressed before the page was taken in hand lets it be read whole");
        FakeGrid grid;
        // A flag already set when the call starts does not stop it. Items 1, 2 and 4 are written
        // and item 3 is logged, which is why the pool is cleared afterwards.
        g_UserCancel = true;
        qint32 hits = 0;
        s_PutSearchResponseResultFINDINGAPI(page(items), 100, hits, grid.grid());
        EXPECT_EQ(hits, 3);
        g_UserCancel = false;
        g_ErrorPool->Clear();
    }
    {
        SCOPED_TRACE("event log full: the faulty item ends the page without an entry");
        // Ten entries fill the log. Item 3 then ends the page without an eleventh entry, so item 4
        // is never read and hits stays at 2.
        for (int i = 0; i < 10; ++i)
            g_ErrorPool->Add(QStringLiteral("x"), MSGTYPE_ERROR, QString(), -1);
        FakeGrid grid;
        qint32 hits = 0;
        s_PutSearchResponseResultFINDINGAPI(page(items, 2), 100, hits, grid.grid());
        EXPECT_EQ(hits, 2);
        EXPECT_EQ(g_ErrorPool->Count(), 10);
        EXPECT_EQ(grid.find(QStringLiteral("4")), nullptr);
    }
    {
        SCOPED_TRACE("a row the grid refuses does not count");
        g_ErrorPool->Clear();
        FakeGrid grid;
        // Refused writes neither count nor get logged; the one entry is item 3's title error.
        grid.refuseWrites = true;
        qint32 hits = 0;
        s_PutSearchResponseResultFINDINGAPI(page(items), 100, hits, grid.grid());
        EXPECT_EQ(hits, 0);
        ASSERT_EQ(g_ErrorPool->Count(), 1);
        EXPECT_EQ(g_ErrorPool->Item(1)->ErrorMsg(), QStringLiteral("Ungültiger Artikelname auf Seite 1"));
    }
}

TEST_F(FindingParser, AnswerWithoutItemsOrPageNumber)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML(QStringLiteral(
        "<findItemsAdvancedResponse xmlns=\"http://www.ebay.com/marketplace/search/v1/services\"><ack>Success</ack>"
        "<searchResult count=\"0\"/></findItemsAdvancedResponse>")));
    FakeGrid grid;
    // With no items, hits stays at its incoming 3 and no row is written.
    qint32 hits = 3;
    s_PutSearchResponseResultFINDINGAPI(doc, 100, hits, grid.grid());
    EXPECT_EQ(hits, 3);
    EXPECT_TRUE(grid.rows.empty());

    // No namespace and no pageNumber: the item without a title is still logged, with page 0.
    ASSERT_TRUE(doc.loadXML(QStringLiteral(
        "<findItemsAdvancedResponse><searchResult><item><itemId>8</itemId></item></searchResult>"
        "</findItemsAdvancedResponse>")));
    s_PutSearchResponseResultFINDINGAPI(doc, 100, hits, grid.grid());
    ASSERT_EQ(g_ErrorPool->Count(), 1);
    EXPECT_EQ(g_ErrorPool->Item(1)->ErrorMsg(), QStringLiteral("Ungültiger Artikelname auf Seite 0"));
}

// Items as odd as answers come: each field's text is read whole, however it is written, and
// from the first container that holds it; codes compare as the rules say, whatever the case.
TEST_F(FindingParser, OddItemsAreReadAsTheirTextsSay)
{
    const QString times = QStringLiteral("<startTime>2026-12-01T10:00:00.000Z</startTime>"
                                         "<endTime>2026-12-21T10:00:00.000Z</endTime>");
    const XmlDocument doc = page(
        // the fields split over two containers each; the first one's copy counts
        QStringLiteral("<item><itemId>2001</itemId><title>Zwei Hälften</title><listingInfo><listingType>Auction"
                       "</listingType></listingInfo><sellingStatus><bidCount>4</bidCount></sellingStatus>"
                       "<sellingStatus><currentPrice currencyId=\"USD\">10</currentPrice><bidCount>9</bidCount>"
                       "<convertedCurrentPrice>8</convertedCurrentPrice></sellingStatus><listingInfo>")
        + times
        + QStringLiteral("<listingType>FixedPrice</listingType><bestOfferEnabled>TRUE</bestOfferEnabled></listingInfo>"
                         "<condition><conditionDisplayName>GEBRAUCHT</conditionDisplayName></condition>"
                         "<shippingInfo><shippingType>FLAT</shippingType><shippingServiceCost>2.5"
                         "</shippingServiceCost></shippingInfo><shippingInfo><shippingType>Free</shippingType>"
                         "</shippingInfo></item>")
        // texts in pieces: CDATA, entities, character references, a comment, beyond ASCII
        + QStringLiteral("<item><itemId>20<!-- x -->02</itemId><title><![CDATA[Tisch & Stuhl]]> &amp; Bank "
                         "&#8364; 𝄞</title><listingInfo>")
        + times
        + QStringLiteral("<listingType>Auc<![CDATA[tion]]></listingType></listingInfo><sellingStatus>"
                         "<currentPrice currencyId=\"EUR\"><![CDATA[12]]>.50</currentPrice><bidCount>&#51;"
                         "</bidCount></sellingStatus><sellerInfo><sellerUserName>Jürgen</sellerUserName>"
                         "<feedbackScore> 17 </feedbackScore><positiveFeedbackPercent>９９</positiveFeedbackPercent>"
                         "</sellerInfo><primaryCategory><categoryId>４２</categoryId></primaryCategory>"
                         "<condition><conditionId>３０００</conditionId><conditionDisplayName>Neü"
                         "</conditionDisplayName></condition><shippingInfo><shippingType>ﬂat</shippingType>"
                         "</shippingInfo></item>")
        // a nested look-alike is no field of the item; digits have no case
        + QStringLiteral("<item><itemId>2003</itemId><title>T</title><listingInfo>") + times
        + QStringLiteral("<listingType>Auction</listingType></listingInfo><sellingStatus><currentPrice "
                         "currencyId=\"EUR\">1</currentPrice></sellingStatus><galleryInfo><galleryURL>nested"
                         "</galleryURL></galleryInfo><condition><conditionId>2750</conditionId></condition>"
                         "<shippingInfo><shippingType>FreePickup</shippingType></shippingInfo>"
                         "<paymentMethod>paypal</paymentMethod><paymentMethod>PayPal</paymentMethod></item>"));
    FakeGrid grid;
    qint32 hits = 0;
    s_PutSearchResponseResultFINDINGAPI(doc, 100, hits, grid.grid());
    ASSERT_EQ(hits, 3);
    EXPECT_EQ(g_ErrorPool->Count(), 0);
    {
        SCOPED_TRACE("split containers");
        // The first listingInfo's Auction wins over FixedPrice, and the first bidCount 4 wins over
        // 9. Price, times and best offer come from the second containers, the first ones lacking
        // them. The rate is 8 / 10 = 0.8, GEBRAUCHT matches in capitals, and FLAT keeps the 2.5 of
        // the first shippingInfo.
        const tArticle& a = grid.rows[1];
        EXPECT_EQ(a.ArticleName, QString::fromUtf8("Zwei Hälften"));
        EXPECT_EQ(a.AuctionType, 1);
        EXPECT_EQ(a.BidCount, 4);
        EXPECT_EQ(a.CurrencyID, kUSD);
        EXPECT_DOUBLE_EQ(a.ExchangeRate, 0.8);
        EXPECT_EQ(a.Price, 10.0);
        EXPECT_EQ(f_WatchDateText(a.EndTime).left(8), QStringLiteral("20261221"));
        EXPECT_TRUE(a.BestOffer);
        EXPECT_EQ(a.ConditionCode, 2);
        EXPECT_DOUBLE_EQ(a.ShippingCost, 2.5);
        EXPECT_EQ(a.PictureKind, 1);
    }
    {
        SCOPED_TRACE("texts in pieces");
        // Pieces join into one text: 20 and 02, Auc and tion, 12 and .50, and &#51; as 3. The
        // spaces around 17 are dropped. Fullwidth digits count however f_IsAnswerNumber and
        // f_AnswerLong judge them. The ligature in ﬂat is no Flat, so shipping stays unknown at
        // -1.
        const tArticle& a = grid.rows[2];
        EXPECT_EQ(a.ArticleNo, QStringLiteral("2002"));
        EXPECT_EQ(a.ArticleName, QString::fromUtf8("Tisch & Stuhl & Bank € 𝄞"));
        EXPECT_EQ(a.AuctionType, 1);
        EXPECT_EQ(a.Price, 12.5);
        EXPECT_EQ(a.BidCount, 3);
        EXPECT_EQ(a.Seller, QString::fromUtf8("Jürgen"));
        EXPECT_EQ(a.FeedbackScore, 17);
        EXPECT_EQ(a.PosFeedbackPercent, f_IsAnswerNumber(QString::fromUtf8("９９")) ? 99.0 : 0.0);
        EXPECT_EQ(a.Category1ID, f_AnswerLong(QString::fromUtf8("４２")));
        EXPECT_EQ(a.ConditionCode, 3);
        EXPECT_DOUBLE_EQ(a.ShippingCost, -1);
    }
    {
        SCOPED_TRACE("look-alikes");
        // A galleryURL nested in galleryInfo is not the item's own, so there is no picture. A
        // lowercase paypal does not count, but a later PayPal in the same item does.
        const tArticle& a = grid.rows[3];
        EXPECT_EQ(a.PictureKind, 1);
        EXPECT_EQ(a.ThumbURL, QString());
        EXPECT_EQ(a.ConditionCode, 12);
        EXPECT_DOUBLE_EQ(a.ShippingCost, -2);
        EXPECT_TRUE(a.PayPal);
        EXPECT_FALSE(a.BestOffer);
    }
}

TEST(FindingHelpers, ListingTypesAndPlaceholderPicture)
{
    const std::pair<const char*, qint32> types[] = {
        {"Auction", 1}, {"AuctionWithBIN", 1}, {"StoreInventory", 2}, {"FixedPrice", 3}, {"AdFormat", 5},
        {"Classified", 5}, {"fixedprice", 0}, {"", 0}, {"Lottery", 0},
    };
    // Listing types match only in their exact spelling. Anything else, the empty text included,
    // sets 0 and replaces the 7 put there first.
    for (const auto& [text, code] : types) {
        tArticle a;
        a.AuctionType = 7;
        s_SetAuctionType(a, QString::fromLatin1(text));
        EXPECT_EQ(a.AuctionType, code) << text;
    }
    // A placeholder is a path ending in /dot_clear.gif, in any case. The slash is required, so a
    // bare file name or a longer name does not count.
    EXPECT_TRUE(f_IsPlaceholderPicture(QStringLiteral("https://pics.example/DOT_CLEAR.GIF")));
    EXPECT_TRUE(f_IsPlaceholderPicture(QStringLiteral("/dot_clear.gif")));
    EXPECT_FALSE(f_IsPlaceholderPicture(QStringLiteral("https://pics.example/xdot_clear.gif")));
    EXPECT_FALSE(f_IsPlaceholderPicture(QStringLiteral("dot_clear.gif")));
}

} // namespace
