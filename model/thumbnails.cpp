/*
 * Connects the result grid's thumbnail cells to picture transfers and to the watch list. A row
 * moves from kThumbNone to kThumbRequested only when f_RequestVisibleThumbnails gets a transfer
 * key back. An arrival or a final failure moves it on to kThumbLoaded, a reset moves it back to
 * kThumbNone, and only kThumbNone rows are asked for again. Changes to a row's article go through
 * changeRow, and each such change is also passed to the watch list through modifyWatch.
 */
#include "model/thumbnails.h"

#include "common/clsWatch.h"
#include "common/numbers.h"
#include "common/window.h"
#include "common/xml.h"
#include "core/globalobjects.h"
#include "core/settings.h"
#include "model/findingparser.h"
#include "model/frmThumbnail.h"
#include "transfer/requests.h"
#include "transfer/transferkinds.h"

namespace {

const QString kWatchThumbHex = QStringLiteral("thumbhex");

QString columnKey(int column)
{
    // The grid column's key serves as the watch-list field name for that column's value.
    return QString::fromLatin1(f_ResultColumn(column).key);
}

// Rewrites one row through the row writer, keeping its thumbnail bytes and state.
void changeRow(ResultModel& model, int row, const std::function<void(tArticle&)>& change)
{
    tArticle a;
    model.s_ReadItemDataFromGrid(a, row);
    // The state is saved before the row is rewritten and put back after, so rewriting the article
    // leaves the thumb cell's state as it was.
    const quint8 state = model.row(row).thumbState;
    change(a);
    model.s_DisplayArticleDataInGrid(row, a);
    model.setThumbState(row, state);
}

void modifyWatch(const QString& articleNo, const QString& field, const QString& value)
{
    // The store changes existing records only: an article that is not watched stays out.
    g_Watch->ModifyItem(articleNo, field, value);
}

} // namespace

QString f_RequestRowPicture(const QString& url, const QString& articleNo)
{
    return f_INETrequest(url, TM_PICTURE, articleNo, QString(), 0, QString());
}

QString f_RequestLargePicture(const QString& url, const QString& articleNo)
{
    return f_INETrequest(url, TM_PICTURE, articleNo, kThumbViewCommand, 0, QString());
}

int f_RequestVisibleThumbnails(ResultModel& model, const ThumbnailView& view, const PictureRequest& request)
{
    const int rows = model.rowCountAll();
    if (rows < 1 || !view.thumbColumnVisible || view.firstRow < 1 || !request)
        return 0;
    // Clamped to the grid: a view of rows 10 to 40 over 25 rows checks 10 to 25.
    const int last = std::min(view.lastRow, rows);
    int queued = 0;
    for (int row = view.firstRow; row <= last; ++row) {
        if (view.rowExcluded && view.rowExcluded(row))
            continue;
        const ResultRow& r = model.row(row);
        if (r.thumbState != kThumbNone || r.a.ThumbURL.isEmpty())
            continue;
        if (request(r.a.ThumbURL, r.a.ArticleNo).isEmpty())
            continue;
        model.setThumbState(row, kThumbRequested);
        ++queued;
    }
    return queued;
}

void s_ResetLoadingThumbs(ResultModel& model)
{
    // The caller's redraw setting is restored afterwards, so a caller that had drawing off keeps
    // it off.
    const bool redraw = model.redraw();
    model.setRedraw(false);
    for (int row = 1; row <= model.rowCountAll(); ++row)
        if (model.row(row).thumbState == kThumbRequested)
            model.setThumbState(row, kThumbNone);
    model.setRedraw(redraw);
}

bool s_StoreArrivedThumbnail(ResultModel& model, const QString& articleNo, const QByteArray& bytes)
{
    const int row = model.f_GetRowByKey(articleNo);
    if (row < 1)
        return false;
    frmThumbnail& maker = thumbnailMaker();
    if (maker.CreateThumbnail(bytes, -1, g_GridRowHeight)) {
        const QByteArray stored = f_PictureToBytes(maker.picThumb, kThumbPictureName);
        if (!stored.isEmpty()) {
            model.setThumbnail(row, stored);
            modifyWatch(articleNo, kWatchThumbHex, f_BytesToHex(stored));
            return true;
        }
    }
    // Any failure marks the row loaded, which keeps f_RequestVisibleThumbnails from asking for the
    // same picture again.
    model.setThumbState(row, kThumbLoaded);
    if (maker.lastFailure() == frmThumbnail::Failure::EmptyPicture) {
        changeRow(model, row, [](tArticle& a) { a.PictureKind = 0; });
        modifyWatch(articleNo, columnKey(g_ColPicture), QStringLiteral("0"));
    }
    return false;
}

void s_MarkThumbnailFailed(ResultModel& model, const QString& articleNo)
{
    const int row = model.f_GetRowByKey(articleNo);
    // Only a row not yet loaded is changed; either way it ends as kThumbLoaded and is not
    // requested again.
    if (row >= 1 && model.row(row).thumbState != kThumbLoaded)
        model.setThumbState(row, kThumbLoaded);
}

QImage f_RowThumbnail(const ResultRow& row)
{
    if (row.a.ThumbData.isEmpty())
        return QImage();
    return f_BytesToPicture(row.a.ThumbData, kThumbPictureName);
}

void s_ReceivedGetShoppingItemPic(ResultModel& model, const QString& sArticleNo, const QString& sAnswer,
                                  const std::function<void()>& closePreview, const PictureRequest& request)
{
    XmlDocument doc;
    // An answer that is not XML, or one for an article no longer in the grid, is dropped without
    // any change.
    if (!doc.loadXML(sAnswer))
        return;
    const int row = model.f_GetRowByKey(sArticleNo);
    if (row < 1)
        return;
    const auto first = [&doc](const QString& path) {
        const XmlNodeList nodes = doc.getElementsByTagName(path);
        return nodes.length() > 0 ? nodes.item(0).text() : QString();
    };
    // The full picture address wins; the gallery address is the fallback.
    QString url = first(QStringLiteral("GetSingleItemResponse/Item/PictureURL"));
    if (url.isEmpty())
        url = first(QStringLiteral("GetSingleItemResponse/Item/GalleryURL"));

    if (url.isEmpty() || f_IsPlaceholderPicture(url)) {
        changeRow(model, row, [](tArticle& a) { a.PictureKind = 3; });
        model.setThumbState(row, kThumbLoaded);
        modifyWatch(sArticleNo, columnKey(g_ColPicture), QStringLiteral("3"));
        if (closePreview)
            closePreview();
        return;
    }
    // changeRow keeps the thumb state, so only the address is replaced.
    changeRow(model, row, [&url](tArticle& a) { a.ThumbURL = url; });
    // The request's key is not checked: the watch list gets the address even when no transfer was
    // queued.
    if (request)
        request(url, sArticleNo);
    modifyWatch(sArticleNo, columnKey(g_ColThumb), url);
}
