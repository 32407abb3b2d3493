#pragma once
// Rows of a grid's selection, as the article actions and the list dialogs use them. Rows count
// from 1 (0 = none), columns too.
#include <QList>
#include <QString>

class QAbstractItemModel;
class QItemSelectionModel;
class ResultModel;

// The selected rows (from 1) in row order, each once.
QList<qint32> f_SelectedRowsInOrder(const QItemSelectionModel& selection);
// Selects every row; with rows and no current row, row 1 becomes current first.
void s_SelectAllGridRows(QItemSelectionModel& selection);
// The first selected row (the lowest); 0 when nothing is selected.
int f_GetFirstSelectedRow(const QItemSelectionModel& selection);
// How many rows are selected.
int f_GetSelectedRowCount(const QItemSelectionModel& selection);
// The selected rows whose article is on the watch list.
int f_GetWatchedSelectedItemCount(const QItemSelectionModel& selection, const ResultModel& model);
// From the current row down over the selected rows: the last one so walked; the current row
// minus 1 when it is not selected; 1 without a current row.
int f_GetCurRowAfterDelete(const QItemSelectionModel& selection);
// The first row whose shown text in column equals text ignoring case; 0 for none.
int f_FindEqualRowInGrid(const QAbstractItemModel& grid, const QString& text, int column);
