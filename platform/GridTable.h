#pragma once
// The grid control of our small windows: a read-only QTableView over a GridModel with
// whole-row selection, fixed row height and the column widths the model's columns give.
#include "platform/GridModel.h"

#include <QTableView>

class GridTable : public QTableView {
    Q_OBJECT
public:
    explicit GridTable(QWidget* parent = nullptr);

    GridModel* grid() const { return m_model; }
    void addColumn(const QString& key, const QString& header, int width);
    void setRowHeight(int pixels);
    // Widens a column (never narrows it) so that its header and the sample text show whole.
    // Design widths are measured in the original's small font; ours may be wider.
    void ensureColumnFits(int col, const QString& sample = QString(), bool withIcon = false);
    // The same for every visible column and all of its cells.
    void fitColumnsToContents();
    // The width all visible columns take, with the frame and a vertical scroll bar.
    int columnsWidth() const;
    // The current row (from 0); -1 when none.
    int currentRow() const;
    void setCurrentRow(int row);

signals:
    // A double click on a row (from 0).
    void rowDoubleClicked(int row);

private:
    GridModel* m_model = nullptr;
};
