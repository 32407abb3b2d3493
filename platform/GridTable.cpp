/*
 * Puts a GridModel, owned by the view, inside a read-only table view that selects whole rows, and
 * turns column widths, row height and double clicks into the grid's own calls. Column widths are
 * only ever widened: by the header text, by a sample text, or by the widest cell text, with extra
 * room for an icon. A double click on a cell is forwarded as rowDoubleClicked with that cell's
 * row.
 */
#include "platform/GridTable.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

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
    // A negative width hides the column and does not set any width.
    if (width < 0)
        setColumnHidden(col, true);
    else
        setColumnWidth(col, width);
}

void GridTable::setRowHeight(int pixels)
{
    // The minimum section size is lowered when it is larger than the requested height, because the
    // header would otherwise raise a smaller default back to its minimum. For example, a minimum
    // of 21 and a request of 18 set both to 18.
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
    // The current index goes to the first visible column. When every column is hidden, the loop
    // stops at the last column.
    while (col < m_model->colCount() - 1 && isColumnHidden(col))
        ++col;
    setCurrentIndex(m_model->index(row, col));
}

void GridTable::ensureColumnFits(int col, const QString& sample, bool withIcon)
{
    if (col < 0 || col >= m_model->colCount() || isColumnHidden(col))
        return;
    const QFontMetrics cellFm(font());
    const QFontMetrics headFm(horizontalHeader()->font());
    // Room for the cell's margins and the grid line, and for the header's sort arrow margin.
    const int cellPad = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 8;
    const int headPad = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader()) + 8;
    int want = headFm.horizontalAdvance(m_model->column(col).header) + headPad;
    if (!sample.isEmpty())
        want = qMax(want, cellFm.horizontalAdvance(sample) + cellPad + (withIcon ? iconSize().width() + 4 : 0));
    // The width is only raised, so a wider design width stays as it is.
    if (want > columnWidth(col))
        setColumnWidth(col, want);
}

void GridTable::fitColumnsToContents()
{
    for (int c = 0; c < m_model->colCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        QString widest;
        int widestPx = -1;
        bool icon = false;
        const QFontMetrics fm(font());
        for (int r = 0; r < m_model->rowCount2(); ++r) {
            const QString t = m_model->cellText(r, c);
            const int px = fm.horizontalAdvance(t);
            // The widest text is measured in pixels; with equal widths the first one found is
            // kept. A column whose cells hold no text is sized by its header alone.
            if (px > widestPx) {
                widestPx = px;
                widest = t;
            }
            icon = icon || !m_model->cellIconKey(r, c).isEmpty();
        }
        ensureColumnFits(c, widest, icon);
    }
}

int GridTable::columnsWidth() const
{
    // The vertical scroll bar's width is counted whether or not the bar shows.
    int w = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < m_model->colCount(); ++c)
        if (!isColumnHidden(c))
            w += columnWidth(c);
    return w;
}
