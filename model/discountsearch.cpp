/*
 * Builds the discount search's form body from the current-search globals and reads its XML answer,
 * in which the total count and the item list sit at fixed paths under RabattResponse. f_PromoItems
 * gives the list whose indexes f_ReadPromoItem reads. The reader resets the record, lets the
 * caller's fill copy the watch-list entry in by article number, then overwrites only the fields
 * the answer carries, so anything the answer leaves out keeps its watched value.
 */
#include "model/discountsearch.h"

#include "common/datetime.h"
#include "common/numbers.h"
#include "common/text.h"
#include "common/xml.h"
#include "common/xmlgetters.h"
#include "core/clsCountryPool.h"
#include "core/clsCurrencyPool.h"
#include "core/clsSiteIDPool.h"
#include "core/globalobjects.h"
#include "core/recipetext.h"
#include "model/searchstate.h"

QString f_PromoPriceText(double value)
{
    const QString text = f_DoubleToText(value);
    // Only values strictly between 0 and 1 lose the leading zero: 0.5 gives ".5", while 1.5 and 0
    // stay as f_DoubleToText writes them.
    if (value > 0 && value < 1 && text.startsWith(QLatin1String("0.")))
        return text.mid(1);
    return text;
}

QString f_PromoSearchRequestBody()
{
    QString body;
    if (!g_SearchText.isEmpty())
        body += QLatin1String("&query=") + f_URLEncode(g_SearchText);
    if (g_SearchPayPal)
        body += QLatin1String("&paypal=1");
    if (g_SearchShipFree)
        body += QLatin1String("&shipfree=1");
    if (g_SearchPriceMin > 0)
        body += QLatin1String("&pricemin=") + f_PromoPriceText(g_SearchPriceMin);
    if (g_SearchPriceMax > 0)
        body += QLatin1String("&pricemax=") + f_PromoPriceText(g_SearchPriceMax);
    if (g_SearchCatID > 0)
        body += QLatin1String("&catid=") + QString::number(g_SearchCatID);
    return body;
}

qint32 f_PromoTotalEntries(const XmlDocument& answer)
{
    const XmlNodeList totals = answer.node().selectNodes(QStringLiteral("RabattResponse/TotalNumberOfEntries"));
    return f_ToLong(f_GetXMLListItemText(totals, QString(), 0));
}

XmlNodeList f_PromoItems(const XmlDocument& answer)
{
    return answer.node().selectNodes(QStringLiteral("RabattResponse/ItemArray/Item"));
}

QString f_ReadPromoItem(const XmlNodeList& items, qint32 index, tArticle& article, const WatchListFill& fill)
{
    // Each field is the named child of item index; the lambda keeps list and index so the reads
    // below name only the field.
    const auto field = [&items, index](const char* name) {
        return f_GetXMLListItemText(items, QString::fromLatin1(name), index);
    };

    // The reset keeps nothing of a record used before; only the number is set before fill, which
    // finds the watch-list entry by it.
    article = tArticle{};
    article.ArticleNo = field("ItemID");
    if (fill)
        fill(article);
    // Set after fill, so no watch-list value can clear the mark.
    article.PromoItem = true;
    // Without its number an article can be neither listed once nor watched nor opened.
    if (article.ArticleNo.trimmed().isEmpty())
        return QStringLiteral("Ungültige Artikelnummer");

    if (const QString site = field("Site"); !site.isEmpty())
        article.SiteID = g_SiteIDPool->GetIDByCode(site);

    article.ArticleName = f_ReplaceEntitiesByText(field("Title"));
    if (article.ArticleName.isEmpty())
        return QStringLiteral("Ungültiger Artikelname");

    // The service writes local times in the compact form; no zone conversion.
    article.StartTime = f_GetISODateTime(field("Start"));
    // An error return leaves the record partly filled; callers must go by the returned text, not
    // the record.
    if (!article.StartTime)
        return QStringLiteral("Ungültiger Start");
    article.EndTime = f_GetISODateTime(field("End"));
    if (!article.EndTime)
        return QStringLiteral("Ungültiges Ende");

    // The promotional price is the buy-it-now price; the regular price goes into Price.
    if (const QString promo = field("PromoPrice"); !promo.isEmpty())
        article.BuyItNowPrice = f_AnswerNumber(promo);
    if (const QString price = field("Price"); !price.isEmpty())
        article.Price = f_AnswerNumber(price);

    if (const QString currency = field("Currency"); !currency.isEmpty())
        article.CurrencyID = g_CurrencyPool->GetCurrencyIDByISOCode(currency);
    // The id may also come from the watch list, so an answer without a currency still passes when
    // the watched entry has one.
    if (article.CurrencyID == 0)
        return QStringLiteral("Ungültige Währung");

    if (article.CurrencyID != g_CurrencyPool->GLOB_CURRENCY_GERMANY()) {
        // Cleared first so a watched rate does not outlive an answer without a converted price;
        // the rate is derived from the converted price and the promotional price.
        article.ExchangeRate = 0;
        if (const QString converted = field("ConvertedPrice"); !converted.isEmpty())
            article.ExchangeRate = f_ExchangeRate(f_AnswerNumber(converted), article.BuyItNowPrice);
    }

    if (const QString country = field("Country"); !country.isEmpty())
        article.CountryID = g_CountryPool->GetIDByISOCode(country);
    article.AuctionType = 2; // shop offer
    if (const QString subTitle = field("SubTitle"); !subTitle.isEmpty())
        article.SubTitle = f_ReplaceEntitiesByText(subTitle);
    article.BuyItNowEnabled = true;
    if (const QString shipping = field("ShippingCost"); !shipping.isEmpty())
        article.ShippingCost = f_AnswerNumber(shipping);

    // A picture the watch list already knows stays.
    if (article.PictureKind == 0) {
        article.ThumbURL = field("PicURL");
        // Without a picture address the kind stays 0.
        if (!article.ThumbURL.isEmpty())
            article.PictureKind = 1;
    }
    article.PostalCode = field("PostalCode");
    if (const QString category = field("CategoryID"); !category.isEmpty())
        article.Category1ID = f_ToLong(category);
    article.Seller = field("Seller");
    if (const QString score = field("FeedbackScore"); !score.isEmpty())
        article.FeedbackScore = f_ToLong(score);
    if (const QString percent = field("PosFeedbackPercent"); !percent.isEmpty())
        article.PosFeedbackPercent = f_AnswerNumber(percent) / 100;
    // Only ever set, never cleared, so a watched PayPal flag stays when the answer says otherwise.
    if (const QString payPal = field("PayPal"); !payPal.isEmpty() && f_ToLong(payPal) == 1)
        article.PayPal = true;
    return QString();
}
