#pragma once
// A table model whose rows can leave many at a time. Scattered rows go in one pass: the kept
// rows move up in their order and the dropped ones gather at the end, which then goes in one
// removal. Row by row, every removal would move the rows below it and make every view and
// selection renumber theirs, which grows with the square of the rows.
#include <QAbstractTableModel>
#include <QList>

#include <functional>
#include <vector>

class OnePassRemovalModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

protected:
    // How the model's own rows follow a removal. Rows count from 0.
    struct RowStorage {
        // Puts stored row order[i] at row i; the rows from kept on are about to go.
        std::function<void(const std::vector<int>& order, int kept)> reorder;
        // Drops the stored rows first..last (inclusive); the rows below them move up.
        std::function<void(int first, int last)> erase;
    };

    // Removes the rows (from 0, in any order; repeats and rows outside are left out) with the
    // model's signals: one removal for a block of rows, else one reordering and one removal.
    // Answers how many rows went.
    int removeRowsInOnePass(const QList<int>& rows, const RowStorage& storage);

    // After the rows were put in a new order (old row order[i] now at row i): the persistent
    // indexes, a view's current row and selection among them, follow their rows.
    void followPersistentRows(const std::vector<int>& order);

    // Puts rows[order[i]] at i.
    template <class Row>
    static void applyOrder(std::vector<Row>& rows, const std::vector<int>& order)
    {
        std::vector<Row> reordered;
        reordered.reserve(rows.size());
        for (const int from : order)
            reordered.push_back(std::move(rows[size_t(from)]));
        rows = std::move(reordered);
    }
};
