/*
 * Builds GetItem responses as XML text, applies them to a tArticle with s_PutSingleArticleAPI and
 * checks which fields the refresh replaces, keeps or rejects with an error text. answer() wraps
 * item parts in a successful response, and standardItem() adds an ID, currency, title and end
 * time. record() gives a prior record whose values show what a response leaves alone. The
 * ItemRefresh fixture fills the lookup tables, points the watch file at a temporary directory and
 * resets g_Watch before and after each test. The request body and the selection limits checked
 * before a refresh are tested as well.
 */
#include "common/clsWatch.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "model/itemrefresh.h"
#include "model/watchlist.h"

#include "lookuptables.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// A GetItem answer with the given parts of the item.
QString answer(const QString& itemParts)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<GetItemResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\"><Ack>Success</Ack><Item>")
           + itemParts + QStringLiteral("</Item></GetItemResponse>");
}

// The title is escaped twice, so after XML parsing it still holds an entity. The refresh decodes
// that as well, which is why every price case expects a plain ampersand.
QString standardItem(const QString& no, const QString& extra)
{
    return QStringLiteral("<ItemID>") + no
           + QStringLiteral("</ItemID><Currency>EUR</Currency><Title>Lampe &amp;amp; Schirm</Title>"
                            "<ListingDetails><EndTime>2026-12-24T17:00:00.000Z</EndTime></ListingDetails>")
           + extra;
}

// Applies the answer to the copy passed in and returns it. Without errorOut any error text fails
// the test; with it, the text goes back to the caller.
tArticle run(tArticle a, const QString& itemParts, QString* errorOut = nullptr)
{
    XmlDocument doc;
    EXPECT_TRUE(doc.loadXML(answer(itemParts)));
    QString error;
    s_PutSingleArticleAPI(doc, a, error);
    if (errorOut)
        *errorOut = error;
    else
        EXPECT_EQ(error, "");
    return a;
}

// Condition 7, a prior thumbnail and picture kind 1 let the tests see what a response leaves
// alone: a missing ConditionID keeps 7, and an item with no picture parts keeps the thumbnail.
tArticle record(const QString& no, qint32 type, double price = 5, double bin = 0)
{
    tArticle a;
    a.ArticleNo = no;
    a.AuctionType = type;
    a.Price = price;
    a.BuyItNowPrice = bin;
    a.ConditionCode = 7;
    a.ThumbURL = QStringLiteral("https://i.example/alt.jpg");
    a.PictureKind = 1;
    return a;
}

class ItemRefresh : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The watch file is placed in the temporary directory before the watch list is reset, so
        // anything stored for watched articles goes there.
        fillLookupTables();
        ASSERT_TRUE(dir.isValid());
        g_WatchFile = dir.filePath("watch.dat");
        g_Watch.resetForTests();
    }
    void TearDown() override { g_Watch.resetForTests(); }
    QTemporaryDir dir;
};

} // namespace

// The item number is inserted as given and the elements follow a fixed order. They ask for item
// specifics but not for cross promotion, express requirements or the watch count.
TEST(ItemRefreshRequest, BodyInOrder)
{
    EXPECT_EQ(f_GetItemRequestBody("110012345678"),
              "<ItemID>110012345678</ItemID><IncludeCrossPromotion>false</IncludeCrossPromotion>"
              "<IncludeExpressRequirements>false</IncludeExpressRequirements>"
              "<IncludeItemSpecifics>true</IncludeItemSpecifics><IncludeWatchCount>false</IncludeWatchCount>"
              "<DetailLevel>ItemReturnAttributes</DetailLevel>");
}

// Up to 100 selected rows run without asking for the watched count; above 100 the count is asked.
// 101 selected with 100 watched is refused as too many selected, 101 or 300 watched run, and 301
// is refused as too many watched. Zero selected gives Nothing and asks nothing.
TEST(ItemRefreshSelection, LimitBoxes)
{
    const struct {
        qint32 selected, watched;
        RefreshSelection verdict;
        bool asksWatched;
    } cases[] = {
        {0, 0, RefreshSelection::Nothing, false},
        {100, 0, RefreshSelection::Run, false},
        {101, 100, RefreshSelection::TooManySelected, true},
        {101, 101, RefreshSelection::Run, true},
        {300, 300, RefreshSelection::Run, true},
        {301, 301, RefreshSelection::TooManyWatched, true},
    };
    for (const auto& c : cases) {
        // The flag shows that the callback runs only in the cases that need the watched count.
        bool asked = false;
        EXPECT_EQ(f_CheckRefreshSelection(c.selected, [&] {
                      asked = true;
                      return c.watched;
                  }),
                  c.verdict)
            << c.selected << "/" << c.watched;
        EXPECT_EQ(asked, c.asksWatched) << c.selected;
    }
    EXPECT_TRUE(f_RefreshTooManySelectedText().startsWith(
        "Es wurden mehr als 100 Artikel zur Aktualisierung ausgewählt.\r\n\r\nDie Aktualisierung wurde"));
    EXPECT_TRUE(f_RefreshTooManyWatchedText().startsWith("Es können maximal 300 gemerkte Artikel"));
    EXPECT_TRUE(f_RefreshTooManyWatchedText().endsWith("vermieden werden sollte.\r\n\r\nDanke für Dein Verständnis!"));
}

TEST_F(ItemRefresh, PriceAndBuyItNowRules)
{
    const QString sellingBid1 = "<SellingStatus><BidCount>1</BidCount><CurrentPrice>7.50</CurrentPrice></SellingStatus>";
    const QString sellingBid0 = "<SellingStatus><BidCount>0</BidCount><CurrentPrice>7.50</CurrentPrice></SellingStatus>";
    const QString reserveNotMet = "<SellingStatus><BidCount>1</BidCount><CurrentPrice>7.50</CurrentPrice>"
                                  "<ReserveMet>false</ReserveMet></SellingStatus>";
    // price, bin and binEnabled are the values after the refresh, starting from a record with
    // price 5 and no Buy-It-Now price.
    const struct {
        const char* name;
        qint32 type;
        QString extra;
        double price, bin;
        bool binEnabled;
        qint32 bids;
    } cases[] = {
        {"auction, one bid, no reserve", 1, "<BuyItNowPrice>20</BuyItNowPrice>" + sellingBid1, 7.5, 20, false, 1},
        {"auction without bids keeps its price", 1, "<BuyItNowPrice>20</BuyItNowPrice>" + sellingBid0, 5, 20, true, 0},
        {"fixed price", 3, sellingBid0, 5, 7.5, true, 0},
        {"shop", 2, sellingBid0, 5, 7.5, true, 0},
        {"ad", 5, "<BuyItNowPrice>20</BuyItNowPrice>" + sellingBid0, 5, 20, false, 0},
    };
    // An auction with one bid takes the current price and turns Buy-It-Now off; without bids it
    // keeps its own price and leaves Buy-It-Now on. Fixed price (type 3) and shop (type 2) keep
    // the price and take the current price 7.50 as the Buy-It-Now price. The ad (type 5) reads the
    // Buy-It-Now price but leaves it off.
    for (const auto& c : cases) {
        const tArticle a = run(record("42", c.type), standardItem("42", c.extra));
        EXPECT_DOUBLE_EQ(a.Price, c.price) << c.name;
        EXPECT_DOUBLE_EQ(a.BuyItNowPrice, c.bin) << c.name;
        EXPECT_EQ(a.BuyItNowEnabled, c.binEnabled) << c.name;
        EXPECT_EQ(a.BidCount, c.bids) << c.name;
        EXPECT_EQ(a.ArticleName, "Lampe & Schirm") << c.name;
    }
}

TEST_F(ItemRefresh, ReserveNotMetKeepsBuyItNow)
{
    // The reserve is read from the item's own ListingDetails.
    const QString item = "<ItemID>42</ItemID><Currency>EUR</Currency><Title>T</Title><BuyItNowPrice>20</BuyItNowPrice>"
                         "<ListingDetails><EndTime>2026-12-24T17:00:00.000Z</EndTime>"
                         "<HasReservePrice>true</HasReservePrice></ListingDetails>"
                         "<SellingStatus><BidCount>1</BidCount><CurrentPrice>7.50</CurrentPrice>"
                         "<ReserveMet>false</ReserveMet></SellingStatus>";
    // Unlike the first price case, one bid leaves Buy-It-Now on while a reserve exists and is not
    // met.
    EXPECT_TRUE(run(record("42", 1), item).BuyItNowEnabled);
}

TEST_F(ItemRefresh, ExchangeRateAndFaults)
{
    const QString usd = "<ItemID>7</ItemID><Currency>USD</Currency><Title>T</Title>"
                        "<ListingDetails><EndTime>2026-12-24T17:00:00.000Z</EndTime></ListingDetails>"
                        "<SellingStatus><BidCount>2</BidCount><CurrentPrice>10</CurrentPrice>"
                        "<ConvertedCurrentPrice>12</ConvertedCurrentPrice></SellingStatus>";
    // The rate is the converted price over the current price, 12 / 10 = 1.2. An EUR item gets 0
    // even when a converted price is given.
    EXPECT_DOUBLE_EQ(run(record("7", 1), usd).ExchangeRate, 1.2);
    const QString eur = standardItem("7", "<SellingStatus><CurrentPrice>10</CurrentPrice>"
                                          "<ConvertedCurrentPrice>12</ConvertedCurrentPrice></SellingStatus>");
    EXPECT_DOUBLE_EQ(run(record("7", 1), eur).ExchangeRate, 0);

    // The cases show the order of the checks, because each case carries only the parts the earlier
    // checks need. For example, the listing case has no title or SellingStatus, yet it reports the
    // missing ListingDetails. The order is: item number against the record, currency,
    // ListingDetails, end time, SellingStatus, then title. The texts must match exactly.
    const struct {
        const char* name;
        QString xml;
        const char* error;
    } faults[] = {
        {"other item", standardItem("8", "<SellingStatus/>"), "Artikelnummer nicht wie erwartet"},
        {"no id", "<Title>T</Title>", "ItemID nicht vorhanden"},
        {"currency", "<ItemID>7</ItemID><Currency>XYZ</Currency>", "Ungültige Währung"},
        {"listing", "<ItemID>7</ItemID><Currency>EUR</Currency>", "ListingDetails fehlt"},
        {"end", "<ItemID>7</ItemID><Currency>EUR</Currency><ListingDetails><EndTime>x</EndTime></ListingDetails>",
         "Ungültiges Ende"},
        {"selling", standardItem("7", ""), "SellingStatus fehlt"},
        {"title",
         "<ItemID>7</ItemID><Currency>EUR</Currency><ListingDetails><EndTime>2026-12-24T17:00:00.000Z</EndTime>"
         "</ListingDetails><SellingStatus/>",
         "Ungültiger Artikelname"},
    };
    for (const auto& f : faults) {
        QString error;
        run(record("7", 1), f.xml, &error);
        EXPECT_EQ(error, f.error) << f.name;
    }
    // A response without an Item element gets its own message.
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<GetItemResponse><Ack>Success</Ack></GetItemResponse>"));
    tArticle a = record("7", 1);
    QString error;
    s_PutSingleArticleAPI(doc, a, error);
    EXPECT_EQ(error, "Item nicht vorhanden");
}

TEST_F(ItemRefresh, ShippingConditionSellerAndPictures)
{
    const QString selling = "<SellingStatus><CurrentPrice>1</CurrentPrice></SellingStatus>";
    // Each call refreshes a fresh record and returns only its shipping cost.
    const auto ship = [&](const QString& opt) {
        return run(record("9", 1), standardItem("9", selling + "<ShippingDetails>" + opt + "</ShippingDetails>")).ShippingCost;
    };
    // Shipping details without options give -1, and a pickup service with cost 0 gives -2. The
    // first option's cost is taken when a pickup option follows it. An explicit 0.0 gives 0, and
    // an option without a cost gives -1.
    EXPECT_DOUBLE_EQ(ship(""), -1);
    EXPECT_DOUBLE_EQ(ship("<ShippingServiceOptions><ShippingService>DE_Pickup</ShippingService>"
                          "<ShippingServiceCost>0</ShippingServiceCost></ShippingServiceOptions>"),
                     -2);
    EXPECT_DOUBLE_EQ(ship("<ShippingServiceOptions><ShippingService>DE_Paket</ShippingService>"
                          "<ShippingServiceCost>4.90</ShippingServiceCost></ShippingServiceOptions>"
                          "<ShippingServiceOptions><ShippingService>Pickup</ShippingService></ShippingServiceOptions>"),
                     4.9);
    EXPECT_DOUBLE_EQ(ship("<ShippingServiceOptions><ShippingService>DE_Paket</ShippingService>"
                          "<ShippingServiceCost>0.0</ShippingServiceCost></ShippingServiceOptions>"),
                     0);
    EXPECT_DOUBLE_EQ(ship("<ShippingServiceOptions><ShippingService>DE_Paket</ShippingService></ShippingServiceOptions>"),
                     -1);

    const auto condition = [&](const QString& parts) {
        return run(record("9", 1), standardItem("9", selling + parts)).ConditionCode;
    };
    EXPECT_EQ(condition("<ConditionID>1000</ConditionID>"), 1);
    EXPECT_EQ(condition("<ConditionID>2750</ConditionID>"), 12);
    EXPECT_EQ(condition("<ConditionID>7000</ConditionID>"), 11);
    EXPECT_EQ(condition(""), 7);  // no id: unchanged
    // 1234 is no known id: 3, then the attributes decide.
    EXPECT_EQ(condition("<ConditionID>1234</ConditionID><AttributeSetArray><AttributeSet>"
                        "<Attribute attributeID=\"10244\"><Value><ValueID>abc</ValueID></Value></Attribute>"
                        "<Attribute attributeID=\"10244\"><Value><ValueID>26588</ValueID></Value></Attribute>"
                        "</AttributeSet></AttributeSetArray>"),
              2);
    // As in the case above, the attribute value, here -10, decides instead of the 3 given for the
    // unknown ConditionID.
    EXPECT_EQ(condition("<ConditionID>1234</ConditionID><AttributeSetArray><AttributeSet>"
                        "<Attribute attributeID=\"10244\"><Value><ValueID>-10</ValueID></Value></Attribute>"
                        "</AttributeSet></AttributeSetArray>"),
              0);
    EXPECT_EQ(condition("<ConditionID>1234</ConditionID><AttributeSetArray><AttributeSet>"
                        "<Attribute attributeID=\"10244\"><Value><ValueID>555</ValueID></Value></Attribute>"
                        "<Attribute attributeID=\"10244\"><Value><ValueID>1906</ValueID></Value></Attribute>"
                        "</AttributeSet></AttributeSetArray>"),
              3);

    // One response fills the seller's feedback score, percentage and ID, the best offer flag and
    // the category. The PayPal flag is set although another payment method comes first. Without
    // PromotionalSaleDetails the article is not a promotion.
    const tArticle s = run(record("9", 1), standardItem("9", selling + "<Seller><FeedbackScore>812</FeedbackScore>"
                                                                      "<PositiveFeedbackPercent>99.8</PositiveFeedbackPercent>"
                                                                      "<UserID>anna</UserID></Seller>"
                                                                      "<BestOfferDetails><BestOfferEnabled>true"
                                                                      "</BestOfferEnabled></BestOfferDetails>"
                                                                      "<PaymentMethods>Bank</PaymentMethods>"
                                                                      "<PaymentMethods>PayPal</PaymentMethods>"
                                                                      "<PrimaryCategory><CategoryID>1234</CategoryID>"
                                                                      "</PrimaryCategory>"));
    EXPECT_EQ(s.FeedbackScore, 812);
    EXPECT_DOUBLE_EQ(s.PosFeedbackPercent, 99.8);
    EXPECT_EQ(s.Seller, "anna");
    EXPECT_TRUE(s.BestOffer);
    EXPECT_TRUE(s.PayPal);
    EXPECT_EQ(s.Category1ID, 1234);
    EXPECT_FALSE(s.PromoItem);

    // A Gallery type takes the gallery URL as kind 2, while a gallery URL without that type gives
    // way to the picture URL as kind 1. The clear-dot placeholder empties the thumbnail as kind 3,
    // and a stock photo is kind 1. With no picture parts the prior thumbnail stays and the kind
    // drops to 0.
    const struct {
        const char* name;
        QString parts;
        const char* thumb;
        qint32 kind;
    } pictures[] = {
        {"gallery", "<PictureDetails><GalleryType>Gallery</GalleryType><GalleryURL>https://i.example/g.jpg</GalleryURL>"
                    "<PictureURL>https://i.example/p.jpg</PictureURL></PictureDetails>",
         "https://i.example/g.jpg", 2},
        {"gallery url without type", "<PictureDetails><GalleryURL>https://i.example/g.jpg</GalleryURL>"
                                     "<PictureURL>https://i.example/p.jpg</PictureURL></PictureDetails>",
         "https://i.example/p.jpg", 1},
        {"placeholder", "<PictureDetails><PictureURL>https://pics.example/s_1x2.gif/DOT_CLEAR.GIF</PictureURL></PictureDetails>",
         "", 3},
        {"stock photo", "<ProductListingDetails><StockPhotoURL>https://i.example/s.jpg</StockPhotoURL></ProductListingDetails>",
         "https://i.example/s.jpg", 1},
        {"none", "", "https://i.example/alt.jpg", 0},
    };
    for (const auto& p : pictures) {
        const tArticle a = run(record("9", 1), standardItem("9", selling + p.parts));
        EXPECT_EQ(a.ThumbURL, p.thumb) << p.name;
        EXPECT_EQ(a.PictureKind, p.kind) << p.name;
    }
}

// The watched record is stored first so the refresh has one to update. Afterwards it holds the new
// bid count, and an empty PromotionalSaleDetails element is enough to mark a promotion. An
// unwatched article is refreshed without a watch record appearing.
TEST_F(ItemRefresh, AWatchedArticleIsStoredAgainAnUnwatchedOneIsNotAdded)
{
    tArticle watched = record("77", 1);
    watched.Watched = true;
    s_AddItemRecordsetByAD(watched);
    const QString item = standardItem("77", "<SellingStatus><BidCount>4</BidCount><CurrentPrice>9.5</CurrentPrice>"
                                            "<PromotionalSaleDetails/></SellingStatus>");
    const tArticle a = run(watched, item);
    EXPECT_TRUE(a.PromoItem);
    EXPECT_EQ(g_Watch->ColValueByArticleNo("77", "bid_count"), "4");
    run(record("78", 1), standardItem("78", "<SellingStatus/>"));
    EXPECT_FALSE(g_Watch->IsArticleWatched("78"));
}
