/*
 * Keeps the cells of a flat table as one vector of cells per row, each row as long as the column
 * list, and serves them to Qt views through rowCount, columnCount, data and headerData. Columns
 * and rows are added through the begin/end insert and remove calls, so an attached view follows
 * every change in shape. A cell setter returns false, emits nothing and leaves the change counter
 * alone when the position is out of range or the value equals the stored one.
 */
#include "platform/GridModel.h"

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridModel::addColumn(const QString& key, const QString& header, int width)
{
    const int col = colCount();
    beginInsertColumns(QModelIndex(), col, col);
    m_columns.push_back(Column{key, header, width});
    // Every existing row grows to the new column count, so that row-by-column indexing stays in
    // range.
    for (auto& row : m_rows)
        row.resize(m_columns.size());
    endInsertColumns();
}

int GridModel::colIndex(const QString& key) const
{
    // Keys match case-insensitively, and with duplicate keys the first column wins. An unknown key
    // yields -1, which the key-based setters and getters then reject through their range check.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void GridModel::setRowCount(int rows)
{
    // A negative count is treated as 0. Growing from 3 rows to 5 announces rows 3 to 4, each with
    // one empty cell per column. Shrinking drops rows from the end only.
    rows = qMax(0, rows);
    const int now = rowCount2();
    if (rows > now) {
        beginInsertRows(QModelIndex(), now, rows - 1);
        m_rows.resize(size_t(rows), std::vector<Cell>(m_columns.size()));
        endInsertRows();
    } else if (rows < now) {
        beginRemoveRows(QModelIndex(), rows, now - 1);
        m_rows.resize(size_t(rows));
        endRemoveRows();
    }
}

bool GridModel::setCellText(int row, int col, const QString& text)
{
    if (row < 0 || row >= rowCount2() || col < 0 || col >= colCount())
        return false;
    Cell& c = m_rows[size_t(row)][size_t(col)];
    if (c.text == text)
        return false;
    c.text = text;
    ++m_changes;
    const QModelIndex i = index(row, col);
    emit dataChanged(i, i, {Qt::DisplayRole});
    return true;
}

bool GridModel::setCellText(int row, const QString& colKey, const QString& text)
{
    return setCellText(row, colIndex(colKey), text);
}

bool GridModel::setCellIcon(int row, int col, const QIcon& icon, const QString& iconKey)
{
    if (row < 0 || row >= rowCount2() || col < 0 || col >= colCount())
        return false;
    Cell& c = m_rows[size_t(row)][size_t(col)];
    // Only the key is compared: a different icon under the key the cell already holds is not
    // stored and causes no repaint.
    if (c.iconKey == iconKey)
        return false;
    c.icon = icon;
    c.iconKey = iconKey;
    ++m_changes;
    const QModelIndex i = index(row, col);
    emit dataChanged(i, i, {Qt::DecorationRole});
    return true;
}

QString GridModel::cellText(int row, int col) const
{
    if (row < 0 || row >= rowCount2() || col < 0 || col >= colCount())
        return QString();
    return m_rows[size_t(row)][size_t(col)].text;
}

QString GridModel::cellText(int row, const QString& colKey) const
{
    return cellText(row, colIndex(colKey));
}

QString GridModel::cellIconKey(int row, int col) const
{
    if (row < 0 || row >= rowCount2() || col < 0 || col >= colCount())
        return QString();
    return m_rows[size_t(row)][size_t(col)].iconKey;
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent gets no rows or columns, which keeps the model a flat table with no child
    // items.
    return parent.isValid() ? 0 : rowCount2();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : colCount();
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount2() || index.column() >= colCount())
        return QVariant();
    const Cell& c = m_rows[size_t(index.row())][size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // Empty text yields no value, so the cell shows nothing and has no tooltip.
        return c.text.isEmpty() ? QVariant() : QVariant(c.text);
    case Qt::DecorationRole:
        return c.icon.isNull() ? QVariant() : QVariant(c.icon);
    default:
        return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < colCount())
        return m_columns[size_t(section)].header;
    return QVariant();
}
