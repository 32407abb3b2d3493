#pragma once
// The watch list: watched articles as keyed text records in g_Watch and in "watch.dat", the
// conversion between an article record and its watch-list record, marking and unmarking,
// listing, and the rules for writing the file.
//
// What touches the result grid is left to the grid: marking and listing take the grid's
// side as callbacks (WatchToggleGrid, WatchListShow), so this logic runs without a window.
#include "model/tArticle.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

class ResultModel;

// --- text forms of watch.dat ------------------------------------------------------------
// Real numbers: "." as decimal sign, no zero before the point (".5", "-.25"), exponent form
// for very large or small values ("1E+16"), "0" for zero. Read back by the longest leading
// number, 0 for anything else.
QString f_WatchRealText(double value);
double f_WatchRealValue(const QString& text);
// Flags "-1" and "0"; read back by f_ParseBoolean(text, false).
QString f_WatchFlagText(bool value);
// Dates "yyyymmddhhnnss" in local time; "" for no date. Read back by f_GetISODateTime.
QString f_WatchDateText(const std::optional<DateValue>& value);

// --- records ----------------------------------------------------------------------------
// Stores the article as a new record under its number (the 28 grid fields, "promo_item",
// and "thumbhex" only when it has thumbnail bytes). An article already held is reported to
// the runtime-error handler and the old record stays.
void s_AddItemRecordsetByAD(const tArticle& record);
// Resets every field but ArticleNo; a watched article is then filled from its record and
// marked Watched. What a watched article found again by a search keeps (note, reminder,
// thumbnail) comes from here.
void s_ReadItemDataFromWatchDB(tArticle& record);

// --- the file ---------------------------------------------------------------------------
// The largest watch list that is written after every change; a larger one is written only
// when the program closes.
inline constexpr qint32 kWatchAutoSaveMax = 100;
// Writes "watch.dat" (g_WatchFile). With skipIfLarge nothing is written while the list holds
// more than kWatchAutoSaveMax records (true is returned then), unless watch.dat cannot be read.
// The file is replaced atomically: a failed write keeps the old file, writes an event-log
// entry and gives false; the list in memory stays and is written again at the next save. A
// watch.dat that could not be read is never replaced; what the user did goes into the journal
// beside it (g_WatchData.write, core/DataFile.h).
bool s_SaveWatchDB(bool skipIfLarge);
// The event-log text of a failed write.
QString f_WatchSaveFailedText(const QString& path);

// --- marking and listing (the grid's side as callbacks) ----------------------------------
// What marking needs of the result grid. Rows count from 1.
struct WatchToggleGrid {
    // The selected rows in selection order, without the rows the grid's row test skips.
    std::function<QList<qint32>()> selectedRows;
    // The row's "watch" cell.
    std::function<bool(qint32 row)> isRowWatched;
    std::function<QString(qint32 row)> rowArticleNo;
    // The row read back into an article record (the row reader, with the thumbnail bytes).
    std::function<tArticle(qint32 row)> readRow;
    // The "remind" cell with its icon, and the "watch" cell with its icon.
    std::function<void(qint32 row, bool on)> setRowRemind;
    std::function<void(qint32 row, bool on)> setRowWatched;
    // Before the first row: busy state with the stop button, the status text given, redraw
    // off. After the last: redraw on, the status text given, busy state off, grid focus.
    std::function<void(const QString& statusText)> begin;
    std::function<void(const QString& statusText)> end;
};
// The rows' side of marking over the result grid's model (read, watch and remind cells);
// selectedRows, begin and end are left to the window.
WatchToggleGrid f_WatchToggleRowsOf(ResultModel& model);
// Marks or unmarks each selected row by its own "watch" cell (a newly watched article starts
// with its reminder on), then saves the list with the size rule. Nothing without a selection.
void s_ToggleWatchFlag(const WatchToggleGrid& grid);

// The watched articles in list order, each filled from its record; anyPromo tells whether one
// of them comes from the discount search.
std::vector<tArticle> f_WatchedArticles(bool* anyPromo);
// Shows the watch list in the result grid, replacing its rows: busy state (stop button off),
// category tree built once per run, status "Merkliste anzeigen ...", redraw off, all rows
// removed, one row per article in this order, status "Sortiere Liste ...", sorted by the
// grid's current setting, the "discount" column shown exactly when anyPromo, redraw on,
// status "Vorgang abgeschlossen.", busy state off, grid focus.
using WatchListShow = std::function<void(const std::vector<tArticle>& articles, bool anyPromo)>;
// An empty list shows the hint box and leaves the grid alone; otherwise hands the articles
// to showInGrid.
void s_ListWatchedItems(const WatchListShow& showInGrid);
