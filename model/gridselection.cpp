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

QList<qint32> f_SelectedRowsInOrder(const QItemSelectionModel& selection)
{
    QList<qint32> rows;
    const QAbstractItemModel* model = selection.model();
    if (!model)
        return rows;
    const int count = model->rowCount();
    // Ranges may overlap and come in the order they were made; a walk over the rows gives each
    // once and in row order.
    for (const QItemSelectionRange& range : selection.selection())
        for (int r = range.top(); r <= range.bottom() && r < count; ++r)
            rows.append(r + 1);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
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
    // Ranges may overlap when rows were selected cell by cell; count each row once. (Asking
    // the selection row by row costs a walk over all ranges for every row.)
    const QItemSelection& sel = selection.selection();
    if (sel.size() == 1)
        return sel.first().height();
    return int(f_SelectedRowsInOrder(selection).size());
}

int f_GetWatchedSelectedItemCount(const QItemSelectionModel& selection, const ResultModel& model)
{
    int count = 0;
    for (const qint32 row : f_SelectedRowsInOrder(selection))
        if (model.row(row).a.Watched)
            ++count;
    return count;
}

int f_GetCurRowAfterDelete(const QItemSelectionModel& selection)
{
    const QModelIndex current = selection.currentIndex();
    if (!current.isValid())
        return 1;
    // Walked on the sorted rows: asking the selection row by row would walk all its ranges
    // for every row.
    const QList<qint32> rows = f_SelectedRowsInOrder(selection);
    int row = current.row() + 1;
    int last = row - 1;
    for (auto it = std::lower_bound(rows.cbegin(), rows.cend(), row); it != rows.cend() && *it == row; ++it) {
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
