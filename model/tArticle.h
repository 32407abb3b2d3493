#pragma once
// One eBay article as the parsers fill it, a result-grid row holds it and the watch list
// stores it. A plain value: copying it copies its texts and picture bytes.
#include "common/datevalue.h"
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cmath>
#include <optional>

struct tArticle {
    QString ArticleNo;                 // eBay item number; the key of its grid row
    QString ArticleName;               // title
    double Price = 0;                  // current price; for a discount article the regular price
    qint32 CurrencyID = 0;
    qint32 CountryID = 0;
    std::optional<DateValue> StartTime; // empty: no date
    std::optional<DateValue> EndTime;
    bool BuyItNowEnabled = false;
    double BuyItNowPrice = 0;          // for a discount article the discounted price
    qint32 AuctionType = 0;            // 1 auction, 2 shop, 3 fixed price, 4 multi-item, 5 ad, 6 second chance
    qint32 Category1ID = 0;
    qint32 Category2ID = 0;            // only the Finding parser fills it; neither shown nor stored
    QString SubTitle;
    qint32 ConditionCode = 0;          // 0..12
    bool PayPal = false;
    qint32 BidCount = 0;
    double ShippingCost = 0;           // -1 unknown, -2 pick-up only, 0 free, above 0 the amount
    double ExchangeRate = 0;           // amount * rate = euro; 0 = no conversion
    QString PostalCode;
    double PosFeedbackPercent = 0;
    qint32 FeedbackScore = 0;
    qint32 FeeIndex = 0;
    qint32 SiteID = 0;
    bool BestOffer = false;
    bool Watched = false;
    qint32 PictureKind = 0;            // 0 none, 1 listing page, 2 gallery, 3 description only
    QString ThumbURL;
    QByteArray ThumbData;              // the loaded thumbnail, serialised
    bool HasThumbData = false;         // ThumbData holds a picture
    QString Memo;
    bool Remind = false;
    QString Seller;
    bool PromoItem = false;            // from the discount search
};

// The factor that turns an amount of the article's currency into euro: the converted amount
// divided by the article's own. 0 (no conversion) when there is no amount to divide by, or
// when the amount is so tiny that the quotient is no number at all.
inline double f_ExchangeRate(double converted, double amount)
{
    if (!(amount > 0))
        return 0;
    const double rate = converted / amount;
    return std::isfinite(rate) ? rate : 0;
}
