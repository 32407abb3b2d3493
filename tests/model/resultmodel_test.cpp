// The result model: writing and reading rows, totals, colours, fonts, texts, tooltips, the
// article-number index, sorting and the remaining-time refresh.
#include "common/datetime.h"
#include "core/clsCurrencyPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/settings.h"
#include "model/ResultModel.h"
#include "model/resultcells.h"
#include "platform/clock.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// The ids SetUp registers. USD goes in with a rate of 0.9.
constexpr qint32 kEUR = 1;
constexpr qint32 kUSD = 2;

// The fixture resets the currency pool and the weekday and buy-type name lists. It turns EUR
// conversion off, zeroes the PC time offset, freezes the clock at a fixed UTC instant and clears
// the category lookup. Every test therefore starts from the same globals.
class ResultModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_CurrencyPool.resetForTests();
        ASSERT_TRUE(g_CurrencyPool->Add(kEUR, QStringLiteral("Euro"), QStringLiteral("EUR"), QStringLiteral("EUR"),
                                        QStringLiteral("&euro;"), QStringLiteral("EUR"), 1.0, 77));
        ASSERT_TRUE(g_CurrencyPool->Add(kUSD, QStringLiteral("US-Dollar"), QStringLiteral("US $"),
                                        QStringLiteral("USD"), QStringLiteral("$"), QStringLiteral("USD"), 0.9, 0));
        // Weekdays run Monday first, so Sunday reads "So".
        g_WeekdayNames = {QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"), QStringLiteral("Do"),
                          QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("So")};
        // Index 0 is empty, so AuctionType indexes the list directly. Type 1 reads "Auktion" and
        // type 6 "Angebot an Unterlegene", as the tooltip and screen-reader tests expect.
        g_BuyTypeNames = {QString(),          QStringLiteral("Auktion"), QStringLiteral("Shop"),
                          QStringLiteral("Festpreis"), QStringLiteral("Multi"), QStringLiteral("Anzeige"),
                          QStringLiteral("Angebot an Unterlegene")};
        g_ConvertToEUR = false;
        g_PCTimeDiff = 0;
        // A frozen clock makes now() and the countdown texts repeatable.
        Clock::setFixedUtc(QDateTime(QDate(2026, 5, 10), QTime(10, 0), Qt::UTC));
        s_SetCategoryLookup({});
    }
    // Undoes the global changes so that later tests see the real clock and no conversion.
    void TearDown() override
    {
        Clock::clearFixed();
        g_ConvertToEUR = false;
        s_SetCategoryLookup({});
    }

    // now() is the frozen clock as a DateValue in days, so + 3.0 means three days later.
    static DateValue now() { return datevalue::fromDateTime(Clock::now()); }

    // A running EUR auction with price 10 and shipping 4.5, so its price total is 14,50. It
    // started two days ago and ends in three.
    static tArticle article(const QString& no)
    {
        tArticle a;
        a.ArticleNo = no;
        a.ArticleName = QStringLiteral("Kamera ") + no;
        a.Price = 10;
        a.CurrencyID = kEUR;
        a.StartTime = now() - 2.0;
        a.EndTime = now() + 3.0;
        a.AuctionType = 1;
        a.ShippingCost = 4.5;
        return a;
    }

    // The model's own calls count rows and columns from 1, but Qt indexes count from 0. That is
    // why index() and headerData get row - 1 and column - 1.
    ResultModel model;
};

// Almost every field written is read back equal. The grid does not keep Category2ID, so the
// reader's 55 survives and is then copied over before the full comparison.
TEST_F(ResultModelTest, ARowReadsBackWhatWasWritten)
{
    tArticle a = article(QStringLiteral("1234567890"));
    a.SubTitle = QStringLiteral("neu & OVP");
    a.CountryID = 77;
    a.BuyItNowEnabled = true;
    a.BuyItNowPrice = 19.99;
    a.Category1ID = 625;
    a.Category2ID = 9;
    a.ConditionCode = 12;
    a.PayPal = true;
    a.BidCount = 3;
    a.ExchangeRate = 0;
    a.PostalCode = QStringLiteral("10115");
    a.PosFeedbackPercent = 99.5;
    a.FeedbackScore = 1234;
    a.FeeIndex = 7;
    a.SiteID = 77;
    a.BestOffer = true;
    a.Watched = true;
    a.PictureKind = 2;
    a.ThumbURL = QStringLiteral("http://bilder.example/1.jpg");
    // The explicit length of 10 keeps all the bytes, including the non-ASCII first one.
    a.ThumbData = QByteArray("\x89PNG-bytes", 10);
    a.HasThumbData = true;
    a.Memo = QStringLiteral("Zeile 1\nZeile 2");
    a.Remind = true;
    a.Seller = QStringLiteral("verkaeufer_1");
    a.PromoItem = true;
    model.setRowCount(3);
    model.s_DisplayArticleDataInGrid(2, a);

    tArticle back;
    back.Category2ID = 55;
    model.s_ReadItemDataFromGrid(back, 2);
    EXPECT_EQ(back.Category2ID, 55);  // not kept by the grid
    back.Category2ID = a.Category2ID;
    const auto fields = [](const tArticle& x) {
        return std::tuple(x.ArticleNo, x.ArticleName, x.Price, x.CurrencyID, x.CountryID, x.StartTime, x.EndTime,
                          x.BuyItNowEnabled, x.BuyItNowPrice, x.AuctionType, x.Category1ID, x.SubTitle,
                          x.ConditionCode, x.PayPal, x.BidCount, x.ShippingCost, x.ExchangeRate, x.PostalCode,
                          x.PosFeedbackPercent, x.FeedbackScore, x.FeeIndex, x.SiteID, x.BestOffer, x.Watched,
                          x.PictureKind, x.ThumbURL, x.ThumbData, x.HasThumbData, x.Memo, x.Remind, x.Seller,
                          x.PromoItem);
    };
    EXPECT_TRUE(fields(back) == fields(a));
    // Writing thumbnail bytes marks the row's picture as loaded.
    EXPECT_EQ(model.row(2).thumbState, kThumbLoaded);
}

TEST_F(ResultModelTest, APromotionWithoutPriceStaysAPromotion)
{
    // The discount rounds to 0 here; the flag is kept on its own and does not depend on it.
    tArticle a = article(QStringLiteral("5"));
    a.PromoItem = true;
    // With price 0 and buy-it-now price 5, the discount cell stays empty, yet PromoItem still
    // reads back true.
    a.Price = 0;
    a.BuyItNowPrice = 5;
    model.setRowCount(1);
    model.s_DisplayArticleDataInGrid(1, a);
    EXPECT_EQ(model.cellText(1, g_ColDiscount), QString());
    tArticle back;
    model.s_ReadItemDataFromGrid(back, 1);
    EXPECT_TRUE(back.PromoItem);
}

// The second write has no picture bytes. It sets the thumb state to none but leaves the first
// write's bytes in the row, and they still read back.
TEST_F(ResultModelTest, ARecordWithoutPictureKeepsTheRowsPictureBytes)
{
    tArticle a = article(QStringLiteral("7"));
    a.ThumbData = QByteArray("old picture");
    a.HasThumbData = true;
    model.setRowCount(1);
    model.s_DisplayArticleDataInGrid(1, a);
    a.ThumbData.clear();
    a.HasThumbData = false;
    model.s_DisplayArticleDataInGrid(1, a);
    EXPECT_EQ(model.row(1).thumbState, kThumbNone);
    tArticle back;
    model.s_ReadItemDataFromGrid(back, 1);
    EXPECT_TRUE(back.HasThumbData);
    EXPECT_EQ(back.ThumbData, QByteArray("old picture"));
}

// Each case is one pricing situation. A non-negative shipping cost is added to the totals (10 +
// 4.5 = 14,50), while -1 and -2 add nothing and -1 gives both totals foreground 255. A disabled
// buy-it-now strikes its price, and also its total when one is shown. A promotion totals at 85 and
// shows (85 - 100) / 100 = -15% in bold, with the price struck.
TEST_F(ResultModelTest, TotalsColoursAndStrikeThrough)
{
    struct Case {
        double price, bin;
        qint32 type;
        double shipping;
        bool binEnabled, promo;
        const char *priceTotal, *binTotal;
        qint32 priceTotalColour, binTotalColour;
        bool strikeBin, strikeBinTotal, strikePrice, boldDiscount;
        const char* discount;
    };
    const Case cases[] = {
        {10, 0, 1, 4.5, false, false, "14,50", "", 0, 0, true, false, false, false, ""},
        {10, 20, 1, -1, true, false, "10,00", "20,00", 255, 255, false, false, false, false, ""},
        {10, 20, 4, -2, false, false, "10,00", "20,00", 0, 0, true, true, false, false, ""},
        {0, 25, 3, 5, true, false, "30,00", "30,00", 0, 0, false, false, false, false, ""},
        {8, 12, 6, 0, true, false, "12,00", "12,00", 0, 0, false, false, false, false, ""},
        {8, 12, 5, 0, true, false, "8,00", "12,00", 0, 0, false, false, false, false, ""},
        {100, 85, 2, 0, true, true, "85,00", "85,00", 0, 0, false, false, true, true, "-15%"},
        {100, 85, 2, -1, false, true, "85,00", "85,00", 255, 255, true, true, true, true, "-15%"},
    };
    // One row is rewritten for every case, so each write must clear the marks left by the one
    // before.
    model.setRowCount(1);
    for (const Case& c : cases) {
        tArticle a = article(QStringLiteral("1"));
        a.Price = c.price;
        a.BuyItNowPrice = c.bin;
        a.AuctionType = c.type;
        a.ShippingCost = c.shipping;
        a.BuyItNowEnabled = c.binEnabled;
        a.PromoItem = c.promo;
        model.s_DisplayArticleDataInGrid(1, a);
        SCOPED_TRACE(testing::Message() << c.price << "/" << c.bin << "/" << c.type << "/" << c.shipping);
        EXPECT_EQ(model.cellText(1, g_ColPriceTotal), QString::fromUtf8(c.priceTotal));
        EXPECT_EQ(model.cellText(1, g_ColBinTotal), QString::fromUtf8(c.binTotal));
        EXPECT_EQ(model.cellForeground(1, g_ColPriceTotal), c.priceTotalColour);
        EXPECT_EQ(model.cellForeground(1, g_ColBinTotal), c.binTotalColour);
        EXPECT_EQ(model.cellStruckThrough(1, g_ColBuyItNowPrice), c.strikeBin);
        EXPECT_EQ(model.cellStruckThrough(1, g_ColBinTotal), c.strikeBinTotal);
        EXPECT_EQ(model.cellStruckThrough(1, g_ColPrice), c.strikePrice);
        EXPECT_EQ(model.cellBold(1, g_ColDiscount), c.boldDiscount);
        EXPECT_EQ(model.cellText(1, g_ColDiscount), QString::fromUtf8(c.discount));
    }
    // The marks of the last (struck, bold) case went with the rewrite of the first.
    tArticle plain = article(QStringLiteral("1"));
    plain.BuyItNowEnabled = true;
    model.s_DisplayArticleDataInGrid(1, plain);
    EXPECT_FALSE(model.cellStruckThrough(1, g_ColPrice));
    EXPECT_FALSE(model.cellStruckThrough(1, g_ColBuyItNowPrice));
    EXPECT_FALSE(model.cellBold(1, g_ColDiscount));
    // The reset price cell has no font role at all, not just a font without strike-through.
    EXPECT_FALSE(model.index(0, g_ColPrice - 1).data(Qt::FontRole).isValid());
}

// Cost 0 shows 0,00 with the free icon. -1 and -2 show only an icon, and any other cost shows only
// its text with two decimals and a decimal comma.
TEST_F(ResultModelTest, ShippingIconsAndTexts)
{
    const std::tuple<double, QString, QString> cases[] = {
        {0, cellpic::ShipcostFree, QStringLiteral("0,00")},
        {-1, cellpic::ShipcostLookDesc, QString()},
        {-2, cellpic::SelfPickup, QString()},
        {3.9, QString(), QStringLiteral("3,90")},
    };
    model.setRowCount(1);
    for (const auto& [cost, icon, text] : cases) {
        tArticle a = article(QStringLiteral("1"));
        a.ShippingCost = cost;
        model.s_DisplayArticleDataInGrid(1, a);
        EXPECT_EQ(model.cellIconKey(1, g_ColShippingCost), icon) << cost;
        EXPECT_EQ(model.cellText(1, g_ColShippingCost), text) << cost;
    }
}

// Every flag column shows an icon and no text, and auction type 4 uses the multiauction icon. An
// unknown type 9 shows the Rabatt icon while PromoItem is set and nothing once it is cleared.
TEST_F(ResultModelTest, FlagColumnsShowPicturesOnly)
{
    tArticle a = article(QStringLiteral("1"));
    a.PayPal = a.BestOffer = a.Watched = a.Remind = a.BuyItNowEnabled = true;
    a.PictureKind = 1;
    a.AuctionType = 4;
    model.setRowCount(1);
    model.s_DisplayArticleDataInGrid(1, a);
    const std::pair<int, QString> flags[] = {
        {g_ColPayPal, cellpic::PayPalAccept}, {g_ColBestOffer, cellpic::BestOffer},
        {g_ColWatch, cellpic::Watch},         {g_ColRemind, cellpic::Remind},
        {g_ColBinEnabled, cellpic::SK},       {g_ColPicture, cellpic::Picture},
        {g_ColAuctionType, QStringLiteral("multiauction")},
    };
    for (const auto& [col, icon] : flags) {
        EXPECT_EQ(model.cellText(1, col), QString()) << col;
        EXPECT_EQ(model.cellIconKey(1, col), icon) << col;
    }
    a.PromoItem = true;
    a.AuctionType = 9;
    model.s_DisplayArticleDataInGrid(1, a);
    EXPECT_EQ(model.cellIconKey(1, g_ColAuctionType), cellpic::Rabatt);
    a.PromoItem = false;
    model.s_DisplayArticleDataInGrid(1, a);
    EXPECT_EQ(model.cellIconKey(1, g_ColAuctionType), QString());
}

// With less than an hour left, both the countdown and the end date turn red (30 minutes, 59
// seconds). Exactly one hour stays black, and whole days show as "nT" before hh:mm:ss. A past end
// reads Beendet in black.
TEST_F(ResultModelTest, EndsAndCountdownColours)
{
    struct Case {
        double endsInDays;
        const char* counter;
        qint32 colour;
    };
    const Case cases[] = {
        {30.0 / 1440, "00:30:00", kColourRed},
        {59.0 / 86400, "00:00:59", kColourRed},
        {1.0 + 1.0 / 24 + 1.0 / 1440 + 1.0 / 86400, "1T 01:01:01", kColourBlack},
        {1.0 / 24, "01:00:00", kColourBlack},
        {-0.5, "Beendet", kColourBlack},
    };
    model.setRowCount(1);
    for (const Case& c : cases) {
        tArticle a = article(QStringLiteral("1"));
        a.EndTime = now() + c.endsInDays;
        model.s_DisplayArticleDataInGrid(1, a);
        EXPECT_EQ(model.cellText(1, g_ColEndCounter), QString::fromUtf8(c.counter)) << c.endsInDays;
        EXPECT_EQ(model.cellForeground(1, g_ColEndCounter), c.colour) << c.endsInDays;
        EXPECT_EQ(model.cellForeground(1, g_ColEnds), c.colour) << c.endsInDays;
    }
}

TEST_F(ResultModelTest, StartIsGreenForADayOfEbayTime)
{
    model.setRowCount(1);
    g_PCTimeDiff = 1.0 / 24;  // eBay's clock runs an hour ahead
    // The start colour is judged against eBay's now, which is the PC's now plus g_PCTimeDiff. 23
    // hours before it is dark green, and 25 hours gives no colour.
    const std::pair<double, std::optional<qint32>> cases[] = {
        {23.0 / 24, kColourDarkGreen},  // 23 hours before eBay's now
        {25.0 / 24, std::nullopt},
    };
    for (const auto& [ago, colour] : cases) {
        tArticle a = article(QStringLiteral("1"));
        a.StartTime = now() + g_PCTimeDiff - ago;
        model.s_DisplayArticleDataInGrid(1, a);
        EXPECT_EQ(model.cellForeground(1, g_ColStart), colour) << ago;
    }
}

// USD at rate 0.9: the price 10 becomes 9,00 and the total (10 + 4.5) * 0.9 becomes 13,05, with
// the currency shown as EUR (US $) in blue. The row is not rewritten after g_ConvertToEUR changes,
// so the cells read the flag when they are asked.
TEST_F(ResultModelTest, CurrencyConversion)
{
    tArticle a = article(QStringLiteral("1"));
    a.CurrencyID = kUSD;
    a.Price = 10;
    a.ExchangeRate = 0.9;
    model.setRowCount(1);
    model.s_DisplayArticleDataInGrid(1, a);
    EXPECT_EQ(model.cellText(1, g_ColCurrency), QStringLiteral("US $"));
    EXPECT_EQ(model.cellText(1, g_ColPrice), QStringLiteral("10,00"));
    // Without conversion the currency cell has no foreground at all.
    EXPECT_EQ(model.cellForeground(1, g_ColCurrency), std::nullopt);

    g_ConvertToEUR = true;
    EXPECT_EQ(model.cellText(1, g_ColCurrency), QStringLiteral("EUR (US $)"));
    EXPECT_EQ(model.cellText(1, g_ColPrice), QStringLiteral("9,00"));
    EXPECT_EQ(model.cellText(1, g_ColPriceTotal), QStringLiteral("13,05"));
    EXPECT_EQ(model.cellForeground(1, g_ColCurrency), kColourBlue);

    // Without a rate nothing is converted, so the currency is not marked as converted.
    a.ExchangeRate = 0;
    model.s_DisplayArticleDataInGrid(1, a);
    EXPECT_EQ(model.cellText(1, g_ColCurrency), QStringLiteral("EUR (US $)"));
    EXPECT_EQ(model.cellText(1, g_ColPrice), QStringLiteral("10,00"));
    EXPECT_EQ(model.cellForeground(1, g_ColCurrency), std::nullopt);

    // Euro articles are never converted.
    a.CurrencyID = kEUR;
    a.ExchangeRate = 2;
    model.s_DisplayArticleDataInGrid(1, a);
    EXPECT_EQ(model.cellText(1, g_ColCurrency), QStringLiteral("EUR"));
    EXPECT_EQ(model.cellText(1, g_ColPrice), QStringLiteral("10,00"));
}

// Durations round to whole days with halves going to the even day: 6.5 gives 6 and 7.5 gives 8.
// One day is singular, and -1 means "until revoked". Conditions 0 and 3 both read "Nicht
// angegeben".
TEST_F(ResultModelTest, LookupAndDurationTexts)
{
    EXPECT_EQ(f_DurationText(6.5), QStringLiteral("6 Tage"));
    EXPECT_EQ(f_DurationText(7.5), QStringLiteral("8 Tage"));
    EXPECT_EQ(f_DurationText(1.2), QStringLiteral("1 Tag"));
    EXPECT_EQ(f_DurationText(-1), QStringLiteral("Bis auf Widerruf"));
    EXPECT_EQ(f_GetConditionText(3), QStringLiteral("Nicht angegeben"));
    EXPECT_EQ(f_GetConditionText(0), QStringLiteral("Nicht angegeben"));
    EXPECT_EQ(f_GetConditionText(6), QStringLiteral("Vom Hersteller generalüberholt"));
    EXPECT_EQ(f_CountdownText(0), QStringLiteral("Beendet"));

    tArticle a = article(QStringLiteral("1"));
    a.EndTime = datevalue::make(2026, 5, 17, 20, 0, 0);  // a Sunday
    // Starting seven days before the end gives the duration 7 Tage.
    a.StartTime = *a.EndTime - 7;
    a.Category1ID = 625;
    model.setRowCount(1);
    model.s_DisplayArticleDataInGrid(1, a);
    EXPECT_EQ(model.cellText(1, g_ColEndWeekday), QStringLiteral("So"));
    EXPECT_EQ(model.cellText(1, g_ColDuration), QStringLiteral("7 Tage"));
    EXPECT_EQ(model.cellText(1, g_ColEnds), QStringLiteral("17.05.2026 20:00:00"));
    // With no lookup set, category 1 shows Unbekannt with its id and the path is empty. After
    // s_SetCategoryLookup the same row shows the looked-up texts without being rewritten.
    EXPECT_EQ(model.cellText(1, g_ColCategory1), QStringLiteral("Unbekannt (#625)"));
    EXPECT_EQ(model.cellText(1, g_ColFullCatPath), QString());
    // The first function maps a category id to a name, or to nothing. The second returns the full
    // path.
    s_SetCategoryLookup({[](qint32 id) -> std::optional<QString> {
                             return id == 625 ? std::optional<QString>(QStringLiteral("Kameras")) : std::nullopt;
                         },
                         [](qint32) { return QStringLiteral("Foto / Kameras"); }});
    EXPECT_EQ(model.cellText(1, g_ColCategory1), QStringLiteral("Kameras"));
    EXPECT_EQ(model.cellText(1, g_ColFullCatPath), QStringLiteral("Foto / Kameras"));
}

// f_CellTooltip gives text for the icon columns and an empty string for an icon column with no
// icon. For text columns it gives nullopt. Picture kind 3 reads as a picture in the description,
// and type 6 reads as the buy-type name at index 6.
TEST_F(ResultModelTest, TooltipTable)
{
    tArticle a = article(QStringLiteral("1"));
    a.PayPal = true;
    a.PictureKind = 3;
    a.AuctionType = 6;
    a.ShippingCost = -2;
    model.setRowCount(1);
    model.s_DisplayArticleDataInGrid(1, a);
    const ResultRow& r = model.row(1);
    EXPECT_EQ(f_CellTooltip(r, g_ColCurrency), QStringLiteral("Euro"));
    EXPECT_EQ(f_CellTooltip(r, g_ColShippingCost), QStringLiteral("Selbstabholer"));
    EXPECT_EQ(f_CellTooltip(r, g_ColPicture), QStringLiteral("Bild in Artikelbeschreibung"));
    EXPECT_EQ(f_CellTooltip(r, g_ColAuctionType), QStringLiteral("Angebot an Unterlegene"));
    EXPECT_EQ(f_CellTooltip(r, g_ColPayPal), QStringLiteral("PayPal akzeptiert"));
    EXPECT_EQ(f_CellTooltip(r, g_ColWatch), QString());  // no icon, no tip
    EXPECT_EQ(f_CellTooltip(r, g_ColArticleName), std::nullopt);  // the cut-text rule decides
    EXPECT_EQ(model.headerData(g_ColBinEnabled - 1, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("Sofortkauf möglich"));
    EXPECT_EQ(model.headerData(g_ColPrice - 1, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Preis"));
}

// A screen reader reads what the pictures show: the picture columns' headers by their
// descriptive names, a picture cell by its picture's tooltip, text beside a picture with it.
TEST_F(ResultModelTest, AScreenReaderReadsThePicturesAsText)
{
    tArticle a = article(QStringLiteral("1"));
    a.Watched = a.Remind = true;
    a.ShippingCost = 0;
    tArticle plain = article(QStringLiteral("2"));
    model.setRowCount(2);
    model.s_DisplayArticleDataInGrid(1, a);
    model.s_DisplayArticleDataInGrid(2, plain);
    const struct {
        int row;
        int col;
        const char* spoken;
    } cells[] = {
        {1, g_ColWatch, "Artikel gemerkt"},
        {1, g_ColRemind, "Erinnerung aktiviert"},
        {1, g_ColShippingCost, "0,00 Versandkostenfrei"},
        {1, g_ColAuctionType, "Auktion"},
        {1, g_ColArticleName, "Kamera 1"},
        {2, g_ColWatch, ""},
        {2, g_ColShippingCost, "4,50"},
    };
    // A picture cell speaks its tooltip. A cell with both text and icon speaks the text and then
    // the tooltip ("0,00 Versandkostenfrei"). A row without the flag speaks nothing for it.
    for (const auto& c : cells)
        EXPECT_EQ(model.data(model.index(c.row - 1, c.col - 1), Qt::AccessibleTextRole).toString(), QString::fromUtf8(c.spoken))
            << c.row << "/" << c.col;
    const struct {
        int col;
        const char* name;
    } headers[] = {
        {g_ColWatch, "Beobachten"}, {g_ColRemind, "Erinnerung"}, {g_ColPicture, "Bild"},
        {g_ColThumb, "Bildvorschau"}, {g_ColBinEnabled, "Sofortkauf möglich"}, {g_ColPrice, "Preis"},
    };
    // Picture columns' headers are spoken by the same words f_ResultColumnTitle gives.
    for (const auto& h : headers)
        EXPECT_EQ(model.headerData(h.col - 1, Qt::Horizontal, Qt::AccessibleTextRole).toString(), QString::fromUtf8(h.name)) << h.col;
}

// The article-number index must follow every change. Sorting by price orders 5, 10, 20, 30 as 103,
// 101, 102, 100. Overwriting row 1 drops 103 from the index. Removing the first two rows moves 100
// from row 4 to row 2.
TEST_F(ResultModelTest, RowsAreFoundByArticleNumberAfterRewritesSortsAndDeletes)
{
    const double prices[] = {30, 10, 20, 5};
    model.setRowCount(4);
    for (int i = 0; i < 4; ++i) {
        tArticle a = article(QString::number(100 + i));
        a.Price = prices[i];
        model.s_DisplayArticleDataInGrid(i + 1, a);
    }
    EXPECT_EQ(model.f_GetRowByKey(QStringLiteral("102")), 3);
    // An unknown or empty number gives 0, which is never a valid row.
    EXPECT_EQ(model.f_GetRowByKey(QStringLiteral("999")), 0);
    EXPECT_EQ(model.f_GetRowByKey(QString()), 0);

    // sort takes the Qt column, hence g_ColPrice - 1.
    model.sort(g_ColPrice - 1, Qt::AscendingOrder);
    QStringList order;
    for (int r = 1; r <= 4; ++r)
        order << model.row(r).a.ArticleNo;
    EXPECT_EQ(order, (QStringList{"103", "101", "102", "100"}));
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(model.f_GetRowByKey(model.row(r).a.ArticleNo), r);

    tArticle renamed = article(QStringLiteral("555"));
    model.s_DisplayArticleDataInGrid(1, renamed);
    EXPECT_EQ(model.f_GetRowByKey(QStringLiteral("103")), 0);
    EXPECT_EQ(model.f_GetRowByKey(QStringLiteral("555")), 1);

    model.removeGridRows(1, 2);
    EXPECT_EQ(model.rowCountAll(), 2);
    EXPECT_EQ(model.f_GetRowByKey(QStringLiteral("555")), 0);
    EXPECT_EQ(model.f_GetRowByKey(QStringLiteral("100")), 2);
}

// Scattered rows go in one pass: the views hear of the rows kept moving up and of one removal
// at the end, and indexes held on kept rows follow them.
TEST_F(ResultModelTest, ScatteredRowsGoInOnePass)
{
    model.setRowCount(8);
    for (int r = 1; r <= 8; ++r)
        model.s_DisplayArticleDataInGrid(r, article(QString::number(100 + r)));
    // Qt row 6 is grid row 7, and Qt row 4 is grid row 5.
    const QPersistentModelIndex onKept = model.index(6, 3);     // article 107
    const QPersistentModelIndex onDropped = model.index(4, 0);  // article 105
    int removals = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model,
                     [&](const QModelIndex&, int first, int last) {
                         ++removals;
                         EXPECT_EQ(first, 4);
                         EXPECT_EQ(last, 7);
                     });
    // The list is unsorted, repeats 2, and holds 0 and 9, which lie outside rows 1 to 8. Only rows
    // 2, 3, 5 and 8 go. The four kept rows move up, so the one removal covers Qt rows 4 to 7.
    model.removeGridRows(QList<int>{8, 2, 5, 3, 2, 0, 9});
    EXPECT_EQ(removals, 1);
    QStringList left;
    for (int r = 1; r <= model.rowCountAll(); ++r) {
        left << model.row(r).a.ArticleNo;
        EXPECT_EQ(model.f_GetRowByKey(model.row(r).a.ArticleNo), r);
    }
    EXPECT_EQ(left, (QStringList{"101", "104", "106", "107"}));
    for (const char* gone : {"102", "103", "105", "108"})
        EXPECT_EQ(model.f_GetRowByKey(QString::fromLatin1(gone)), 0) << gone;
    // Article 107 moved from grid row 7 to grid row 4, which is Qt row 3, and its column stayed.
    EXPECT_EQ(onKept.row(), 3);
    EXPECT_EQ(onKept.column(), 3);
    EXPECT_FALSE(onDropped.isValid());
}

TEST_F(ResultModelTest, CountdownRefreshTouchesOnlyTheGivenRunningRows)
{
    model.setRowCount(10);
    for (int r = 1; r <= 10; ++r) {
        tArticle a = article(QString::number(r));
        // Row 4 ended a day ago. Every other row ends two hours after now.
        a.EndTime = now() + (r == 4 ? -1.0 : 2.0 / 24);
        model.s_DisplayArticleDataInGrid(r, a);
    }
    QStringList changed;  // "column:first-last", counted from 1
    // Records each dataChanged as column:first-last, with 1-based numbers.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         changed << QStringLiteral("%1:%2-%3").arg(from.column() + 1).arg(from.row() + 1).arg(to.row() + 1);
                     });
    Clock::advanceSeconds(3600 + 60);  // one minute less than an hour remains
    // The return value counts the rows in 3 to 6 that are still running: 3, 5 and 6.
    EXPECT_EQ(model.refreshCountdown(3, 6, now()), 3);  // row 4 has ended
    // The countdown strip, and the end dates only where their colour turned.
    const QString ends = QString::number(g_ColEnds) + u':';
    const QString counter = QString::number(g_ColEndCounter) + u':';
    // Rows 3, 5 and 6 dropped below an hour, so their end dates turned red and get one signal
    // each. The counter column goes out as a single range over 3 to 6.
    EXPECT_EQ(changed, (QStringList{ends + "3-3", ends + "5-5", ends + "6-6", counter + "3-6"}));
    changed.clear();
    // One more second turns no colour, so only the counter range is signalled. 59 minutes less one
    // second reads 00:58:59.
    Clock::advanceSeconds(1);
    model.refreshCountdown(3, 6, now());
    EXPECT_EQ(changed, QStringList{counter + "3-6"});
    EXPECT_EQ(model.cellText(3, g_ColEndCounter), QStringLiteral("00:58:59"));
    EXPECT_EQ(model.cellForeground(3, g_ColEndCounter), kColourRed);
    // Row 4 lies inside the refreshed range but has ended, so its text stays Beendet.
    EXPECT_EQ(model.cellText(4, g_ColEndCounter), QStringLiteral("Beendet"));
    EXPECT_EQ(model.cellText(7, g_ColEndCounter), QStringLiteral("02:00:00"));  // outside: kept
}

} // namespace
