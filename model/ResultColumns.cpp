#include "model/ResultColumns.h"

#include <QHash>

namespace {

using A = ColumnAlign;
using K = ColumnKind;

const QString kAmount = QStringLiteral("#,##0.00;;\"\"");
const QString kWhole = QStringLiteral("#,#;;\"\"");
const QString kFlag = QStringLiteral("\"\";\"\"");
const QString kDate = QStringLiteral("dd.mm.yyyy hh:nn:ss");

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
    Q_ASSERT(col >= 1 && col <= kResultColumnCount);
    return columns()[size_t(col - 1)];
}

int f_ResultColumnIndex(const QString& key)
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        for (int c = 1; c <= kResultColumnCount; ++c)
            h.insert(QString::fromLatin1(columns()[size_t(c - 1)].key), c);
        return h;
    }();
    return index.value(key, 0);
}

QString f_ResultColumnTitle(int col)
{
    if (col < 1 || col > kResultColumnCount)
        return QString();
    const ResultColumn& c = f_ResultColumn(col);
    return c.header.isEmpty() ? c.headerWord : c.header;
}

bool f_IsDefaultVisibleColumnKey(const QString& key)
{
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
    return f_IsDefaultVisibleColumnKey(QString::fromLatin1(f_ResultColumn(column).key));
}

QString cellpic::auctionType(qint32 type)
{
    static const std::array<QString, 6> keys = {
        QStringLiteral("auction"),      QStringLiteral("shop"),   QStringLiteral("fixprice"),
        QStringLiteral("multiauction"), QStringLiteral("adtype"), QStringLiteral("second_chance"),
    };
    if (type < 1 || type > 6)
        return QString();
    return keys[size_t(type - 1)];
}
