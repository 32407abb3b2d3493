#pragma once
// The online refresh of selected articles: one GetItem call per article, answers taken as they
// finish and written over their grid rows; the selection limits; the answer mapping into the
// article record. The grid's side is reached through RefreshGrid, so this runs without a window.
#include "common/xml.h"
#include "model/tArticle.h"

#include <QString>
#include <QStringList>
#include <functional>

// --- the selection limits ---------------------------------------------------------------
inline constexpr qint32 kRefreshMaxSelected = 100;
inline constexpr qint32 kRefreshMaxWatched = 300;
enum class RefreshSelection { Nothing, Run, TooManySelected, TooManyWatched };
// selected rows, and (asked only above kRefreshMaxSelected) how many of them are watched.
RefreshSelection f_CheckRefreshSelection(qint32 selected, const std::function<qint32()>& watchedSelected);
// The information boxes of the two refusals.
QString f_RefreshTooManySelectedText();
QString f_RefreshTooManyWatchedText();

// --- request and answer -----------------------------------------------------------------
// The GetItem body inside the engine's envelope.
QString f_GetItemRequestBody(const QString& articleNo);
// Copies a GetItem answer into the record (whose ArticleNo must be the answer's). error is ""
// on success, otherwise the first fault found; fields set before it stay in the record.
// A watched article is stored again in the watch list on success.
void s_PutSingleArticleAPI(const XmlDocument& doc, tArticle& article, QString& error);
// The condition from the item's attribute sets (attribute 10244).
void s_ParseConditionData(const XmlNodeList& attributeSets, tArticle& article);
// The picture kind and address from the item.
void s_ParsePictureData(tArticle& article, const XmlNode& item);

// --- the run ----------------------------------------------------------------------------
struct RefreshGrid {
    // The row (from 1) holding the article; 0 when it has gone.
    std::function<qint32(const QString& articleNo)> rowByKey;
    std::function<tArticle(qint32 row)> readRow;
    std::function<void(qint32 row, const tArticle& article)> writeRow;
    // Marks the row of the article just refreshed (its first cell's selection inverted and
    // brought into view) after giving the article marked before its own state back; "" only
    // gives that state back. The mark follows the article, wherever its row has moved.
    std::function<void(const QString& articleNo)> markArticle;
    // The "listed" panel: "done/total".
    std::function<void(const QString& text)> showProgress;
    // Optional: brought up to date once per run (the language module), and the event log
    // window at the end when it holds entries.
    std::function<void()> beforeRun;
    std::function<void()> showErrorLog;
};
// Queues GetItem calls (while the transfer queue holds at most 100 records and no answer
// waits to be taken), takes the answers as they finish and writes each over its row; a call
// sent again for a passing fault stays pending while the others' answers are taken. Ends when all are done, on a stop, when
// the event log is full of serious entries, or at once when the program closes.
void s_OnlineRefreshAsyncLoopAPI(const QStringList& articleNos, const RefreshGrid& grid);
