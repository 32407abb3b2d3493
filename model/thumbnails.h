#pragma once
// Thumbnails of the result grid: which rows in view get a picture transfer, the reset of
// pending requests when transfers stop, and what an arriving (or failing) picture does to
// its row and to the watch list. The grid's "thumb" cell holds the state (kThumbNone,
// kThumbRequested, kThumbLoaded, model/ResultRow.h); the row's data slot holds the scaled
// picture serialised under kThumbPictureName, the watch list the same bytes as "thumbhex".
#include "model/ResultModel.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

// The name the thumbnail is serialised under (f_PictureToBytes / f_BytesToPicture).
inline const QString kThumbPictureName = QStringLiteral("Bild");
// The command text of the large-picture transfer.
inline const QString kThumbViewCommand = QStringLiteral("thumbview");

// Queues a picture transfer and returns its key; "" when nothing was queued.
using PictureRequest = std::function<QString(const QString& url, const QString& articleNo)>;
// The row thumbnail's transfer: kind TM_PICTURE, no command text, priority 0.
QString f_RequestRowPicture(const QString& url, const QString& articleNo);
// The large picture's transfer: the same with the command "thumbview".
QString f_RequestLargePicture(const QString& url, const QString& articleNo);

// What the loader needs of the grid's view. Rows count from 1.
struct ThumbnailView {
    int firstRow = 0;  // first and last row of the visible area (0 = none)
    int lastRow = 0;
    bool thumbColumnVisible = false;
    // The grid's per-row exclusion (a hidden row); may be empty.
    std::function<bool(int row)> rowExcluded;
};
// For each row in view, in ascending order, whose "thumb" state is kThumbNone and whose
// address is not empty: queues its picture and marks it kThumbRequested, but only when the
// transfer was queued (a stop in force queues nothing and the row stays ready for the next
// run). Returns the number of transfers queued.
int f_RequestVisibleThumbnails(ResultModel& model, const ThumbnailView& view, const PictureRequest& request);

// Every "thumb" cell still marked requested goes back to kThumbNone, with drawing off.
void s_ResetLoadingThumbs(ResultModel& model);

// The row's part of a picture arrival for an article: thumbnail at most g_GridRowHeight high
// into the row's data slot (state kThumbLoaded) and, for a watched article, into "thumbhex".
// A 1 x 1 answer (no picture) marks the row loaded, its "picture" cell 0, and the watch
// list's "picture" "0". Bytes that are no picture (an error page, a cut transfer) only mark
// the row loaded: the article keeps its picture kind, in the grid and in the watch list.
// Returns whether a thumbnail was made; false also for an article without a grid row.
bool s_StoreArrivedThumbnail(ResultModel& model, const QString& articleNo, const QByteArray& bytes);
// A picture transfer given up after its retries: the row is marked loaded without picture
// for this list; nothing about the article's picture is stored.
void s_MarkThumbnailFailed(ResultModel& model, const QString& articleNo);

// The row's stored thumbnail as a picture; null when the row holds none or bytes that do
// not decode.
QImage f_RowThumbnail(const ResultRow& row);

// Handler of a GetSingleItem answer asked for with "getitempic": a usable picture address
// becomes the row's "thumb" address, is queued as the large picture and is stored in the
// watch list; no address, or eBay's placeholder, marks the article as having its picture
// only in the description (row and watch list) and calls closePreview.
void s_ReceivedGetShoppingItemPic(ResultModel& model, const QString& sArticleNo, const QString& sAnswer,
                                  const std::function<void()>& closePreview,
                                  const PictureRequest& request = f_RequestLargePicture);
