/*
 * Removes a set of model rows with as few view signals as possible. Each row to drop is marked in
 * a flag per row. A contiguous block leaves in one removal. A scattered set is first reordered so
 * the kept rows lead and the dropped rows trail, with persistent indexes moved along, and is then
 * cut from the end in one removal.
 */
#include "model/OnePassRemovalModel.h"

#include <algorithm>

int OnePassRemovalModel::removeRowsInOnePass(const QList<int>& rows, const RowStorage& storage)
{
    const int count = rowCount();
    std::vector<char> dropped(size_t(std::max(count, 0)), 0);
    int first = count;
    int last = -1;
    int drops = 0;
    for (const int r : rows) {
        if (r < 0 || r >= count || dropped[size_t(r)])
            continue;
        dropped[size_t(r)] = 1;
        first = std::min(first, r);
        last = std::max(last, r);
        ++drops;
    }
    if (drops == 0)
        return 0;
    // A block is when the span equals the count: rows {5,3,4} give 5 - 3 + 1 = 3, equal to 3
    // drops, while {1,4} give 4 against 2 drops.
    if (last - first + 1 == drops) {
        beginRemoveRows(QModelIndex(), first, last);
        storage.erase(first, last);
        endRemoveRows();
        return drops;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> order;
    order.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        if (!dropped[size_t(i)])
            order.push_back(i);
    const int kept = int(order.size());
    for (int i = 0; i < count; ++i)
        if (dropped[size_t(i)])
            order.push_back(i);
    storage.reorder(order, kept);
    followPersistentRows(order);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    beginRemoveRows(QModelIndex(), kept, count - 1);
    storage.erase(kept, count - 1);
    endRemoveRows();
    return drops;
}

void OnePassRemovalModel::followPersistentRows(const std::vector<int>& order)
{
    const QModelIndexList from = persistentIndexList();
    if (from.isEmpty())
        return;
    // Inverts order: order {0,3,1,2} puts old row 3 at row 1, so newRowOf[3] = 1.
    std::vector<int> newRowOf(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        newRowOf[size_t(order[i])] = int(i);
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& idx : from)
        to << index(newRowOf[size_t(idx.row())], idx.column());
    changePersistentIndexList(from, to);
}
