/*
 * Refreshes selected grid articles online. f_CheckRefreshSelection decides whether a run may
 * start. The run loop then queues one GetItem request per article number, takes whichever answer
 * finishes next, maps it into the article read from that article's grid row, and writes the record
 * back. putArticle does the mapping and returns the first fault as text; s_ParsePictureData and
 * s_ParseConditionData fill in the picture and the fallback condition. s_PutSingleArticleAPI wraps
 * the mapping and stores watched articles again. The grid, the progress text, the row mark and the
 * error log are reached only through the RefreshGrid callbacks.
 */
#include "model/itemrefresh.h"

#include "common/numbers.h"
#include "common/clsWatch.h"
#include "common/datetime.h"
#include "common/errorhook.h"
#include "common/text.h"
#include "common/xmlgetters.h"
#include "core/clsCurrencyPool.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/recipetext.h"
#include "model/BusyState.h"
#include "model/findingparser.h"
#include "model/watchlist.h"
#include "transfer/answerchecks.h"
#include "transfer/clsDLbuffer.h"
#include "transfer/requests.h"
#include "transfer/transferkinds.h"

#include <QCoreApplication>
#include <exception>

namespace {

// Queuing pauses while the transfer queue holds more records than this.
constexpr qint32 kRefreshQueueLimit = 100;

// Puts an empty line between the parts, using CR LF line breaks.
QString paragraphs(const QStringList& parts)
{
    return parts.join(QStringLiteral("\r\n\r\n"));
}

// Gives the text of the first node matching path below node; callers treat an empty result as
// absent.
QString textOf(const XmlNode& node, const QString& path)
{
    return f_GetXMLNodeTextByIndex(node, path, 0);
}

// Writes *out only when f_IsAnswerLong accepts the text, so on empty or non-numeric text the
// caller keeps its previous value.
bool wholeNumber(const QString& text, qint32* out)
{
    if (!f_IsAnswerLong(text))
        return false;
    *out = f_AnswerLong(text);
    return true;
}

// Reports a caught standard exception under the procedure's name, with error number 0 and the
// message decoded from the local 8-bit encoding.
void reportRuntime(const char* proc, const std::exception& ex)
{
    s_HandleRuntimeError(QString::fromLatin1(proc), QString(), RuntimeError{0, QString::fromLocal8Bit(ex.what())});
}

} // namespace

// Up to kRefreshMaxSelected rows run without asking; above that, the watched count decides, and it
// is only computed there. With 150 selected: 80 watched gives TooManySelected, 250 watched gives
// Run, and 350 watched gives TooManyWatched. A missing callback counts as 0 watched, so a large
// selection then ends as TooManySelected.
RefreshSelection f_CheckRefreshSelection(qint32 selected, const std::function<qint32()>& watchedSelected)
{
    if (selected <= 0)
        return RefreshSelection::Nothing;
    if (selected <= kRefreshMaxSelected)
        return RefreshSelection::Run;
    const qint32 watched = watchedSelected ? watchedSelected() : 0;
    if (watched <= kRefreshMaxSelected)
        return RefreshSelection::TooManySelected;
    if (watched <= kRefreshMaxWatched)
        return RefreshSelection::Run;
    return RefreshSelection::TooManyWatched;
}

// The number in the text is taken from kRefreshMaxSelected, so the message follows the limit.
QString f_RefreshTooManySelectedText()
{
    return paragraphs({
        QStringLiteral("Es wurden mehr als ") + QString::number(kRefreshMaxSelected)
            + QStringLiteral(" Artikel zur Aktualisierung ausgewählt."),
        QStringLiteral("Die Aktualisierung wurde für Artikel aus der Merkliste eingeführt, da die gespeicherten "
                       "Artikeldaten nach einiger Zeit veraltet sein können."),
        QStringLiteral("Die Treffer einer eBay Suche hingegen sind in der Regel aktuell und müssen nicht zwingend "
                       "aktualisiert werden. Kleinere Mengen können im Bedarfsfall aktualisiert oder durch "
                       "Doppelklick direkt bei eBay geöffnet werden."),
    });
}

// The number in the text is taken from kRefreshMaxWatched in the same way.
QString f_RefreshTooManyWatchedText()
{
    return paragraphs({
        QStringLiteral("Es können maximal ") + QString::number(kRefreshMaxWatched)
            + QStringLiteral(" gemerkte Artikel für die Aktualisierung ausgewählt werden."),
        QStringLiteral("Die Aktualisierung wurde für Artikel aus der Merkliste eingeführt, um veraltete Daten "
                       "(z.B. Preis, Gebote) auf den neusten Stand bringen zu können."),
        QStringLiteral("Das ist sinnvoll, um bei einzelnen Angeboten die Kaufentscheidung zu erleichtern. Dabei "
                       "sollten nur die Artikel aktualisiert werden, die derzeit im Fokus des Benutzers stehen. "
                       "Eine Massen-Aktualisierung ist mit Kobrinta nicht vorgesehen."),
        QStringLiteral("Bitte beachte, daß die Nutzung der eBay API einem täglichen Limit unterliegt und eine "
                       "unnötige Belastung der eBay Server vermieden werden sollte."),
        QStringLiteral("Danke für Dein Verständnis!"),
    });
}

// The article number is XML-escaped before it goes between the ItemID tags. The fixed flags ask
// for item specifics and the ItemReturnAttributes detail level, and switch off cross promotion,
// express requirements and the watch count.
QString f_GetItemRequestBody(const QString& articleNo)
{
    return QStringLiteral("<ItemID>") + f_XMLEscape(articleNo) + QStringLiteral("</ItemID>")
           + QStringLiteral("<IncludeCrossPromotion>false</IncludeCrossPromotion>"
                            "<IncludeExpressRequirements>false</IncludeExpressRequirements>"
                            "<IncludeItemSpecifics>true</IncludeItemSpecifics>"
                            "<IncludeWatchCount>false</IncludeWatchCount>"
                            "<DetailLevel>ItemReturnAttributes</DetailLevel>");
}

// Searches the attribute sets for the first Attribute with attributeID 10244 whose Value/ValueID
// is a whole number, and only that attribute decides. The listed ids set code 1, 2 or 0; any other
// id leaves ConditionCode as it was. Either way the function returns there, so later matching
// attributes are never read. Attributes whose value id is not numeric are skipped and the search
// goes on.
void s_ParseConditionData(const XmlNodeList& attributeSets, tArticle& article)
{
    for (qint32 s = 0; s < attributeSets.length(); ++s) {
        const XmlNodeList attributes = attributeSets.item(s).selectNodes(QStringLiteral("Attribute"));
        for (qint32 a = 0; a < attributes.length(); ++a) {
            const XmlNode attribute = attributes.item(a);
            if (f_GetXMLAttributeValue(attribute, QStringLiteral("attributeID")) != QLatin1String("10244"))
                continue;
            qint32 valueId = 0;
            if (!wholeNumber(textOf(attribute, QStringLiteral("Value/ValueID")), &valueId))
                continue;
            switch (valueId) {
            case 1906: case 10425: case 20673: case 22656: case 22657: case 22658: case 24269: case 43663:
            case -13: article.ConditionCode = 1; break;
            case 10426: case 26588: case -6: article.ConditionCode = 2; break;
            case -10: article.ConditionCode = 0; break;
            default: break;
            }
            return;
        }
    }
}

// Takes the first source found, in a fixed order: the gallery URL (kind 2), else the picture URL
// (kind 1, or kind 3 with an empty address when f_IsPlaceholderPicture accepts it), else the stock
// photo (kind 1). When none is present, PictureKind stays 0 and ThumbURL keeps its old value.
void s_ParsePictureData(tArticle& article, const XmlNode& item)
{
    article.PictureKind = 0;
    const QString galleryType = textOf(item, QStringLiteral("PictureDetails/GalleryType"));
    const QString galleryUrl = textOf(item, QStringLiteral("PictureDetails/GalleryURL"));
    // A gallery URL without a gallery type falls through to the picture URL.
    if (!galleryType.isEmpty() && !galleryUrl.isEmpty()) {
        article.ThumbURL = galleryUrl;
        article.PictureKind = 2;
        return;
    }
    const QString pictureUrl = textOf(item, QStringLiteral("PictureDetails/PictureURL"));
    if (!pictureUrl.isEmpty()) {
        if (f_IsPlaceholderPicture(pictureUrl)) {
            article.ThumbURL.clear();
            article.PictureKind = 3;
        } else {
            article.ThumbURL = pictureUrl;
            article.PictureKind = 1;
        }
        return;
    }
    const QString stock = textOf(item, QStringLiteral("ProductListingDetails/StockPhotoURL"));
    if (!stock.isEmpty()) {
        article.ThumbURL = stock;
        article.PictureKind = 1;
    }
}

namespace {

// Maps the listed condition ids to the record's condition codes. Any id not listed gives 3, which
// putArticle then sends on to the attribute-set search.
qint32 conditionFromId(qint32 id)
{
    switch (id) {
    case 1000: return 1;
    case 1500: return 4;
    case 1750: return 5;
    case 2000: return 6;
    case 2500: return 7;
    case 2750: return 12;
    case 3000: return 2;
    case 4000: return 8;
    case 5000: return 9;
    case 6000: return 10;
    case 7000: return 11;
    default: return 3;
    }
}

// Fills the record from the first Item element and returns the first fault as text, or an empty
// text on success. Checks come in reading order, so on a fault the fields already written stay
// changed. For example, an unknown currency returns after BuyItNowPrice and CurrencyID are set but
// before EndTime is touched. The item number must equal a.ArticleNo, so an answer is never written
// over another row's article.
QString putArticle(const XmlDocument& doc, tArticle& a)
{
    const XmlNodeList items = doc.getElementsByTagName(QStringLiteral("Item"));
    if (items.length() == 0)
        return QStringLiteral("Item nicht vorhanden");
    const XmlNode item = items.item(0);
    const QString itemId = textOf(item, QStringLiteral("ItemID"));
    if (itemId.isEmpty())
        return QStringLiteral("ItemID nicht vorhanden");
    if (itemId != a.ArticleNo)
        return QStringLiteral("Artikelnummer nicht wie erwartet");

    // This is first read as the listed Buy-It-Now price; the auction-type rule below may replace
    // it with the current price.
    a.BuyItNowPrice = f_AnswerNumber(textOf(item, QStringLiteral("BuyItNowPrice")));

    // An unknown ISO code yields id 0, which is refused.
    a.CurrencyID = g_CurrencyPool->GetCurrencyIDByISOCode(textOf(item, QStringLiteral("Currency")));
    if (a.CurrencyID == 0)
        return QStringLiteral("Ungültige Währung");

    const XmlNode listing = item.selectSingleNode(QStringLiteral("ListingDetails"));
    if (listing.isNull())
        return QStringLiteral("ListingDetails fehlt");
    const std::optional<DateValue> end = f_GetAPIDateTime(textOf(listing, QStringLiteral("EndTime")));
    if (!end)
        return QStringLiteral("Ungültiges Ende");
    a.EndTime = end;

    const XmlNode selling = item.selectSingleNode(QStringLiteral("SellingStatus"));
    if (selling.isNull())
        return QStringLiteral("SellingStatus fehlt");
    // BidCount keeps the row's value when the element is missing or not a whole number, and the
    // price rule below then works with that old count.
    const QString bidCount = textOf(selling, QStringLiteral("BidCount"));
    if (!bidCount.isEmpty()) {
        qint32 bids = 0;
        if (wholeNumber(bidCount, &bids))
            a.BidCount = bids;
    }
    const double current = f_AnswerNumber(textOf(selling, QStringLiteral("CurrentPrice")));

    // Reset to 0 for every answer. It is set only for a currency other than GLOB_CURRENCY_GERMANY
    // whose answer carries a converted price, which is passed before the current price.
    a.ExchangeRate = 0;
    const QString converted = textOf(selling, QStringLiteral("ConvertedCurrentPrice"));
    if (a.CurrencyID != g_CurrencyPool->GLOB_CURRENCY_GERMANY() && !converted.isEmpty())
        a.ExchangeRate = f_ExchangeRate(f_AnswerNumber(converted), current);

    bool hasReserve = false;
    bool reserveMet = false;
    // The reserve is read only for auction types 1 and 4; for every other type both flags stay
    // false.
    if (a.AuctionType == 1 || a.AuctionType == 4) {
        hasReserve = f_IsTrueText(textOf(item, QStringLiteral("ListingDetails/HasReservePrice")));
        if (hasReserve)
            reserveMet = f_IsTrueText(textOf(selling, QStringLiteral("ReserveMet")));
    }

    // For types 3, 2 and 6 the current price replaces BuyItNowPrice. For the other types it
    // becomes Price only once bids exist, so an auction without bids keeps its stored Price.
    if (a.AuctionType == 3 || a.AuctionType == 2 || a.AuctionType == 6)
        a.BuyItNowPrice = current;
    else if (a.BidCount > 0)
        a.Price = current;

    bool binEnabled = false;
    // Buy-It-Now needs a positive price. Type 1 allows it while there is no bid or a reserve is
    // still unmet; types 4, 3, 2 and 6 always allow it; other types never do. Example: type 1 with
    // 2 bids, a reserve and ReserveMet false gives true, while ReserveMet true gives false.
    if (a.BuyItNowPrice > 0) {
        if (a.AuctionType == 1)
            binEnabled = a.BidCount == 0 || (hasReserve && !reserveMet);
        else if (a.AuctionType == 4 || a.AuctionType == 3 || a.AuctionType == 2 || a.AuctionType == 6)
            binEnabled = true;
    }
    a.BuyItNowEnabled = binEnabled;

    const QString title = textOf(item, QStringLiteral("Title"));
    if (title.isEmpty())
        return QStringLiteral("Ungültiger Artikelname");
    // Entities in the title and the subtitle are turned back into text; an empty subtitle is
    // accepted.
    a.ArticleName = f_ReplaceEntitiesByText(title);
    a.SubTitle = f_ReplaceEntitiesByText(textOf(item, QStringLiteral("SubTitle")));

    const XmlNodeList payments = item.selectNodes(QStringLiteral("PaymentMethods"));
    for (qint32 i = 0; i < payments.length(); ++i)
        if (payments.item(i).text() == QLatin1String("PayPal")) {
            a.PayPal = true;
            break;
        }

    const QString category = textOf(item, QStringLiteral("PrimaryCategory/CategoryID"));
    if (!category.isEmpty()) {
        qint32 id = 0;
        if (wholeNumber(category, &id))
            a.Category1ID = id;
    }

    s_ParsePictureData(a, item);

    // ShippingCost is -1 unless the first shipping option says otherwise: -2 when its service name
    // contains pickup in any case, otherwise its cost when one is given.
    a.ShippingCost = -1;
    const XmlNode option = item.selectSingleNode(QStringLiteral("ShippingDetails/ShippingServiceOptions"));
    if (!option.isNull()) {
        if (textOf(option, QStringLiteral("ShippingService")).contains(QLatin1String("pickup"), Qt::CaseInsensitive)) {
            a.ShippingCost = -2;
        } else {
            const QString cost = textOf(option, QStringLiteral("ShippingServiceCost"));
            if (!cost.isEmpty())
                a.ShippingCost = f_AnswerNumber(cost);
        }
    }

    // A negative or non-numeric ConditionID keeps the stored code. Codes 3 and 0 then get the
    // attribute-set search. Example: ConditionID 9999 gives 3, and an attribute 10244 with value
    // id 10426 turns that into 2.
    qint32 conditionId = 0;
    if (wholeNumber(textOf(item, QStringLiteral("ConditionID")), &conditionId) && conditionId >= 0)
        a.ConditionCode = conditionFromId(conditionId);
    if (a.ConditionCode == 3 || a.ConditionCode == 0)
        s_ParseConditionData(item.selectNodes(QStringLiteral("AttributeSetArray/AttributeSet")), a);

    a.BestOffer = f_IsTrueText(textOf(item, QStringLiteral("BestOfferDetails/BestOfferEnabled")));

    // Seller fields change only when a Seller element exists; a number whose text does not parse
    // keeps the row's value.
    const XmlNode seller = item.selectSingleNode(QStringLiteral("Seller"));
    if (!seller.isNull()) {
        qint32 score = 0;
        if (wholeNumber(textOf(seller, QStringLiteral("FeedbackScore")), &score))
            a.FeedbackScore = score;
        // eBay writes the percentage with one decimal ("99.8").
        const QString percent = textOf(seller, QStringLiteral("PositiveFeedbackPercent"));
        if (f_IsAnswerNumber(percent))
            a.PosFeedbackPercent = f_AnswerNumber(percent);
        a.Seller = textOf(seller, QStringLiteral("UserID"));
    }

    // True whenever a PromotionalSaleDetails element exists, whatever it contains.
    a.PromoItem = !item.selectSingleNode(QStringLiteral("SellingStatus/PromotionalSaleDetails")).isNull();
    return QString();
}

} // namespace

// A watched article's record is removed from the watch list and added again from the updated
// article, but only when the mapping succeeded. A failed answer therefore leaves the stored record
// as it was. An exception from the mapping or the watch list is reported and not passed on.
void s_PutSingleArticleAPI(const XmlDocument& doc, tArticle& article, QString& error)
{
    try {
        error = putArticle(doc, article);
        if (error.isEmpty() && article.Watched) {
            g_Watch->DelItem(article.ArticleNo);
            s_AddItemRecordsetByAD(article);
        }
    } catch (const std::exception& ex) {
        reportRuntime("s_PutSingleArticleAPI", ex);
    }
}

void s_OnlineRefreshAsyncLoopAPI(const QStringList& articleNos, const RefreshGrid& grid)
{
    // done counts articles finished in any way (answered, failed, refused, or whose row has gone);
    // queued counts requests sent. The run ends when done reaches total.
    const qint32 total = qint32(articleNos.size());
    qint32 done = 0;
    qint32 queued = 0;
    // Records whether any row was marked, so the mark is cleared once at the end.
    bool marked = false;
    AnswerSet pending;
    const auto progress = [&] {
        if (grid.showProgress)
            grid.showProgress(QString::number(done) + QLatin1Char('/') + QString::number(total));
    };
    // Shows 0/total before the first request.
    progress();
    if (grid.beforeRun)
        grid.beforeRun();

    while (true) {
        // Queuing resumes at the index where the previous pass broke off.
        while (queued < total) {
            const QString& no = articleNos.at(queued);
            const QString key = f_APIrequest(f_GetItemRequestBody(no), QStringLiteral("GetItem"), 77, 1193, no,
                                             QString(), 0);
            ++queued;
            if (key.isEmpty())
                ++done;  // refused (a stop): nothing will come for it
            else
                pending.add(key);
            QCoreApplication::processEvents();
            // Answers that came in meanwhile are taken before more is queued: left waiting,
            // they would fill the finished list, and the scheduler would start nothing more
            // until this loop stops queueing.
            if (g_DLbuffer->CountBuffer() > kRefreshQueueLimit || g_DLbuffer->CountFinishedKeys() > 0)
                break;
        }
        // Ends once nothing is pending and every article is counted. This also ends a run where
        // every request was refused: 3 refusals make done 3 with nothing pending.
        if (pending.isEmpty() && done >= total)
            break;

        // The answers are taken as they finish; an article whose call goes round again stays
        // pending while the others' answers keep coming.
        XmlDocument doc;
        qint16 status = WAIT_NOKEY;
        QString articleNo;
        QString command;
        // Takes whichever pending request finishes first, together with its article number, so the
        // row is found by number and not by the order of requests.
        s_WaitForAnyAPIresponse(pending, doc, status, -1, articleNo, command);
        // No pending key or a cancel ends the loop; any other status that is not OK still counts
        // the article as done below.
        if (status == WAIT_NOKEY || status == WAIT_CANCELLED)
            break;
        if (status == WAIT_OK) {
            // Without a rowByKey callback, the answer is dropped as if its row had gone.
            const qint32 row = grid.rowByKey ? grid.rowByKey(articleNo) : 0;
            // The row may have been deleted while its answer was on the way.
            if (row > 0) {
                // The row is read fresh, so fields the answer does not carry keep their current
                // grid values.
                tArticle article = grid.readRow(row);
                QString error;
                s_PutSingleArticleAPI(doc, article, error);
                // A fault goes to the error pool along with the raw answer for a debug report. The
                // row stays unchanged, and the partly filled copy is discarded.
                if (!error.isEmpty()) {
                    g_ErrorPool->Add(error, MSGTYPE_ERROR, articleNo, -1);
                    g_ErrorPool->RequestDebugReport(doc.xml(), QString(), articleNo, -1);
                } else {
                    // The mark moves to this article before its row is written.
                    if (grid.markArticle)
                        grid.markArticle(articleNo);
                    marked = true;
                    grid.writeRow(row, article);
                }
            }
        }
        // Counted for every status except no key and cancel, whether or not the row was written.
        ++done;
        progress();
        if (done >= total)
            break;
        // Once the error pool reports its maximum, all transfers are stopped and the remaining
        // articles stay unrefreshed.
        if (g_ErrorPool->IsErrMaxReached()) {
            s_STOPAllInetTranfer(true);
            break;
        }
        // Paces the next wait. Closing and user cancel are checked right after it.
        s_WaitRequestDelay();
        // On closing, the function returns without dropping pending calls, clearing the mark or
        // showing the final status.
        if (g_Closing)
            return;
        if (g_UserCancel)
            break;
    }

    // Calls still queued after a stop have no taker any more.
    pending.drop();
    // The empty article number only gives back the state of the last marked row.
    if (marked && grid.markArticle)
        grid.markArticle(QString());
    s_ShowStatusText(QStringLiteral("Aktualisierung abgeschlossen."));
    if (g_ErrorPool->Count() > 0 && grid.showErrorLog)
        grid.showErrorLog();
}
