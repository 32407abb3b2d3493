// The result grid's column set: keys, headers, widths, formats and index values.
#include "model/ResultColumns.h"

#include <gtest/gtest.h>

namespace {

// Columns count from 1, so column c has the key keys[c - 1]. f_ResultColumnIndex maps each key
// back to its number and an unknown key to 0. The second table ties the g_Col constants to their
// keys.
TEST(ResultColumns, ThirtySixColumnsInGridOrderWithTheirIndexValues)
{
    const char* keys[] = {"discount", "watch", "picture", "thumb", "paypal", "bestoffer", "auctiontype",
                          "bin_enabled", "remind", "article_no", "article_name", "subtitle", "currency",
                          "buyitnow_price", "price", "price_total", "bin_total", "shipping_cost", "bid_count",
                          "start", "ends", "end_weekday", "endcounter", "country", "site", "condition", "plz",
                          "feedback_score", "pos_feedback_percent", "category_1", "full_cat_path", "fee_index",
                          "duration", "memo", "exchange_rate", "seller"};
    // The key list must be exactly as long as kResultColumnCount, so a column added without its
    // key fails here.
    ASSERT_EQ(std::size(keys), size_t(kResultColumnCount));
    for (int c = 1; c <= kResultColumnCount; ++c) {
        EXPECT_STREQ(f_ResultColumn(c).key, keys[c - 1]) << c;
        EXPECT_EQ(f_ResultColumnIndex(QString::fromLatin1(keys[c - 1])), c);
    }
    EXPECT_EQ(f_ResultColumnIndex(QStringLiteral("nope")), 0);
    // This table and byIndex are matched by position, so both must keep the same order.
    const int indexes[] = {g_ColArticleName, g_ColCurrency, g_ColPrice, g_ColEndCounter, g_ColThumb,
                           g_ColDiscount,    g_ColSeller,   g_ColMemo,  g_ColFullCatPath};
    const char* byIndex[] = {"article_name", "currency", "price", "endcounter", "thumb",
                             "discount",     "seller",   "memo",  "full_cat_path"};
    for (size_t i = 0; i < std::size(indexes); ++i)
        EXPECT_STREQ(f_ResultColumn(indexes[i]).key, byIndex[i]);
}

// Each case fixes one column's header, header picture, width, alignment, format string and kind.
TEST(ResultColumns, HeadersPicturesWidthsAlignmentAndFormats)
{
    struct Case {
        int col;
        const char* header;
        const char* pic;
        int width;
        ColumnAlign align;
        const char* format;
        ColumnKind kind;
    };
    // The format strings are compared verbatim after UTF-8 decoding, with their backslashes and
    // escaped quotes.
    const Case cases[] = {
        {g_ColDiscount, "Rabatt", nullptr, 50, ColumnAlign::Right, "\\-0\\%;;\"\"", ColumnKind::Number},
        {g_ColWatch, "", "watch_head", 28, ColumnAlign::Default, "\"\";\"\"", ColumnKind::Flag},
        {g_ColThumb, "", "thumb_head", 48, ColumnAlign::Default, "", ColumnKind::Number},
        {g_ColBinEnabled, "", "sk_head", 28, ColumnAlign::Default, "\"\";\"\"", ColumnKind::Flag},
        {g_ColArticleName, "Artikelname", nullptr, 300, ColumnAlign::Left, "", ColumnKind::FreeText},
        {g_ColCurrency, "Währung", nullptr, 40, ColumnAlign::Right, "", ColumnKind::Lookup},
        {g_ColShippingCost, "Versandkosten", nullptr, 50, ColumnAlign::Right, "#,##0.00;\"\";#,##0.00",
         ColumnKind::Number},
        {g_ColEnds, "Ende (Datum)", nullptr, 115, ColumnAlign::Left, "dd.mm.yyyy hh:nn:ss", ColumnKind::Number},
        {g_ColFullCatPath, "Kategoriepfad", nullptr, 110, ColumnAlign::Path, "", ColumnKind::Lookup},
        {g_ColMemo, "Notiz", nullptr, 150, ColumnAlign::Wrap, "", ColumnKind::FreeText},
        {g_ColExchangeRate, "Umrechnungsfaktor", nullptr, 50, ColumnAlign::Right, "#,#0.000000;\"\";\"\"",
         ColumnKind::Number},
        {g_ColFeedbackScore, "Bewertungszahl Verkäufer", nullptr, 50, ColumnAlign::Right, "#,#;;\"\"",
         ColumnKind::Number},
    };
    for (const Case& c : cases) {
        const ResultColumn& col = f_ResultColumn(c.col);
        EXPECT_EQ(col.header, QString::fromUtf8(c.header)) << c.col;
        // A column without a header picture must hold a null pointer, not an empty string.
        if (c.pic)
            EXPECT_STREQ(col.headerPic, c.pic);
        else
            EXPECT_EQ(col.headerPic, nullptr);
        EXPECT_EQ(col.width, c.width) << c.col;
        EXPECT_EQ(col.align, c.align) << c.col;
        EXPECT_EQ(col.format, QString::fromUtf8(c.format)) << c.col;
        EXPECT_EQ(col.kind, c.kind) << c.col;
    }
}

// Columns shown by a picture and an empty header still get a title word from f_ResultColumnTitle.
// A text column such as price gets its header word, and column 0 gets an empty string.
TEST(ResultColumns, PictureOnlyColumnsAreTitledByTheirWord)
{
    const std::pair<int, const char*> words[] = {
        {g_ColPicture, "Bild"},         {g_ColAuctionType, "Auktionstyp"}, {g_ColPayPal, "PayPal"},
        {g_ColThumb, "Bildvorschau"},   {g_ColWatch, "Beobachten"},        {g_ColBestOffer, "Preisvorschlag"},
        {g_ColRemind, "Erinnerung"},    {g_ColBinEnabled, "Sofortkauf möglich"},
    };
    for (const auto& [col, word] : words)
        EXPECT_EQ(f_ResultColumnTitle(col), QString::fromUtf8(word));
    EXPECT_EQ(f_ResultColumnTitle(g_ColPrice), QStringLiteral("Preis"));
    EXPECT_EQ(f_ResultColumnTitle(0), QString());
}

// The key check is exact: a different case ("Price"), the empty key, "_key" and keys outside the
// default set all fail.
TEST(DefaultColumns, TheTwelveKeys)
{
    for (const char* key : {"article_name", "currency", "buyitnow_price", "price", "shipping_cost", "bid_count", "endcounter",
                            "auctiontype", "condition", "thumb", "watch", "memo"})
        EXPECT_TRUE(f_IsDefaultVisibleColumnKey(QString::fromLatin1(key))) << key;
    for (const char* key : {"ends", "seller", "location", "picture", "", "_key", "Price"})
        EXPECT_FALSE(f_IsDefaultVisibleColumnKey(QString::fromLatin1(key))) << key;
    int shown = 0;
    // c runs from 0 to kResultColumnCount + 1, so the two numbers just outside the range are tried
    // too. They must not count, which leaves exactly twelve columns shown.
    for (int c = 0; c <= kResultColumnCount + 1; ++c)
        shown += f_IsDefaultVisibleColumn(c) ? 1 : 0;
    EXPECT_EQ(shown, 12);
    EXPECT_TRUE(f_IsDefaultVisibleColumn(g_ColEndCounter));
    EXPECT_FALSE(f_IsDefaultVisibleColumn(g_ColDiscount));
}

} // namespace
