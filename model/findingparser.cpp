#include "model/findingparser.h"

#include "common/numbers.h"
#include "common/datetime.h"
#include "common/errorhook.h"
#include "common/text.h"
#include "common/xmlgetters.h"
#include "core/clsCountryPool.h"
#include "core/clsCurrencyPool.h"
#include "core/clsErrorPool.h"
#include "core/clsSiteIDPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/recipetext.h"
#include "model/searchstate.h"
#include "model/watchlist.h"

#include <QCoreApplication>
#include <exception>

namespace {

const QString kProcName = QStringLiteral("s_PutSearchResponseResultFINDINGAPI");

// The listing types that sell at the buy-it-now price: shop, fixed price, second chance.
bool sellsAtBuyItNow(qint32 auctionType)
{
    return auctionType == 2 || auctionType == 3 || auctionType == 6;
}

// Reads the fields of one item node, each the first node its path selects; the item's
// children are indexed once for the thirty-odd paths.
class ItemReader {
public:
    explicit ItemReader(const XmlNode& item)
        : m_item(item)
    {
    }
    QString text(const QString& path) const { return m_item.text(path); }
    XmlNode node(const QString& path) const { return m_item.selectSingleNode(path); }
    XmlNodeList nodes(const QString& path) const { return m_item.selectNodes(path); }

private:
    XmlChildIndex m_item;
};

qint32 conditionCode(const ItemReader& item)
{
    const QString id = item.text(QStringLiteral("condition/conditionId")).toLower();
    static const std::pair<const char*, qint32> byId[] = {
        {"1000", 1}, {"1500", 4}, {"1750", 5}, {"2000", 6}, {"2500", 7}, {"2750", 12},
        {"3000", 2}, {"4000", 8}, {"5000", 9}, {"6000", 10}, {"7000", 11},
    };
    for (const auto& [key, code] : byId)
        if (id == QLatin1String(key))
            return code;
    const QString name = item.text(QStringLiteral("condition/conditionDisplayName")).toLower();
    if (name == QLatin1String("neu") || name == QLatin1String("new"))
        return 1;
    if (name == QLatin1String("gebraucht") || name == QLatin1String("used"))
        return 2;
    return 3;
}

double shippingCost(const ItemReader& item, double exchangeRate)
{
    const XmlNode info = item.node(QStringLiteral("shippingInfo"));
    if (info.isNull())
        return -1;
    const QString type = f_GetXMLNodeTextByIndex(info, QStringLiteral("shippingType"), 0).toLower();
    if (type == QLatin1String("flat")) {
        const XmlNode cost = info.selectSingleNode(QStringLiteral("shippingServiceCost"));
        double value = f_AnswerNumber(cost.text());
        // eBay gives the cost of a foreign article in euro; the record holds the article's currency.
        if (!f_GetXMLAttributeValue(cost, QStringLiteral("currencyId")).isEmpty() && exchangeRate > 0)
            value /= exchangeRate;
        return value;
    }
    if (type == QLatin1String("free"))
        return 0;
    if (type == QLatin1String("freepickup"))
        return -2;
    return -1;
}

qint32 feeForBuyItNowPrice(double price)
{
    if (price <= 0)
        return 0;
    if (price < 10)
        return 9;
    if (price < 100)
        return 29;
    return 99;
}

// Reads one item into the record; the text of its first field error, or "" when it has none.
QString readItem(const ItemReader& item, tArticle& a)
{
    const clsCurrencyPool& currencies = *g_CurrencyPool;

    a.ArticleNo = item.text(QStringLiteral("itemId"));
    s_ReadItemDataFromWatchDB(a);
    // Without its number an article can be neither listed once nor watched nor opened.
    if (a.ArticleNo.trimmed().isEmpty())
        return QStringLiteral("Ungültige Artikelnummer");
    a.FeeIndex = 0;

    // One lookup per optional field: its text is the text of the node found.
    if (const XmlNode n = item.node(QStringLiteral("globalId")))
        a.SiteID = g_SiteIDPool->GetIDByGlobal(n.text());

    const QString title = item.text(QStringLiteral("title"));
    if (title.isEmpty())
        return QStringLiteral("Ungültiger Artikelname");
    a.ArticleName = f_ReplaceEntitiesByText(title);
    if (const XmlNode n = item.node(QStringLiteral("eekStatus")))
        a.ArticleName += QStringLiteral(" EEK ") + n.text();

    a.StartTime = f_GetAPIDateTime(item.text(QStringLiteral("listingInfo/startTime")));
    if (!a.StartTime)
        return QStringLiteral("Ungültiger Start");
    a.EndTime = f_GetAPIDateTime(item.text(QStringLiteral("listingInfo/endTime")));
    if (!a.EndTime)
        return QStringLiteral("Ungültiges Ende");

    if (const XmlNode n = item.node(QStringLiteral("sellingStatus/bidCount"))) {
        const qint32 bids = f_AnswerLong(n.text());
        if (bids > a.BidCount)
            a.BidCount = bids;
    }

    const XmlNode priceNode = item.node(QStringLiteral("sellingStatus/currentPrice"));
    const double currentPrice = f_AnswerNumber(priceNode.text());
    if (const XmlNode currency = priceNode.attributes().getNamedItem(QStringLiteral("currencyId")))
        a.CurrencyID = currencies.GetCurrencyIDByISOCode(currency.text());
    if (a.CurrencyID == 0)
        return QStringLiteral("Ungültige Währung");

    if (a.CurrencyID != currencies.GLOB_CURRENCY_GERMANY()) {
        a.ExchangeRate = 0;
        const XmlNode converted = item.node(QStringLiteral("sellingStatus/convertedCurrentPrice"));
        if (converted)
            a.ExchangeRate = f_ExchangeRate(f_AnswerNumber(converted.text()), currentPrice);
    }

    if (const XmlNode n = item.node(QStringLiteral("country")))
        a.CountryID = g_CountryPool->GetIDByISOCode(n.text());

    if (const XmlNode n = item.node(QStringLiteral("listingInfo/buyItNowPrice"))) {
        a.BuyItNowPrice = f_AnswerNumber(n.text());
        if (a.BuyItNowPrice == 0)
            return QStringLiteral("Ungültiger Sofortkaufenpreis");
    }
    a.FeeIndex += feeForBuyItNowPrice(a.BuyItNowPrice);

    s_SetAuctionType(a, item.text(QStringLiteral("listingInfo/listingType")));
    if (a.AuctionType == 0)
        return QStringLiteral("Ungültiger Auktionstyp");

    if (const XmlNode n = item.node(QStringLiteral("subtitle"))) {
        a.SubTitle = f_ReplaceEntitiesByText(n.text());
        a.FeeIndex += 50;
    }

    if (sellsAtBuyItNow(a.AuctionType)) {
        a.BuyItNowPrice = currentPrice;
        a.Price = 0;
        a.BidCount = 0;
    } else if (currentPrice > a.Price) {
        a.Price = currentPrice;
    }

    if (a.BuyItNowPrice > 0) {
        if (a.AuctionType == 1 || a.AuctionType == 4)
            a.BuyItNowEnabled = f_IsTrueText(item.text(QStringLiteral("listingInfo/buyItNowAvailable")));
        else if (sellsAtBuyItNow(a.AuctionType))
            a.BuyItNowEnabled = true;
    }

    a.ShippingCost = shippingCost(item, a.ExchangeRate);

    if (a.PictureKind == 0) {
        a.PictureKind = 2;
        if (const XmlNode plus = item.node(QStringLiteral("galleryPlusPictureURL"))) {
            a.ThumbURL = plus.text();
            a.FeeIndex += 100;
        } else if (const XmlNode gallery = item.node(QStringLiteral("galleryURL"))) {
            a.ThumbURL = gallery.text();
        } else {
            a.PictureKind = 1;
            a.ThumbURL.clear();
        }
    }

    const XmlNodeList methods = item.nodes(QStringLiteral("paymentMethod"));
    for (qint32 i = 0; i < methods.length(); ++i)
        if (methods.item(i).text() == QLatin1String("PayPal"))
            a.PayPal = true;

    a.PostalCode = item.text(QStringLiteral("postalCode"));
    a.Seller = item.text(QStringLiteral("sellerInfo/sellerUserName"));
    {
        const QString score = item.text(QStringLiteral("sellerInfo/feedbackScore"));
        if (f_IsAnswerLong(score))
            a.FeedbackScore = f_AnswerLong(score);
    }
    {
        const QString percent = item.text(QStringLiteral("sellerInfo/positiveFeedbackPercent"));
        if (f_IsAnswerNumber(percent))
            a.PosFeedbackPercent = f_AnswerNumber(percent);
    }
    if (const XmlNode n = item.node(QStringLiteral("primaryCategory/categoryId")))
        a.Category1ID = f_AnswerLong(n.text());
    if (const XmlNode n = item.node(QStringLiteral("secondaryCategory/categoryId")))
        a.Category2ID = f_AnswerLong(n.text());
    if (a.Category2ID > 0)
        a.FeeIndex *= 2;

    a.ConditionCode = conditionCode(item);
    a.BestOffer = f_IsTrueText(item.text(QStringLiteral("listingInfo/bestOfferEnabled")));
    return QString();
}

// The local price test of a search whose price bounds include the shipping cost. An unknown
// shipping cost (-1) and pick-up only (-2) are codes, not amounts: they count as nothing, so
// such an article is judged by its price alone.
bool outOfPriceRange(const tArticle& a)
{
    if (!g_SearchIncludeShipping || (g_SearchPriceMin <= 0 && g_SearchPriceMax <= 0))
        return false;
    const double shipping = a.ShippingCost > 0 ? a.ShippingCost : 0;
    double total = (sellsAtBuyItNow(a.AuctionType) ? a.BuyItNowPrice : a.Price) + shipping;
    if (a.ExchangeRate != 0 && a.CurrencyID != g_CurrencyPool->GLOB_CURRENCY_GERMANY())
        total *= a.ExchangeRate;
    return (g_SearchPriceMin > 0 && total < g_SearchPriceMin) || (g_SearchPriceMax > 0 && total > g_SearchPriceMax);
}

} // namespace

void s_SetAuctionType(tArticle& record, const QString& listingType)
{
    if (listingType == QLatin1String("Auction") || listingType == QLatin1String("AuctionWithBIN"))
        record.AuctionType = 1;
    else if (listingType == QLatin1String("StoreInventory"))
        record.AuctionType = 2;
    else if (listingType == QLatin1String("FixedPrice"))
        record.AuctionType = 3;
    else if (listingType == QLatin1String("AdFormat") || listingType == QLatin1String("Classified"))
        record.AuctionType = 5;
    else
        record.AuctionType = 0;
}

bool f_IsPlaceholderPicture(const QString& url)
{
    return url.right(14).toLower() == QLatin1String("/dot_clear.gif");
}

void s_PutSearchResponseResultFINDINGAPI(const XmlDocument& document, qint32 totalRows, qint32& hits,
                                         const FindingResultGrid& grid)
{
    const qint32 page = f_AnswerLong(
        f_GetXMLNodeTextByIndex(document.node(), QStringLiteral("findItemsAdvancedResponse/paginationOutput/pageNumber"), 0));
    const XmlNodeList items =
        document.selectSingleNode(QStringLiteral("findItemsAdvancedResponse/searchResult")).selectNodes(QStringLiteral("item"));

    tArticle article;
    // A stop pressed before this page was taken in hand lets it be read whole: its articles are
    // here already. A stop pressed while it is read ends it after the item in hand, so the stop
    // button works during a long page.
    const bool stoppedBefore = g_UserCancel;
    for (qint32 i = 0; i < items.length() && hits < totalRows; ++i) {
        try {
            const XmlNode node = items.item(i);
            const QString error = readItem(ItemReader(node), article);
            if (!error.isEmpty()) {
                if (g_ErrorPool->IsErrMaxReached())
                    return;
                g_ErrorPool->Add(error + QStringLiteral(" auf Seite ") + QString::number(page), MSGTYPE_ERROR,
                                 article.ArticleNo, -1);
                g_ErrorPool->RequestDebugReport(document.xml(), QString(), article.ArticleNo, -1);
            } else if (!outOfPriceRange(article) && !(grid.isListed && grid.isListed(article.ArticleNo))) {
                if (grid.writeRow && grid.writeRow(article, hits + 1))
                    ++hits;
            }
        } catch (const std::exception& e) {
            s_HandleRuntimeError(kProcName, QString(), RuntimeError{5, QString::fromLocal8Bit(e.what())});
        }
        if (grid.showListed)
            grid.showListed(hits, totalRows);
        QCoreApplication::processEvents();
        if (g_Closing || (g_UserCancel && !stoppedBefore))
            return;
    }
}
