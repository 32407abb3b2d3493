#include "model/gridselection.h"

#include "model/ResultModel.h"

#include <QItemSelectionModel>
#include <algorithm>

void s_SelectAllGridRows(QItemSelectionModel& selection)
{
    const QAbstractItemModel* model = selection.model();
    const int rows = model->rowCount();
    if (rows == 0)
        return;
    if (!selection.currentIndex().isValid())
        selection.setCurrentIndex(model->index(0, 0), QItemSelectionModel::NoUpdate);
    const QItemSelection all(model->index(0, 0), model->index(rows - 1, model->columnCount() - 1));
    selection.select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

int f_GetFirstSelectedRow(const QItemSelectionModel& selection)
{
    int first = 0;
    for (const QItemSelectionRange& range : selection.selection())
        if (first == 0 || range.top() + 1 < first)
            first = range.top() + 1;
    return first;
}

int f_GetSelectedRowCount(const QItemSelectionModel& selection)
{
    // Ranges may overlap when rows were selected cell by cell; count each row once.
    const QItemSelection& sel = selection.selection();
    if (sel.size() == 1)
        return sel.first().height();
    return int(selection.selectedRows().size());
}

int f_GetWatchedSelectedItemCount(const QItemSelectionModel& selection, const ResultModel& model)
{
    int count = 0;
    for (const QModelIndex& idx : selection.selectedRows())
        if (model.row(idx.row() + 1).a.Watched)
            ++count;
    return count;
}

int f_GetCurRowAfterDelete(const QItemSelectionModel& selection)
{
    const QModelIndex current = selection.currentIndex();
    if (!current.isValid())
        return 1;
    const QAbstractItemModel* model = selection.model();
    const int rows = model->rowCount();
    int row = current.row() + 1;
    int last = row - 1;
    while (row <= rows && selection.isRowSelected(row - 1, QModelIndex())) {
        last = row;
        ++row;
    }
    return last;
}

int f_FindEqualRowInGrid(const QAbstractItemModel& grid, const QString& text, int column)
{
    const int rows = grid.rowCount();
    if (column < 1 || column > grid.columnCount())
        return 0;
    for (int row = 0; row < rows; ++row) {
        const QString shown = grid.index(row, column - 1).data(Qt::DisplayRole).toString();
        if (shown.compare(text, Qt::CaseInsensitive) == 0)
            return row + 1;
    }
    return 0;
}
