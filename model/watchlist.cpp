/*
 * Moves articles between the result grid, the in-memory watch store g_Watch and its file.
 * s_AddItemRecordsetByAD and s_ReadItemDataFromWatchDB mirror each other over the same field
 * names, with the number, flag and date texts made by the f_Watch* helpers. s_ToggleWatchFlag
 * flips the selected rows between watched and unwatched through the WatchToggleGrid callbacks,
 * then saves once with s_SaveWatchDB. f_WatchedArticles and s_ListWatchedItems read the whole
 * store back as articles. A failed save is reported through the error pool and returns false.
 */
#include "model/watchlist.h"

#include "common/clsWatch.h"
#include "common/datetime.h"
#include "common/errorhook.h"
#include "common/files.h"
#include "common/numbers.h"
#include "core/DataFile.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/savefailure.h"
#include "model/ResultModel.h"
#include "platform/messagebox.h"

#include <cmath>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString intText(qint32 value)
{
    return QString::number(value);
}

qint32 intValue(const QString& text)
{
    return f_ToLong(text);
}

// The fields of a watch-list record, in the order they are stored.
struct FieldNames {
    static inline const QString articleNo = QStringLiteral("article_no");
    static inline const QString articleName = QStringLiteral("article_name");
    static inline const QString subtitle = QStringLiteral("subtitle");
    static inline const QString currency = QStringLiteral("currency");
    static inline const QString binPrice = QStringLiteral("buyitnow_price");
    static inline const QString price = QStringLiteral("price");
    static inline const QString shipping = QStringLiteral("shipping_cost");
    static inline const QString bidCount = QStringLiteral("bid_count");
    static inline const QString start = QStringLiteral("start");
    static inline const QString ends = QStringLiteral("ends");
    static inline const QString picture = QStringLiteral("picture");
    static inline const QString auctionType = QStringLiteral("auctiontype");
    static inline const QString country = QStringLiteral("country");
    static inline const QString condition = QStringLiteral("condition");
    static inline const QString paypal = QStringLiteral("paypal");
    static inline const QString plz = QStringLiteral("plz");
    static inline const QString feedbackScore = QStringLiteral("feedback_score");
    static inline const QString feedbackPercent = QStringLiteral("pos_feedback_percent");
    static inline const QString category1 = QStringLiteral("category_1");
    static inline const QString feeIndex = QStringLiteral("fee_index");
    static inline const QString site = QStringLiteral("site");
    static inline const QString bestOffer = QStringLiteral("bestoffer");
    static inline const QString thumb = QStringLiteral("thumb");
    static inline const QString memo = QStringLiteral("memo");
    static inline const QString remind = QStringLiteral("remind");
    static inline const QString binEnabled = QStringLiteral("bin_enabled");
    static inline const QString exchangeRate = QStringLiteral("exchange_rate");
    static inline const QString seller = QStringLiteral("seller");
    static inline const QString promoItem = QStringLiteral("promo_item");
    // Written last, and only for an article with thumbnail bytes; thumbnails.cpp updates the same
    // field under its own "thumbhex" constant, so both names must stay equal.
    static inline const QString thumbHex = QStringLiteral("thumbhex");
};
using F = FieldNames;

} // namespace

QString f_WatchRealText(double value)
{
    // Zero, infinities and NaN all write "0".
    if (value == 0.0 || !std::isfinite(value))
        return QStringLiteral("0");
    // f_DoubleToText writes the same digits but puts a "0" before numbers below one; the file
    // has always held them without it (".5").
    QString text = f_DoubleToText(value);
    // Example: f_DoubleToText writes 0.5 as "0.5", which is stored as ".5"; -0.25 becomes "-.25"
    // because the sign is skipped before the zero is cut, and 1.5 is left alone.
    if (std::fabs(value) < 1.0) {
        const qsizetype zeroAt = text.startsWith(QLatin1Char('-')) ? 1 : 0;
        if (text.mid(zeroAt, 1) == QLatin1String("0"))
            text.remove(zeroAt, 1);
    }
    return text;
}

double f_WatchRealValue(const QString& text)
{
    // A number too large for a double ("1E+999") is no amount the list could have stored.
    const double value = f_AnswerNumber(text);
    return std::isfinite(value) ? value : 0;
}

QString f_WatchFlagText(bool value)
{
    // True is stored as "-1" and false as "0"; the reader parses them with f_ParseBoolean, passing
    // false.
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

QString f_WatchDateText(const std::optional<DateValue>& value)
{
    // No date, or one that does not convert to a valid date-time, is stored as empty text;
    // otherwise as 14 digits, from the year down to the seconds.
    if (!value)
        return QString();
    const QDateTime dt = datevalue::toDateTime(*value);
    if (!dt.isValid())
        return QString();
    return dt.toString(QStringLiteral("yyyyMMddHHmmss"));
}

void s_AddItemRecordsetByAD(const tArticle& record)
{
    clsWatch& watch = *g_Watch;
    // Fields left from an earlier add are cleared first, so this record starts its own field set.
    watch.ClearItemsFields();
    // Category2ID, Watched and HasThumbData have no field of their own: the reader sets Watched
    // itself, and HasThumbData follows from thumbhex being present.
    const std::pair<const QString&, QString> fields[] = {
        {F::articleNo, record.ArticleNo},
        {F::articleName, record.ArticleName},
        {F::subtitle, record.SubTitle},
        {F::currency, intText(record.CurrencyID)},
        {F::binPrice, f_WatchRealText(record.BuyItNowPrice)},
        {F::price, f_WatchRealText(record.Price)},
        {F::shipping, f_WatchRealText(record.ShippingCost)},
        {F::bidCount, intText(record.BidCount)},
        {F::start, f_WatchDateText(record.StartTime)},
        {F::ends, f_WatchDateText(record.EndTime)},
        {F::picture, intText(record.PictureKind)},
        {F::auctionType, intText(record.AuctionType)},
        {F::country, intText(record.CountryID)},
        {F::condition, intText(record.ConditionCode)},
        {F::paypal, f_WatchFlagText(record.PayPal)},
        {F::plz, record.PostalCode},
        {F::feedbackScore, intText(record.FeedbackScore)},
        {F::feedbackPercent, f_WatchRealText(record.PosFeedbackPercent)},
        {F::category1, intText(record.Category1ID)},
        {F::feeIndex, intText(record.FeeIndex)},
        {F::site, intText(record.SiteID)},
        {F::bestOffer, f_WatchFlagText(record.BestOffer)},
        {F::thumb, record.ThumbURL},
        {F::memo, record.Memo},
        {F::remind, f_WatchFlagText(record.Remind)},
        {F::binEnabled, f_WatchFlagText(record.BuyItNowEnabled)},
        {F::exchangeRate, f_WatchRealText(record.ExchangeRate)},
        {F::seller, record.Seller},
        {F::promoItem, f_WatchFlagText(record.PromoItem)},
    };
    for (const auto& [name, value] : fields)
        watch.AddField(name, value);
    // The hex field is added only when there are bytes; the reader treats its absence as no
    // thumbnail.
    if (record.HasThumbData)
        watch.AddField(F::thumbHex, f_BytesToHex(record.ThumbData));
    // A failed add, reported as the key in use, leaves no staged fields behind for the next add.
    if (!watch.AddItem(record.ArticleNo)) {
        watch.ClearItemsFields();
        s_HandleRuntimeError(QStringLiteral("s_AddItemRecordsetByAD"), QString(), rterr::keyInUse(record.ArticleNo));
    }
}

void s_ReadItemDataFromWatchDB(tArticle& record)
{
    const QString articleNo = record.ArticleNo;
    // Everything but the article number is reset, so an article not in the store comes back with
    // defaults and Watched false.
    record = tArticle{};
    record.ArticleNo = articleNo;

    const clsWatch& watch = *g_Watch;
    if (!watch.IsArticleWatched(articleNo))
        return;
    const auto value = [&](const QString& name) { return watch.ColValueByArticleNo(articleNo, name); };
    const auto flag = [&](const QString& name) { return f_ParseBoolean(value(name), false); };

    record.ArticleName = value(F::articleName);
    record.SubTitle = value(F::subtitle);
    record.CurrencyID = intValue(value(F::currency));
    record.BuyItNowPrice = f_WatchRealValue(value(F::binPrice));
    record.Price = f_WatchRealValue(value(F::price));
    record.ShippingCost = f_WatchRealValue(value(F::shipping));
    record.BidCount = intValue(value(F::bidCount));
    record.StartTime = f_GetISODateTime(value(F::start));
    record.EndTime = f_GetISODateTime(value(F::ends));
    record.PictureKind = intValue(value(F::picture));
    record.AuctionType = intValue(value(F::auctionType));
    record.CountryID = intValue(value(F::country));
    record.ConditionCode = intValue(value(F::condition));
    record.PayPal = flag(F::paypal);
    record.PostalCode = value(F::plz);
    record.FeedbackScore = intValue(value(F::feedbackScore));
    record.PosFeedbackPercent = f_WatchRealValue(value(F::feedbackPercent));
    record.Category1ID = intValue(value(F::category1));
    record.FeeIndex = intValue(value(F::feeIndex));
    record.SiteID = intValue(value(F::site));
    record.BestOffer = flag(F::bestOffer);
    record.ThumbURL = value(F::thumb);
    record.Memo = value(F::memo);
    record.Remind = flag(F::remind);
    record.BuyItNowEnabled = flag(F::binEnabled);
    record.ExchangeRate = f_WatchRealValue(value(F::exchangeRate));
    record.Seller = value(F::seller);
    record.PromoItem = flag(F::promoItem);
    const QString hex = value(F::thumbHex);
    // An empty or missing thumbhex leaves HasThumbData false, matching the writer, which omits the
    // field for an article without bytes.
    if (!hex.isEmpty()) {
        record.ThumbData = f_HexToBytes(hex);
        record.HasThumbData = true;
    }
    // Set only here: the store holds no watched flag, since being in it is what marks an article
    // as watched.
    record.Watched = true;
}

QString f_WatchSaveFailedText(const QString& path)
{
    return QStringLiteral("Die Merkliste konnte nicht gespeichert werden (") + path
           + QStringLiteral("). Die bisherige Datei bleibt erhalten; die Änderungen werden beim nächsten "
                            "Speichern erneut geschrieben.");
}

bool s_SaveWatchDB(bool skipIfLarge)
{
    // While watch.dat cannot be read, each change is written into the journal beside it: what
    // the user did between two writes would be unseen there (an article marked and unmarked
    // again that the file holds).
    if (skipIfLarge && g_Watch->ItemCount() > kWatchAutoSaveMax && !g_WatchData.unreadable())
        return true;
    // A watch.dat that could not be read at the start is never replaced: what the user did goes
    // into the journal beside it.
    if (g_WatchData.write(g_Watch->WriteText()))
        return true;
    // The writer replaces the file only when the new one is complete, so the old list is
    // still there; the user must learn that the latest changes are not.
    g_ErrorPool->Add(f_WatchSaveFailedText(g_WatchData.writeTarget()), MSGTYPE_ERROR, QString(), -1);
    // A false result makes s_ToggleWatchFlag show the not-saved box; a save skipped for a large
    // list returns true and so shows nothing.
    return false;
}

WatchToggleGrid f_WatchToggleRowsOf(ResultModel& model)
{
    // The callbacks keep a pointer to the model, so it must outlive the returned struct;
    // selectedRows, begin and end are not set here, and without selectedRows s_ToggleWatchFlag
    // does nothing.
    ResultModel* m = &model;
    WatchToggleGrid side;
    side.isRowWatched = [m](qint32 row) { return m->row(row).a.Watched; };
    side.rowArticleNo = [m](qint32 row) { return m->row(row).a.ArticleNo; };
    side.readRow = [m](qint32 row) {
        tArticle a;
        m->s_ReadItemDataFromGrid(a, row);
        return a;
    };
    side.setRowRemind = [m](qint32 row, bool on) { m->setRemind(row, on); };
    side.setRowWatched = [m](qint32 row, bool on) { m->setWatched(row, on); };
    return side;
}

void s_ToggleWatchFlag(const WatchToggleGrid& grid)
{
    // No selection, or no selection callback, ends here before the busy state starts, so nothing
    // is saved.
    const QList<qint32> rows = grid.selectedRows ? grid.selectedRows() : QList<qint32>();
    if (rows.isEmpty())
        return;
    if (grid.begin)
        grid.begin(QStringLiteral("Markiere selektierte Artikel ..."));
    for (const qint32 row : rows) {
        if (grid.isRowWatched(row)) {
            // In both branches the grid's reminder is set before the store changes, and the
            // watched mark after.
            grid.setRowRemind(row, false);
            g_Watch->DelItem(grid.rowArticleNo(row));
            grid.setRowWatched(row, false);
        } else {
            // The reminder is switched on in the grid before the row is read; the explicit Remind
            // below turns the record's reminder on whatever the read returns.
            grid.setRowRemind(row, true);
            tArticle article = grid.readRow(row);
            // A newly watched article always starts with its reminder on.
            article.Remind = true;
            s_AddItemRecordsetByAD(article);
            grid.setRowWatched(row, true);
        }
    }
    // One save for the whole selection; skipIfLarge lets a list above kWatchAutoSaveMax go unsaved
    // here, unless its file was unreadable.
    const bool saved = s_SaveWatchDB(true);
    if (grid.end)
        grid.end(saved ? QStringLiteral("Vorgang abgeschlossen.") : QStringLiteral("Die Merkliste wurde nicht gespeichert."));
    // After the busy state, so that the list behind the box shows what was marked.
    if (!saved)
        s_ShowFilesNotSaved({g_WatchData.writeTarget()});
}

std::vector<tArticle> f_WatchedArticles(bool* anyPromo)
{
    std::vector<tArticle> articles;
    bool promo = false;
    // Each record is looked up by position 1..count for its article number, then read in full by
    // that number.
    const qint32 count = g_Watch->ItemCount();
    // qMax keeps a negative count from turning into a huge reserve size.
    articles.reserve(std::size_t(qMax(count, 0)));
    for (qint32 i = 1; i <= count; ++i) {
        tArticle article;
        article.ArticleNo = g_Watch->ColValue(i, F::articleNo);
        s_ReadItemDataFromWatchDB(article);
        // anyPromo tells the caller whether any watched article came from the discount search; the
        // pointer may be null.
        promo = promo || article.PromoItem;
        articles.push_back(std::move(article));
    }
    if (anyPromo)
        *anyPromo = promo;
    return articles;
}

void s_ListWatchedItems(const WatchListShow& showInGrid)
{
    // An empty list shows a hint on how to watch articles, and showInGrid is not called.
    if (g_Watch->ItemCount() == 0) {
        MsgBox(QStringLiteral("Es befinden sich keine Artikel in der Merkliste.") + kCrLf + kCrLf
                   + QStringLiteral("Um Artikel zu merken, wähle einen oder mehrere Artikel in der Liste aus und "
                                    "klicke anschließend den Button 'Merken' (den mit dem roten Pin)."),
               vbInformation);
        return;
    }
    bool anyPromo = false;
    const std::vector<tArticle> articles = f_WatchedArticles(&anyPromo);
    // showInGrid may be empty; the articles are then read and dropped.
    if (showInGrid)
        showInGrid(articles, anyPromo);
}
