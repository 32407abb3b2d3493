#pragma once
// The table behind our small grids (event log, transfer monitor): columns with a key, a
// header text and a width, and cells with a text and an optional picture. Only a cell whose
// text or picture really changes is announced to the view, so a grid that is refilled many
// times a second repaints just what moved.
#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <vector>

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString key;
        QString header;
        int width = 80;  // pixels; -1 hides the column
    };

    explicit GridModel(QObject* parent = nullptr);

    void addColumn(const QString& key, const QString& header, int width);
    int colIndex(const QString& key) const;  // -1 when there is no such column
    const Column& column(int col) const { return m_columns.at(size_t(col)); }
    int colCount() const { return int(m_columns.size()); }

    // Rows are added or dropped at the end; kept rows keep their cells.
    void setRowCount(int rows);
    int rowCount2() const { return int(m_rows.size()); }

    // Rows and columns from 0. Returns whether the cell changed.
    bool setCellText(int row, int col, const QString& text);
    bool setCellText(int row, const QString& colKey, const QString& text);
    bool setCellIcon(int row, int col, const QIcon& icon, const QString& iconKey);
    QString cellText(int row, int col) const;
    QString cellText(int row, const QString& colKey) const;
    QString cellIconKey(int row, int col) const;

    // How many cells have changed since the model was made (to check that unchanged values
    // cause no repaint).
    quint64 changeCount() const { return m_changes; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Cell {
        QString text;
        QIcon icon;
        QString iconKey;
    };
    std::vector<Column> m_columns;
    std::vector<std::vector<Cell>> m_rows;
    quint64 m_changes = 0;
};
