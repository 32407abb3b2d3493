#include "platform/GridTable.h"

#include <QHeaderView>

GridTable::GridTable(QWidget* parent) : QTableView(parent), m_model(new GridModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            emit rowDoubleClicked(i.row());
    });
}

void GridTable::addColumn(const QString& key, const QString& header, int width)
{
    m_model->addColumn(key, header, width);
    const int col = m_model->colCount() - 1;
    if (width < 0)
        setColumnHidden(col, true);
    else
        setColumnWidth(col, width);
}

void GridTable::setRowHeight(int pixels)
{
    verticalHeader()->setMinimumSectionSize(qMin(pixels, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(pixels);
}

int GridTable::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void GridTable::setCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount2())
        return;
    int col = 0;
    while (col < m_model->colCount() - 1 && isColumnHidden(col))
        ++col;
    setCurrentIndex(m_model->index(row, col));
}
