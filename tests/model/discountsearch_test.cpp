/*
 * Checks the discount search in both directions. f_PromoSearchRequestBody turns the g_Search*
 * globals into a form body, and f_PromoItems with f_ReadPromoItem turn a RabattResponse document
 * into tArticle records. The request tests set the globals case by case and compare whole strings.
 * The answer tests first register a euro and a franc currency, a site and a country for the whole
 * suite, because the reader resolves these through the pools. f_ReadPromoItem returns the message
 * of the first bad field, or an empty string when the item was read whole; an optional
 * WatchListFill callback supplies a watched article's own values.
 */
#include "model/discountsearch.h"

#include "common/datetime.h"
#include "common/numbers.h"
#include "common/xml.h"
#include "core/clsCountryPool.h"
#include "core/clsCurrencyPool.h"
#include "core/clsSiteIDPool.h"
#include "core/globalobjects.h"
#include "model/searchstate.h"

#include <gtest/gtest.h>

namespace {

// Test literals hold UTF-8 bytes such as ä; this turns them into QStrings for comparison.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// --- request ------------------------------------------------------------------------------

struct FormCase {
    const char* text;
    bool payPal, shipFree;
    double priceMin, priceMax;
    qint32 catId;
    // The exact body expected. Parameters appear in the fixed order query, paypal, shipfree,
    // pricemin, pricemax, catid, each only when set.
    const char* body;
};

TEST(DiscountSearch, RequestBodyTable)
{
    // Zero prices and false flags are left out. A category id is sent only when positive, so 0 and
    // -3 vanish while 123 and 9 are sent. Text is percent-encoded as Latin-1 with spaces as '+',
    // so Käfer becomes K%E4fer and vw golf becomes vw+golf.
    const FormCase cases[] = {
        {"", false, false, 0, 0, 0, ""},
        {"", false, false, 0.5, 0, 0, "&pricemin=.5"},
        {"Käfer", true, false, 0, 0, 123, "&query=K%E4fer&paypal=1&catid=123"},
        {"vw golf", true, true, 1.5, 100, 9, "&query=vw+golf&paypal=1&shipfree=1&pricemin=1.5&pricemax=100&catid=9"},
        {"", false, true, 0, 0.25, -3, "&shipfree=1&pricemax=.25"},
    };
    // The globals are not restored after the loop; each case overwrites every one of them.
    for (const FormCase& c : cases) {
        g_SearchText = u(c.text);
        g_SearchPayPal = c.payPal;
        g_SearchShipFree = c.shipFree;
        g_SearchPriceMin = c.priceMin;
        g_SearchPriceMax = c.priceMax;
        g_SearchCatID = c.catId;
        // Settings the service does not know are not sent.
        g_SearchTippFehler = true;
        g_SearchCondition = 2;
        g_SearchPLZ = QStringLiteral("10115");
        EXPECT_EQ(f_PromoSearchRequestBody(), u(c.body)) << c.body;
    }
}

TEST(DiscountSearch, PriceText)
{
    // Prices drop the leading zero, trailing zeros and any thousands separator: 0.5 → .5, 12 → 12,
    // 1234.56 → 1234.56.
    EXPECT_EQ(f_PromoPriceText(0.5), ".5");
    EXPECT_EQ(f_PromoPriceText(0.05), ".05");
    EXPECT_EQ(f_PromoPriceText(12), "12");
    EXPECT_EQ(f_PromoPriceText(1234.56), "1234.56");
}

// --- answer -------------------------------------------------------------------------------

class DiscountAnswer : public ::testing::Test {
protected:
    // Registered once for the suite rather than once per test. An ASSERT here stops the suite if a
    // pool refuses an entry. The reader needs these entries to resolve the currencies EUR and CHF,
    // the site name Germany and the country DE.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(g_CurrencyPool->Add(1, "Euro", "EUR", "EUR", "&euro;", "EUR", 1, 77));
        ASSERT_TRUE(g_CurrencyPool->Add(5, "Franken", "CHF", "CHF", "CHF", "CHF", 0.9, 193));
        ASSERT_TRUE(g_SiteIDPool->Add(77, 1, "Germany", "Deutschland", "DE", "ebay.de", true, "EBAY-DE"));
        ASSERT_TRUE(g_CountryPool->Add(49, "Deutschland", "DE", "EU"));
    }

    // One answer of one item: the given elements after a valid title, start, end and currency
    // (each of which an element given here replaces).
    QString readItem(const QString& elements, tArticle& article, const WatchListFill& fill = {})
    {
        // Defaults are added only for names the caller did not give, either as <Name> or as
        // <Name/>, so a test can replace or blank any of them. The caller's elements follow the
        // defaults inside the one Item, whose ItemID is always 123456.
        QString fields;
        for (const char* name : {"Title", "Start", "End", "Currency"}) {
            if (elements.contains(QLatin1Char('<') + QLatin1String(name) + QLatin1Char('>')) ||
                elements.contains(QLatin1Char('<') + QLatin1String(name) + QLatin1String("/>")))
                continue;
            const char* value = QByteArrayView(name) == "Title"   ? "Lampe"
                                : QByteArrayView(name) == "Start" ? "20261201100000"
                                : QByteArrayView(name) == "End"   ? "20261231235959"
                                                                  : "EUR";
            fields += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), QLatin1String(value));
        }
        XmlDocument doc;
        EXPECT_TRUE(doc.loadXML(QStringLiteral("<RabattResponse><TotalNumberOfEntries>1</TotalNumberOfEntries>"
                                               "<ItemArray><Item><ItemID>123456</ItemID>%1%2</Item></ItemArray>"
                                               "</RabattResponse>")
                                    .arg(fields, elements)));
        // EXPECT rather than ASSERT, because gtest's ASSERT only works in functions returning
        // void.
        const XmlNodeList items = f_PromoItems(doc);
        EXPECT_EQ(items.length(), 1);
        return f_ReadPromoItem(items, 0, article, fill);
    }
};

TEST_F(DiscountAnswer, TotalAndItems)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<RabattResponse><TotalNumberOfEntries>2</TotalNumberOfEntries><ItemArray>"
                            "<Item><ItemID>1</ItemID></Item><Item><ItemID>2</ItemID></Item></ItemArray></RabattResponse>"));
    // TotalNumberOfEntries is read as given, and an empty element counts as 0. Without an
    // ItemArray the item list is empty rather than an error.
    EXPECT_EQ(f_PromoTotalEntries(doc), 2);
    EXPECT_EQ(f_PromoItems(doc).length(), 2);
    XmlDocument empty;
    ASSERT_TRUE(empty.loadXML("<RabattResponse><TotalNumberOfEntries/></RabattResponse>"));
    EXPECT_EQ(f_PromoTotalEntries(empty), 0);
    EXPECT_EQ(f_PromoItems(empty).length(), 0);
}

TEST_F(DiscountAnswer, AnItemInEuroIsAShopOfferAtItsDiscountPrice)
{
    tArticle a;
    // Title and subtitle are escaped twice. The XML parser undoes one level, leaving &amp; and
    // &lt;OVP&gt;, and the reader decodes the rest, so the article holds Rock & Roll and neu
    // <OVP>.
    EXPECT_EQ(readItem("<Title>Rock &amp;amp; Roll</Title><Site>Germany</Site><PromoPrice>80</PromoPrice>"
                       "<Price>100.00</Price><Country>DE</Country><SubTitle>neu &amp;lt;OVP&amp;gt;</SubTitle>"
                       "<PicURL>http://p.invalid/1.jpg</PicURL><PostalCode>10115</PostalCode>"
                       "<CategoryID>9355</CategoryID><Seller>händler</Seller><FeedbackScore>1234</FeedbackScore>"
                       "<PosFeedbackPercent>9950</PosFeedbackPercent><PayPal>1</PayPal>",
                       a),
              QString());
    EXPECT_EQ(a.ArticleNo, "123456");
    EXPECT_EQ(a.ArticleName, "Rock & Roll");
    EXPECT_EQ(a.SubTitle, "neu <OVP>");
    // The site name Germany resolves to site id 77 through the suite's site pool.
    EXPECT_EQ(a.SiteID, 77);
    EXPECT_EQ(a.StartTime, f_GetISODateTime("20261201100000"));
    EXPECT_EQ(a.EndTime, f_GetISODateTime("20261231235959"));
    // PromoPrice becomes the buy-it-now price and Price the regular price. A euro item gets
    // exchange rate 0.
    EXPECT_DOUBLE_EQ(a.BuyItNowPrice, 80);
    EXPECT_DOUBLE_EQ(a.Price, 100);
    EXPECT_EQ(a.CurrencyID, 1);
    EXPECT_DOUBLE_EQ(a.ExchangeRate, 0);
    EXPECT_EQ(a.CountryID, 49);
    EXPECT_EQ(a.AuctionType, 2);
    EXPECT_TRUE(a.BuyItNowEnabled);
    EXPECT_TRUE(a.PromoItem);
    EXPECT_DOUBLE_EQ(a.ShippingCost, 0);
    EXPECT_EQ(a.ThumbURL, "http://p.invalid/1.jpg");
    EXPECT_EQ(a.PictureKind, 1);
    EXPECT_EQ(a.PostalCode, "10115");
    EXPECT_EQ(a.Category1ID, 9355);
    EXPECT_EQ(a.Seller, u("händler"));
    EXPECT_EQ(a.FeedbackScore, 1234);
    // PosFeedbackPercent comes in hundredths: 9950 → 99.5.
    EXPECT_DOUBLE_EQ(a.PosFeedbackPercent, 99.5);
    EXPECT_TRUE(a.PayPal);
}

TEST_F(DiscountAnswer, ForeignCurrencyGetsItsRateFromTheConvertedPrice)
{
    tArticle a;
    // The rate is ConvertedPrice divided by PromoPrice: 65 / 100 = 0.65.
    EXPECT_EQ(readItem("<Currency>CHF</Currency><PromoPrice>100</PromoPrice><ConvertedPrice>65</ConvertedPrice>", a),
              QString());
    EXPECT_EQ(a.CurrencyID, 5);
    EXPECT_DOUBLE_EQ(a.ExchangeRate, 0.65);
    // Without a discount price there is nothing to divide by.
    EXPECT_EQ(readItem("<Currency>CHF</Currency><ConvertedPrice>65</ConvertedPrice>", a), QString());
    // The same article is read into again, yet the rate is 0, so the earlier call's 0.65 does not
    // carry over.
    EXPECT_DOUBLE_EQ(a.ExchangeRate, 0);
}

TEST_F(DiscountAnswer, ShippingCostOnlyWhenSent)
{
    tArticle a;
    // One article is reused over three reads. A missing ShippingCost gives 0, while -1 and 4.90
    // come through as the numbers written.
    EXPECT_EQ(readItem("", a), QString());
    EXPECT_DOUBLE_EQ(a.ShippingCost, 0);
    EXPECT_EQ(readItem("<ShippingCost>-1</ShippingCost>", a), QString());
    EXPECT_DOUBLE_EQ(a.ShippingCost, -1);
    EXPECT_EQ(readItem("<ShippingCost>4.90</ShippingCost>", a), QString());
    EXPECT_DOUBLE_EQ(a.ShippingCost, 4.9);
}

TEST_F(DiscountAnswer, AWatchedArticleKeepsWhatTheWatchListHolds)
{
    // The callback runs after the article number is read, as its ASSERT shows. Its memo, reminder,
    // picture, shipping, rate, condition and bid count survive, even though the answer sends its
    // own PicURL.
    const WatchListFill fill = [](tArticle& a) {
        ASSERT_EQ(a.ArticleNo, "123456");
        a.Memo = QStringLiteral("Notiz");
        a.Remind = true;
        a.Watched = true;
        a.PictureKind = 2;
        a.ThumbURL = QStringLiteral("http://alt.invalid/t.jpg");
        a.HasThumbData = true;
        a.ThumbData = QByteArray("bild");
        a.ShippingCost = 5;
        a.ExchangeRate = 1.5;
        a.ConditionCode = 3;
        a.BidCount = 7;
        a.ArticleName = QStringLiteral("alt");
    };
    tArticle a;
    a.Seller = QStringLiteral("stale");
    EXPECT_EQ(readItem("<PicURL>http://neu.invalid/1.jpg</PicURL><PromoPrice>80</PromoPrice>", a, fill), QString());
    EXPECT_EQ(a.Memo, "Notiz");
    EXPECT_TRUE(a.Remind);
    EXPECT_TRUE(a.Watched);
    EXPECT_EQ(a.PictureKind, 2);
    EXPECT_EQ(a.ThumbURL, "http://alt.invalid/t.jpg");
    EXPECT_TRUE(a.HasThumbData);
    EXPECT_EQ(a.ThumbData, QByteArray("bild"));
    EXPECT_DOUBLE_EQ(a.ShippingCost, 5);
    EXPECT_DOUBLE_EQ(a.ExchangeRate, 1.5); // euro: the answer sets no rate
    EXPECT_EQ(a.ConditionCode, 3);
    EXPECT_EQ(a.BidCount, 7);
    // The title is the answer's Lampe, not the callback's alt, so the callback does not override
    // every field.
    EXPECT_EQ(a.ArticleName, "Lampe");
    EXPECT_EQ(a.Seller, ""); // nothing of the record read before survives
}

TEST_F(DiscountAnswer, FieldErrorsStopTheItem)
{
    // Each case breaks one default field. Month 13 is no valid start. A dashed date is not the
    // fourteen-digit compact form the default end uses.
    const struct {
        const char* elements;
        const char* error;
    } cases[] = {
        {"<Title/>", "Ungültiger Artikelname"},
        {"<Start/>", "Ungültiger Start"},
        {"<Start>20261301000000</Start>", "Ungültiger Start"},
        {"<End>2026-12-31</End>", "Ungültiges Ende"},
        {"<Currency>XYZ</Currency>", "Ungültige Währung"},
        {"<Currency/>", "Ungültige Währung"},
    };
    for (const auto& c : cases) {
        tArticle a;
        // The Seller element comes after the broken field. It must stay unread, which shows that
        // the reader stops at the first bad field and returns that field's message.
        EXPECT_EQ(readItem(u(c.elements) + "<Seller>s</Seller>", a), u(c.error)) << c.elements;
        // The article number is read before the checked fields, so it is set even when the item
        // fails.
        EXPECT_EQ(a.ArticleNo, "123456");
        EXPECT_TRUE(a.Seller.isEmpty()) << c.elements; // read after the error: not reached
    }
}

} // namespace
