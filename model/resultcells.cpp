/*
 * Turns a ResultRow's raw article values into what a result-grid cell shows. Text is formatted per
 * column through the column table's formats, prices pass through the global euro conversion,
 * colours come from the row's flags, and icons come from value codes. Tooltips and spoken text are
 * built on the icon key. Category names come from a lookup held in a function-local static that
 * s_SetCategoryLookup replaces; everything else reads the global pools and settings.
 */
#include "model/resultcells.h"

#include "common/datetime.h"
#include "core/clsCountryPool.h"
#include "core/clsCurrencyPool.h"
#include "core/clsSiteIDPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/settings.h"
#include "model/ResultColumns.h"
#include "model/displayformat.h"
#include "platform/clock.h"

#include <cmath>

namespace {

CategoryLookup& categoryLookup()
{
    // Built empty on first use; until s_SetCategoryLookup installs functions, both members stay
    // empty and f_CellText falls back to its unknown-category text.
    static CategoryLookup lookup;
    return lookup;
}

double shippingAddend(const tArticle& a)
{
    // The negative shipping codes that f_CellIconKey shows as pictures (-1, -2) add nothing to a
    // total, like a free 0.
    return a.ShippingCost > 0 ? a.ShippingCost : 0.0;
}

double priceTotal(const tArticle& a)
{
    // For these three auction types the total starts from the buy-it-now price: type 2 with
    // buy-it-now 10, price 5 and shipping 3 totals 13.
    const bool sellsAtBuyItNow = a.AuctionType == 2 || a.AuctionType == 3 || a.AuctionType == 6;
    return (sellsAtBuyItNow ? a.BuyItNowPrice : a.Price) + shippingAddend(a);
}

double binTotal(const tArticle& a)
{
    // Without a buy-it-now price the total is 0, not the shipping alone.
    return a.BuyItNowPrice > 0 ? a.BuyItNowPrice + shippingAddend(a) : 0.0;
}

QString price(const ResultRow& row, int col, double amount)
{
    return f_FormatPrice(amount, row.a.CurrencyID, row.a.ExchangeRate, f_ResultColumn(col).format);
}

QString number(int col, double value)
{
    return f_FormatNumber(value, f_ResultColumn(col).format);
}

} // namespace

QColor f_ColourToQColor(qint32 bgr)
{
    // Red sits in the low byte, so kColourBlue 0xFF0000 becomes QColor(0, 0, 255) and
    // kColourDarkGreen 0x8000 becomes (0, 128, 0).
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

void s_SetCategoryLookup(CategoryLookup lookup)
{
    categoryLookup() = std::move(lookup);
}

QString f_GetConditionText(qint32 code)
{
    switch (code) {
    case 1: return QStringLiteral("Neu");
    case 2: return QStringLiteral("Gebraucht");
    case 4: return QStringLiteral("Neu (Sonstige)");
    case 5: return QStringLiteral("Neu mit Fehlern");
    case 6: return QStringLiteral("Vom Hersteller generalüberholt");
    case 7: return QStringLiteral("Vom Verkäufer generalüberholt");
    case 8: return QStringLiteral("Sehr gut");
    case 9: return QStringLiteral("Gut");
    case 10: return QStringLiteral("Akzeptabel");
    case 11: return QStringLiteral("Als Ersatzteil / defekt");
    case 12: return QStringLiteral("Neuwertig");
    // Any code not listed, 3 included, gives "Nicht angegeben".
    default: return QStringLiteral("Nicht angegeben");
    }
}

QString f_DurationText(double days)
{
    // nearbyint follows the current rounding mode, by default to the nearest even number. A span
    // of 6.98 days shows "7 Tage" and 2.5 shows "2 Tage"; only a span that rounds to -1 means "Bis
    // auf Widerruf".
    const double whole = std::nearbyint(days);
    if (whole == -1.0)
        return QStringLiteral("Bis auf Widerruf");
    const QString n = QString::number(qint64(whole));
    return whole == 1.0 ? n + QStringLiteral(" Tag") : n + QStringLiteral(" Tage");
}

QString f_CountdownText(qint32 seconds)
{
    return seconds <= 0 ? QStringLiteral("Beendet") : f_FormatDuration(seconds);
}

QString f_FormatPrice(double amount, qint32 currencyID, double rate, const QString& format)
{
    // A rate of 0 means no conversion: an amount of 10 with rate 0.9 shows as 9, and with rate 0
    // as 10.
    if (g_ConvertToEUR && rate != 0.0 && currencyID != g_CurrencyPool->GLOB_CURRENCY_GERMANY())
        amount *= rate;
    return f_FormatNumber(amount, format);
}

QString f_CurrencyCellText(qint32 currencyID)
{
    clsCurrencyPool& pool = *g_CurrencyPool;
    const qint32 euro = pool.GLOB_CURRENCY_GERMANY();
    if (g_ConvertToEUR && currencyID != euro)
        return pool.GetTEXTCodeByID(euro) + QStringLiteral(" (") + pool.GetTEXTCodeByID(currencyID) + u')';
    return pool.GetTEXTCodeByID(currencyID);
}

qint32 f_RemainingSeconds(const tArticle& a, DateValue ebayNow)
{
    return a.EndTime ? f_SecondsBetween(ebayNow, *a.EndTime) : 0;
}

DateValue f_GridNow()
{
    // Local time through the one conversion that spares the zone file a look per row.
    return f_InstantToLocal(Clock::nowUtc()) + g_PCTimeDiff;
}

QString f_CellText(const ResultRow& row, int col)
{
    const tArticle& a = row.a;
    switch (col) {
    case g_ColDiscount: return number(col, row.discount);
    case g_ColArticleNo: return a.ArticleNo;
    case g_ColArticleName: return a.ArticleName;
    case g_ColSubtitle: return a.SubTitle;
    case g_ColCurrency: return f_CurrencyCellText(a.CurrencyID);
    case g_ColBuyItNowPrice: return price(row, col, a.BuyItNowPrice);
    case g_ColPrice: return price(row, col, a.Price);
    case g_ColPriceTotal: return price(row, col, priceTotal(a));
    case g_ColBinTotal: return price(row, col, binTotal(a));
    case g_ColShippingCost: return price(row, col, a.ShippingCost);
    case g_ColBidCount: return number(col, a.BidCount);
    case g_ColStart: return a.StartTime ? f_FormatDate(*a.StartTime, f_ResultColumn(col).format) : QString();
    case g_ColEnds: return a.EndTime ? f_FormatDate(*a.EndTime, f_ResultColumn(col).format) : QString();
    case g_ColEndWeekday: {
        if (!a.EndTime)
            return QString();
        // QDate gives 0 for an invalid date, which the range check turns into an empty cell.
        const int day = datevalue::toDate(*a.EndTime).dayOfWeek();  // Monday = 1
        return day >= 1 && day <= 7 ? g_WeekdayNames[size_t(day - 1)] : QString();
    }
    case g_ColEndCounter: return f_CountdownText(row.endCounter);
    case g_ColCountry: return g_CountryPool->GetNameByID(a.CountryID);
    case g_ColSite: return g_SiteIDPool->GetDescByID(a.SiteID);
    case g_ColCondition: return f_GetConditionText(a.ConditionCode);
    case g_ColPLZ: return a.PostalCode;
    case g_ColFeedbackScore: return number(col, a.FeedbackScore);
    case g_ColPosFeedbackPercent: return number(col, a.PosFeedbackPercent);
    case g_ColCategory1: {
        const CategoryLookup& lookup = categoryLookup();
        // A missing lookup and a lookup that knows no such node both end in the fallback: id 123
        // shows as "Unbekannt (#123)".
        if (lookup.name)
            if (const std::optional<QString> name = lookup.name(a.Category1ID))
                return *name;
        return QStringLiteral("Unbekannt (#") + QString::number(a.Category1ID) + u')';
    }
    case g_ColFullCatPath: {
        const CategoryLookup& lookup = categoryLookup();
        return lookup.path ? lookup.path(a.Category1ID) : QString();
    }
    case g_ColFeeIndex: return QString::number(a.FeeIndex);
    case g_ColDuration:
        // Needs both times; the span goes through f_DurationText, so it is rounded to whole days.
        return a.StartTime && a.EndTime ? f_DurationText(*a.EndTime - *a.StartTime) : QString();
    case g_ColMemo: return a.Memo;
    case g_ColExchangeRate: return number(col, a.ExchangeRate);
    case g_ColSeller: return a.Seller;
    default:
        // The flag columns and the thumbnail show pictures only.
        return QString();
    }
}

std::optional<qint32> f_CellForeground(const ResultRow& row, int col, DateValue ebayNow)
{
    switch (col) {
    // These columns always return a colour, black when the row's flag is clear, never the grid's
    // default.
    case g_ColPriceTotal: return row.has(RowRedTotals) ? kColourRed : kColourBlack;
    case g_ColBinTotal: return row.has(RowRedBinTotal) ? kColourRed : kColourBlack;
    case g_ColEnds:
    case g_ColEndCounter: return row.has(RowRedEnds) ? kColourRed : kColourBlack;
    case g_ColCurrency:
        // Blue tells that the amounts are converted, so only when a rate converts them.
        if (g_ConvertToEUR && row.a.ExchangeRate != 0.0 &&
            row.a.CurrencyID != g_CurrencyPool->GLOB_CURRENCY_GERMANY())
            return kColourBlue;
        return std::nullopt;
    case g_ColStart:
        // DateValue counts in days, so a start less than one day before ebayNow, or later than
        // ebayNow, is shown dark green.
        if (row.a.StartTime && *row.a.StartTime + 1.0 > ebayNow)
            return kColourDarkGreen;
        return std::nullopt;
    default: return std::nullopt;
    }
}

QString f_CellIconKey(const ResultRow& row, int col)
{
    const tArticle& a = row.a;
    switch (col) {
    case g_ColPayPal: return a.PayPal ? cellpic::PayPalAccept : QString();
    case g_ColBinEnabled: return a.BuyItNowEnabled ? cellpic::SK : QString();
    case g_ColAuctionType: return a.PromoItem ? cellpic::Rabatt : cellpic::auctionType(a.AuctionType);
    case g_ColShippingCost:
        // Exact comparisons against the stored codes: 0 free, -1 see description, -2 pickup. Any
        // positive cost shows its text without an icon.
        if (a.ShippingCost == 0.0)
            return cellpic::ShipcostFree;
        if (a.ShippingCost == -1.0)
            return cellpic::ShipcostLookDesc;
        if (a.ShippingCost == -2.0)
            return cellpic::SelfPickup;
        return QString();
    case g_ColPicture:
        // Kind 3 gets an icon here, but f_HoverOpensPreview accepts only kinds 1 and 2.
        switch (a.PictureKind) {
        case 1: return cellpic::Picture;
        case 2: return cellpic::Gallery;
        case 3: return cellpic::PicInDesc;
        default: return QString();
        }
    case g_ColBestOffer: return a.BestOffer ? cellpic::BestOffer : QString();
    case g_ColWatch: return a.Watched ? cellpic::Watch : QString();
    case g_ColRemind: return a.Remind ? cellpic::Remind : QString();
    default: return QString();
    }
}

std::optional<QString> f_CellTooltip(const ResultRow& row, int col)
{
    // The tooltip follows the icon key rather than the raw values, so tooltip and icon agree.
    const QString icon = f_CellIconKey(row, col);
    const auto when = [&](const QString& text) { return icon.isEmpty() ? QString() : text; };
    switch (col) {
    case g_ColCurrency: return g_CurrencyPool->GetNameByID(row.a.CurrencyID);
    case g_ColShippingCost:
        if (icon == cellpic::ShipcostLookDesc)
            return QStringLiteral("Versandkosten siehe Artikelbeschreibung");
        if (icon == cellpic::ShipcostFree)
            return QStringLiteral("Versandkostenfrei");
        if (icon == cellpic::SelfPickup)
            return QStringLiteral("Selbstabholer");
        // No shipping icon: nullopt hands the tooltip to the cut-text rule, unlike the picture
        // column's empty text, which means no tooltip.
        return std::nullopt;
    case g_ColPicture:
        if (icon == cellpic::Picture)
            return QStringLiteral("Bild auf Auktionsseite verfügbar");
        if (icon == cellpic::Gallery)
            return QStringLiteral("Galeriebild vorhanden");
        if (icon == cellpic::PicInDesc)
            return QStringLiteral("Bild in Artikelbeschreibung");
        return QString();
    case g_ColAuctionType:
        if (icon == cellpic::Rabatt)
            return QStringLiteral("Shop Rabattangebot");
        // The raw auction type indexes the name table directly, so only 1 through 6 are looked up.
        if (row.a.AuctionType >= 1 && row.a.AuctionType <= 6)
            return g_BuyTypeNames[size_t(row.a.AuctionType)];
        return QString();
    case g_ColPayPal: return when(QStringLiteral("PayPal akzeptiert"));
    case g_ColBestOffer: return when(QStringLiteral("Preisvorschlag möglich"));
    case g_ColWatch: return when(QStringLiteral("Artikel gemerkt"));
    case g_ColRemind: return when(QStringLiteral("Erinnerung aktiviert"));
    case g_ColBinEnabled: return when(QStringLiteral("Sofortkauf ist möglich"));
    default: return std::nullopt;
    }
}

QString f_CellSpokenText(const ResultRow& row, int col)
{
    const QString text = f_CellText(row, col);
    // Cells without an icon speak their text alone, even where the tooltip table has text, as in
    // the currency column.
    if (f_CellIconKey(row, col).isEmpty())
        return text;
    const QString picture = f_CellTooltip(row, col).value_or(QString());
    if (text.isEmpty() || picture.isEmpty())
        return text.isEmpty() ? picture : text;
    // A free-shipping cell says its price text, a blank and "Versandkostenfrei".
    return text + QLatin1Char(' ') + picture;
}
