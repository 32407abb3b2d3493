/*
 * Defines the fixed table of the result grid's 36 columns and the lookups built on it: by 1-based
 * index, by key, the title for tooltips and the chooser, sample texts for sizing a column, and
 * which columns are picture-only or shown by default. The table is a function-local static built
 * on first use and only read afterwards. Index c reads entry c - 1, so the entries must stay in
 * the order of the g_Col constants. The key hash and the default list are likewise built once, on
 * first call.
 */
#include "model/ResultColumns.h"

#include "core/clsCurrencyPool.h"
#include "core/globalobjects.h"
#include "model/resultcells.h"

#include <QHash>

namespace {

using A = ColumnAlign;
using K = ColumnKind;

// Formats shared by several entries below; each entry stores them in its format field.
const QString kAmount = QStringLiteral("#,##0.00;;\"\"");
const QString kWhole = QStringLiteral("#,#;;\"\"");
const QString kFlag = QStringLiteral("\"\";\"\"");
const QString kDate = QStringLiteral("dd.mm.yyyy hh:nn:ss");

// Entry i describes column i + 1. A picture-only entry has an empty header, a headerPic key and a
// headerWord; a text entry has a header and neither of the other two.
const std::array<ResultColumn, kResultColumnCount>& columns()
{
    static const std::array<ResultColumn, kResultColumnCount> table = {{
        {"discount", QStringLiteral("Rabatt"), nullptr, 50, A::Right, QStringLiteral("\\-0\\%;;\"\""), K::Number, {}},
        {"watch", {}, "watch_head", 28, A::Default, kFlag, K::Flag, QStringLiteral("Beobachten")},
        {"picture", {}, "picture_head", 28, A::Default, kFlag, K::Flag, QStringLiteral("Bild")},
        // Room for a thumbnail of the default row height in the usual 4:3 or 3:2 shape.
        {"thumb", {}, "thumb_head", 48, A::Default, {}, K::Number, QStringLiteral("Bildvorschau")},
        {"paypal", {}, "paypal_head", 28, A::Default, kFlag, K::Flag, QStringLiteral("PayPal")},
        {"bestoffer", {}, "bestoffer_head", 28, A::Default, kFlag, K::Flag, QStringLiteral("Preisvorschlag")},
        {"auctiontype", {}, "auctiontype_head", 28, A::Default, kFlag, K::Number, QStringLiteral("Auktionstyp")},
        {"bin_enabled", {}, "sk_head", 28, A::Default, kFlag, K::Flag, QStringLiteral("Sofortkauf möglich")},
        {"remind", {}, "remind_head", 28, A::Default, kFlag, K::Flag, QStringLiteral("Erinnerung")},
        {"article_no", QStringLiteral("Artikelnummer"), nullptr, 80, A::Left, {}, K::Number, {}},
        {"article_name", QStringLiteral("Artikelname"), nullptr, 300, A::Left, {}, K::FreeText, {}},
        {"subtitle", QStringLiteral("Untertitel"), nullptr, 300, A::Left, {}, K::FreeText, {}},
        {"currency", QStringLiteral("Währung"), nullptr, 40, A::Right, {}, K::Lookup, {}},
        {"buyitnow_price", QStringLiteral("SK Preis"), nullptr, 50, A::Right, kAmount, K::Number, {}},
        {"price", QStringLiteral("Preis"), nullptr, 50, A::Right, kAmount, K::Number, {}},
        {"price_total", QStringLiteral("Preis+Versand"), nullptr, 50, A::Right, kAmount, K::Number, {}},
        {"bin_total", QStringLiteral("SK+Versand"), nullptr, 50, A::Right, kAmount, K::Number, {}},
        {"shipping_cost", QStringLiteral("Versandkosten"), nullptr, 50, A::Right,
         QStringLiteral("#,##0.00;\"\";#,##0.00"), K::Number, {}},
        {"bid_count", QStringLiteral("Gebote"), nullptr, 30, A::Right, kWhole, K::Number, {}},
        {"start", QStringLiteral("Start"), nullptr, 115, A::Left, kDate, K::Number, {}},
        {"ends", QStringLiteral("Ende (Datum)"), nullptr, 115, A::Left, kDate, K::Number, {}},
        {"end_weekday", QStringLiteral("Ende (Wochentag)"), nullptr, 80, A::Left, {}, K::Number, {}},
        {"endcounter", QStringLiteral("Restlaufzeit"), nullptr, 80, A::Right, {}, K::Number, {}},
        {"country", QStringLiteral("Land"), nullptr, 80, A::Left, {}, K::Lookup, {}},
        {"site", QStringLiteral("eBay Seite"), nullptr, 80, A::Left, {}, K::Lookup, {}},
        {"condition", QStringLiteral("Zustand"), nullptr, 60, A::Left, {}, K::Lookup, {}},
        {"plz", QStringLiteral("Postleitzahl"), nullptr, 45, A::Left, {}, K::FreeText, {}},
        {"feedback_score", QStringLiteral("Bewertungszahl Verkäufer"), nullptr, 50, A::Right, kWhole, K::Number, {}},
        {"pos_feedback_percent", QStringLiteral("Positives Feedback Verkäufer"), nullptr, 50, A::Right,
         QStringLiteral("#,#0.0\"%\";;\"\""), K::Number, {}},
        {"category_1", QStringLiteral("Kategorie"), nullptr, 110, A::Left, {}, K::Lookup, {}},
        {"full_cat_path", QStringLiteral("Kategoriepfad"), nullptr, 110, A::Path, {}, K::Lookup, {}},
        {"fee_index", QStringLiteral("Gebühren-Indikator"), nullptr, 50, A::Right, {}, K::Number, {}},
        {"duration", QStringLiteral("Laufzeit"), nullptr, 50, A::Right, {}, K::Number, {}},
        {"memo", QStringLiteral("Notiz"), nullptr, 150, A::Wrap, {}, K::FreeText, {}},
        {"exchange_rate", QStringLiteral("Umrechnungsfaktor"), nullptr, 50, A::Right,
         QStringLiteral("#,#0.000000;\"\";\"\""), K::Number, {}},
        {"seller", QStringLiteral("Verkäufer"), nullptr, 100, A::Left, {}, K::FreeText, {}},
    }};
    return table;
}

} // namespace

const ResultColumn& f_ResultColumn(int col)
{
    // Callers must keep col within 1..36 themselves, since Q_ASSERT is compiled out of release
    // builds.
    Q_ASSERT(col >= 1 && col <= kResultColumnCount);
    return columns()[size_t(col - 1)];
}

int f_ResultColumnIndex(const QString& key)
{
    // Built once, on the first call, by an immediately invoked lambda: each Latin-1 key maps to
    // its 1-based index.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        for (int c = 1; c <= kResultColumnCount; ++c)
            h.insert(QString::fromLatin1(columns()[size_t(c - 1)].key), c);
        return h;
    }();
    // An exact, case-sensitive match: "price" gives 15, and an unknown or differently cased key
    // gives 0.
    return index.value(key, 0);
}

QString f_ResultColumnTitle(int col)
{
    // Out of range gives an empty title rather than reaching the assertion in f_ResultColumn.
    if (col < 1 || col > kResultColumnCount)
        return QString();
    const ResultColumn& c = f_ResultColumn(col);
    // Text columns have an empty headerWord and picture columns an empty header, so exactly one of
    // the two is set: column 2 gives "Beobachten".
    return c.header.isEmpty() ? c.headerWord : c.header;
}

QStringList f_ResultColumnSamples(int col)
{
    // Samples use German number and date formatting, with dots between thousands and a comma
    // before the decimals.
    const QString amount = QStringLiteral("99.999,99");
    const QString dateTime = QStringLiteral("30.12.2026 23:59:59");
    switch (col) {
    case g_ColDiscount: return {QStringLiteral("-100%")};
    case g_ColArticleNo: return {QStringLiteral("334455015978")};
    case g_ColCurrency: {
        // Every currency of the language module as the cell shows it (converted or not).
        QStringList texts{QStringLiteral("EUR (AU $)")};
        // The global currency pool is dereferenced without a check, so it must exist before this
        // column is sized. Items are read by 1-based index, and null ones are skipped.
        const clsCurrencyPool& pool = *g_CurrencyPool;
        for (qint32 i = 1; i <= pool.GetCount(); ++i)
            if (const clsCurrencyItem* item = pool.GetItemByIndex(i))
                texts << f_CurrencyCellText(item->ID());
        return texts;
    }
    case g_ColBuyItNowPrice:
    case g_ColPrice:
    case g_ColShippingCost: return {amount};
    // A price up to 99.999,99 with its shipping.
    case g_ColPriceTotal:
    case g_ColBinTotal: return {QStringLiteral("199.999,99")};
    case g_ColBidCount: return {QStringLiteral("999")};
    case g_ColStart:
    case g_ColEnds: return {dateTime};
    // Two candidates, because the widest depends on the font's letter widths rather than on the
    // character count.
    case g_ColEndWeekday: return {QStringLiteral("Donnerstag"), QStringLiteral("Mittwoch")};
    // The longest running countdown and the text of an ended listing; the column must fit both.
    case g_ColEndCounter: return {QStringLiteral("30T 23:59:59"), QStringLiteral("Beendet")};
    case g_ColCondition: return {QStringLiteral("Nicht angegeben"), QStringLiteral("Gebraucht")};
    case g_ColPLZ: return {QStringLiteral("99999")};
    // The largest sellers' ratings run into the millions.
    case g_ColFeedbackScore: return {QStringLiteral("9.999.999")};
    case g_ColPosFeedbackPercent: return {QStringLiteral("100,0%")};
    case g_ColDuration: return {QStringLiteral("10 Tage")};
    case g_ColExchangeRate: return {QStringLiteral("1,234567")};
    // Every column not listed gets no sample, and so does any out-of-range index. These include
    // the fee index, the picture and free-text columns and most lookups.
    default: return {};
    }
}

bool f_IsPictureColumn(int col)
{
    if (col < 1 || col > kResultColumnCount)
        return false;
    // True for the thumbnail column and for every column whose header is a picture, which in the
    // table are columns 2 to 9; out-of-range indexes give false.
    return col == g_ColThumb || f_ResultColumn(col).headerPic != nullptr;
}

bool f_IsDefaultVisibleColumnKey(const QString& key)
{
    // The twelve default keys, built once; contains is a linear, case-sensitive scan of this list.
    static const QStringList defaults = {
        QStringLiteral("article_name"), QStringLiteral("currency"),      QStringLiteral("buyitnow_price"),
        QStringLiteral("price"),        QStringLiteral("shipping_cost"), QStringLiteral("bid_count"),
        QStringLiteral("endcounter"),   QStringLiteral("auctiontype"),   QStringLiteral("condition"),
        QStringLiteral("thumb"),        QStringLiteral("watch"),         QStringLiteral("memo"),
    };
    return defaults.contains(key);
}

bool f_IsDefaultVisibleColumn(int column)
{
    if (column < 1 || column > kResultColumnCount)
        return false;
    // Checks by key, so reordering the table does not change which columns are visible by default.
    return f_IsDefaultVisibleColumnKey(QString::fromLatin1(f_ResultColumn(column).key));
}

QString cellpic::auctionType(qint32 type)
{
    static const std::array<QString, 6> keys = {
        QStringLiteral("auction"),      QStringLiteral("shop"),   QStringLiteral("fixprice"),
        QStringLiteral("multiauction"), QStringLiteral("adtype"), QStringLiteral("second_chance"),
    };
    // Type 3 reads keys[2]; 0, negative values and values above 6 give an empty key.
    if (type < 1 || type > 6)
        return QString();
    return keys[size_t(type - 1)];
}
