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

// The fields of an item, each the first node its path selects from the item node.
enum ItemField {
    ItemId, GlobalId, Title, EekStatus, StartTime, EndTime, BidCount, CurrentPrice, ConvertedPrice, Country,
    BuyItNowPrice, ListingType, Subtitle, BuyItNowAvailable, ShippingInfo, GalleryPlusUrl, GalleryUrl,
    PaymentMethod, PostalCode, SellerName, FeedbackScore, PositivePercent, Category1, Category2, ConditionId,
    ConditionName, BestOfferEnabled, kItemFieldCount
};

// All item fields are found in one walk over the item's children.
const XmlPathSet& itemPaths()
{
    static const XmlPathSet paths(QStringList{
        QStringLiteral("itemId"), QStringLiteral("globalId"), QStringLiteral("title"), QStringLiteral("eekStatus"),
        QStringLiteral("listingInfo/startTime"), QStringLiteral("listingInfo/endTime"),
        QStringLiteral("sellingStatus/bidCount"), QStringLiteral("sellingStatus/currentPrice"),
        QStringLiteral("sellingStatus/convertedCurrentPrice"), QStringLiteral("country"),
        QStringLiteral("listingInfo/buyItNowPrice"), QStringLiteral("listingInfo/listingType"),
        QStringLiteral("subtitle"), QStringLiteral("listingInfo/buyItNowAvailable"), QStringLiteral("shippingInfo"),
        QStringLiteral("galleryPlusPictureURL"), QStringLiteral("galleryURL"), QStringLiteral("paymentMethod"),
        QStringLiteral("postalCode"), QStringLiteral("sellerInfo/sellerUserName"),
        QStringLiteral("sellerInfo/feedbackScore"), QStringLiteral("sellerInfo/positiveFeedbackPercent"),
        QStringLiteral("primaryCategory/categoryId"), QStringLiteral("secondaryCategory/categoryId"),
        QStringLiteral("condition/conditionId"), QStringLiteral("condition/conditionDisplayName"),
        QStringLiteral("listingInfo/bestOfferEnabled"),
    });
    Q_ASSERT(paths.size() == kItemFieldCount);
    return paths;
}

// The fields of one item. Texts that end in the record are strings of their own; the rest
// (numbers, codes, times) are read on the spot into one string kept for the whole page.
class ItemReader {
public:
    ItemReader(const XmlNode& item, QString& scratch) : m_fields(itemPaths(), item), m_scratch(scratch) {}

    bool has(ItemField field) const { return m_fields.has(field); }
    XmlNode node(ItemField field) const { return m_fields.node(field); }
    XmlNodeList nodes(ItemField field) const { return m_fields.nodes(field); }
    QString& scratch() const { return m_scratch; }
    QString text(ItemField field) const { return m_fields.text(field); }
    // The field's text, good until the next call.
    const QString& look(ItemField field) const
    {
        m_fields.text(field, m_scratch);
        return m_scratch;
    }

private:
    XmlFields m_fields;
    QString& m_scratch;
};

// Whether the text lower-cased is the given lower-case ASCII text; ASCII texts are compared
// without a lower-cased copy.
bool isLowered(const QString& text, QLatin1String lower)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return text.toLower() == lower;
    if (text.size() != lower.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text.at(i).unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (c != char16_t(static_cast<unsigned char>(lower.at(i).toLatin1())))
            return false;
    }
    return true;
}

qint32 conditionCode(const ItemReader& item)
{
    // The ids are digits, which have no case: the text equals one exactly or not lower-cased either.
    const QString& id = item.look(ConditionId);
    static const std::pair<const char*, qint32> byId[] = {
        {"1000", 1}, {"1500", 4}, {"1750", 5}, {"2000", 6}, {"2500", 7}, {"2750", 12},
        {"3000", 2}, {"4000", 8}, {"5000", 9}, {"6000", 10}, {"7000", 11},
    };
    for (const auto& [key, code] : byId)
        if (id == QLatin1String(key))
            return code;
    const QString& name = item.look(ConditionName);
    if (isLowered(name, QLatin1String("neu")) || isLowered(name, QLatin1String("new")))
        return 1;
    if (isLowered(name, QLatin1String("gebraucht")) || isLowered(name, QLatin1String("used")))
        return 2;
    return 3;
}

// The fields of the first "shippingInfo" of an item.
enum ShippingField { ShippingType, ShippingServiceCost, kShippingFieldCount };

const XmlPathSet& shippingPaths()
{
    static const XmlPathSet paths(QStringList{QStringLiteral("shippingType"), QStringLiteral("shippingServiceCost")});
    Q_ASSERT(paths.size() == kShippingFieldCount);
    return paths;
}

double shippingCost(const ItemReader& item, double exchangeRate, QString& scratch)
{
    const XmlNode info = item.node(ShippingInfo);
    if (info.isNull())
        return -1;
    const XmlFields fields(shippingPaths(), info);
    fields.text(ShippingType, scratch);
    if (isLowered(scratch, QLatin1String("free")))
        return 0;
    if (isLowered(scratch, QLatin1String("freepickup")))
        return -2;
    if (!isLowered(scratch, QLatin1String("flat")))
        return -1;
    const XmlNode cost = fields.node(ShippingServiceCost);
    fields.text(ShippingServiceCost, scratch);
    double value = f_AnswerNumber(scratch);
    // eBay gives the cost of a foreign article in euro; the record holds the article's currency.
    if (!f_GetXMLAttributeValue(cost, QStringLiteral("currencyId")).isEmpty() && exchangeRate > 0)
        value /= exchangeRate;
    return value;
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

    a.ArticleNo = item.text(ItemId);
    s_ReadItemDataFromWatchDB(a);
    // Without its number an article can be neither listed once nor watched nor opened.
    if (a.ArticleNo.trimmed().isEmpty())
        return QStringLiteral("Ungültige Artikelnummer");
    a.FeeIndex = 0;

    // One lookup per optional field: its text is the text of the node found.
    if (item.has(GlobalId))
        a.SiteID = g_SiteIDPool->GetIDByGlobal(item.look(GlobalId));

    const QString title = item.text(Title);
    if (title.isEmpty())
        return QStringLiteral("Ungültiger Artikelname");
    a.ArticleName = f_ReplaceEntitiesByText(title);
    if (item.has(EekStatus))
        a.ArticleName += QStringLiteral(" EEK ") + item.text(EekStatus);

    a.StartTime = f_GetAPIDateTime(item.look(StartTime));
    if (!a.StartTime)
        return QStringLiteral("Ungültiger Start");
    a.EndTime = f_GetAPIDateTime(item.look(EndTime));
    if (!a.EndTime)
        return QStringLiteral("Ungültiges Ende");

    if (item.has(BidCount)) {
        const qint32 bids = f_AnswerLong(item.look(BidCount));
        if (bids > a.BidCount)
            a.BidCount = bids;
    }

    const XmlNode priceNode = item.node(CurrentPrice);
    const double currentPrice = f_AnswerNumber(item.look(CurrentPrice));
    if (const XmlNode currency = priceNode.attributes().getNamedItem(QStringLiteral("currencyId")))
        a.CurrencyID = currencies.GetCurrencyIDByISOCode(currency.text());
    if (a.CurrencyID == 0)
        return QStringLiteral("Ungültige Währung");

    if (a.CurrencyID != currencies.GLOB_CURRENCY_GERMANY()) {
        a.ExchangeRate = 0;
        if (item.has(ConvertedPrice))
            a.ExchangeRate = f_ExchangeRate(f_AnswerNumber(item.look(ConvertedPrice)), currentPrice);
    }

    if (item.has(Country))
        a.CountryID = g_CountryPool->GetIDByISOCode(item.look(Country));

    if (item.has(BuyItNowPrice)) {
        a.BuyItNowPrice = f_AnswerNumber(item.look(BuyItNowPrice));
        if (a.BuyItNowPrice == 0)
            return QStringLiteral("Ungültiger Sofortkaufenpreis");
    }
    a.FeeIndex += feeForBuyItNowPrice(a.BuyItNowPrice);

    s_SetAuctionType(a, item.look(ListingType));
    if (a.AuctionType == 0)
        return QStringLiteral("Ungültiger Auktionstyp");

    if (item.has(Subtitle)) {
        a.SubTitle = f_ReplaceEntitiesByText(item.text(Subtitle));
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
            a.BuyItNowEnabled = f_IsTrueText(item.look(BuyItNowAvailable));
        else if (sellsAtBuyItNow(a.AuctionType))
            a.BuyItNowEnabled = true;
    }

    a.ShippingCost = shippingCost(item, a.ExchangeRate, item.scratch());

    if (a.PictureKind == 0) {
        a.PictureKind = 2;
        if (item.has(GalleryPlusUrl)) {
            a.ThumbURL = item.text(GalleryPlusUrl);
            a.FeeIndex += 100;
        } else if (item.has(GalleryUrl)) {
            a.ThumbURL = item.text(GalleryUrl);
        } else {
            a.PictureKind = 1;
            a.ThumbURL.clear();
        }
    }

    const XmlNodeList methods = item.nodes(PaymentMethod);
    for (qint32 i = 0; i < methods.length(); ++i)
        if (methods.item(i).text() == QLatin1String("PayPal"))
            a.PayPal = true;

    a.PostalCode = item.text(PostalCode);
    a.Seller = item.text(SellerName);
    {
        const QString& score = item.look(FeedbackScore);
        if (f_IsAnswerLong(score))
            a.FeedbackScore = f_AnswerLong(score);
    }
    {
        const QString& percent = item.look(PositivePercent);
        if (f_IsAnswerNumber(percent))
            a.PosFeedbackPercent = f_AnswerNumber(percent);
    }
    if (item.has(Category1))
        a.Category1ID = f_AnswerLong(item.look(Category1));
    if (item.has(Category2))
        a.Category2ID = f_AnswerLong(item.look(Category2));
    if (a.Category2ID > 0)
        a.FeeIndex *= 2;

    a.ConditionCode = conditionCode(item);
    a.BestOffer = f_IsTrueText(item.look(BestOfferEnabled));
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
    QString scratch;
    // A stop pressed before this page was taken in hand lets it be read whole: its articles are
    // here already. A stop pressed while it is read ends it after the item in hand, so the stop
    // button works during a long page.
    const bool stoppedBefore = g_UserCancel;
    for (qint32 i = 0; i < items.length() && hits < totalRows; ++i) {
        try {
            const XmlNode node = items.item(i);
            const QString error = readItem(ItemReader(node, scratch), article);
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
