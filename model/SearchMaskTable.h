#pragma once
// The table of the saved-search manager: one row per saved mask of g_Searchmask (the kept
// search form "search_form_save" never shows), with the mask's key (hidden), name, type word,
// search text and the time it was stored. Only the name can be edited, and a name is written
// to the store as the user typed it; a name that is blank is refused.
#include "common/datevalue.h"
#include "model/OnePassRemovalModel.h"

#include <QString>
#include <QList>
#include <QStringList>
#include <vector>

// The type word of a mask from its check values, the first that is set in this order:
// typing error, discount search, night search; else the standard search.
QString f_SearchMaskTypeWord(const QString& typingerror, const QString& promosearch, const QString& nightsearch);

class SearchMaskTable : public OnePassRemovalModel {
    Q_OBJECT
public:
    enum Column : int { ColKey = 0, ColName, ColType, ColSearchtext, ColDate, ColumnCount };
    // The value a column sorts by (the date as its date value; texts compare in German order,
    // ignoring case).
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit SearchMaskTable(QObject* parent = nullptr);

    static QString columnKey(int column);
    static int columnOfKey(const QString& key); // -1 for an unknown key
    static QString columnCaption(int column);
    static int columnWidth(int column);         // the design width; the key column is hidden
    // The values a column must show whole (the type words, a date with its time); empty for
    // the free texts.
    static QStringList columnSamples(int column);

    // Refills the rows from g_Searchmask in store order and sorts them by the current order.
    void s_ListSearchItems();
    QString rowKey(int row) const; // rows from 0; "" outside
    QString rowName(int row) const;
    // Deletes the masks of the rows (from 0, any order) from g_Searchmask, from the last row
    // to the first, and removes the rows in one pass.
    void deleteRows(const QList<int>& rows);

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // The sort as text ("name:asc", "date:desc"), and back; an unknown text changes nothing
    // and answers false.
    QString sortText() const;
    bool applySortText(const QString& text);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Only the name takes an edit; a text that is empty after trimming is refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    struct Row {
        QString key;
        QString name;
        QString type;
        QString searchtext;
        QString dateText;
        DateValue date = 0; // 0 when the stored text is no time
        bool hasDate = false;
    };
    QVariant sortValue(const Row& row, int column) const;
    // Sorts the rows by the sort column and order; answers the old row of each new one.
    std::vector<int> sortRows();

    std::vector<Row> m_rows;
    int m_sortColumn = ColName;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
