/*
 * Backs the saved-search manager's table with a copy of g_Searchmask. s_ListSearchItems copies
 * each stored mask except the kept search form into a Row, with its type word and date already
 * formatted, then sorts the rows by the current column and order. Sorting and deleting work on an
 * order that gives the old row of each new row, and the OnePassRemovalModel helpers use it to move
 * rows and keep persistent indexes on the same masks. Name edits and deletions write to
 * g_Searchmask first and then to the copy, so the two stay in step without a reload.
 */
#include "model/SearchMaskTable.h"

#include "common/clsSearchmask.h"
#include "common/datetime.h"
#include "common/numbers.h"
#include "common/text.h"
#include "core/globalobjects.h"
#include "model/displayformat.h"

#include <algorithm>
#include <numeric>

namespace {

// Compared ignoring case, so a mask stored under any capitalisation of this key stays hidden from
// the list.
const QString kKeptForm = QStringLiteral("search_form_save");

struct ColumnDef {
    const char* key;
    const char* caption;
    int width;
};

// One entry per Column value, in enum order: columnKey, columnCaption and columnWidth index this
// array directly by column number.
constexpr ColumnDef kColumns[] = {
    {"key", "Key", 50}, {"name", "Bezeichnung", 140}, {"type", "Typ", 110},
    {"searchtext", "Suchtext", 150}, {"date", "Gespeichert", 110},
};

} // namespace

// Each value is read by f_ToLong and counts only when it reads as exactly 1, and the checks run in
// a fixed order. So typingerror "1" with promosearch "1" still gives the typing error word, and a
// value such as "2" counts as unset.
QString f_SearchMaskTypeWord(const QString& typingerror, const QString& promosearch, const QString& nightsearch)
{
    if (f_ToLong(typingerror) == 1)
        return QStringLiteral("Tippfehlersuche");
    if (f_ToLong(promosearch) == 1)
        return QStringLiteral("Rabattsuche");
    if (f_ToLong(nightsearch) == 1)
        return QStringLiteral("Nachtsuche");
    return QStringLiteral("eBay Standardsuche");
}

SearchMaskTable::SearchMaskTable(QObject* parent) : OnePassRemovalModel(parent)
{
}

QString SearchMaskTable::columnKey(int column)
{
    if (column < 0 || column >= ColumnCount)
        return QString();
    return QString::fromLatin1(kColumns[column].key);
}

int SearchMaskTable::columnOfKey(const QString& key)
{
    for (int c = 0; c < ColumnCount; ++c)
        if (key.compare(QLatin1String(kColumns[c].key), Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QString SearchMaskTable::columnCaption(int column)
{
    if (column < 0 || column >= ColumnCount)
        return QString();
    return QString::fromLatin1(kColumns[column].caption);
}

int SearchMaskTable::columnWidth(int column)
{
    if (column < 0 || column >= ColumnCount)
        return 0;
    return kColumns[column].width;
}

// The type samples come from the same function the rows use: all flags unset, then each flag set
// alone, so every word a row can show is among them.
QStringList SearchMaskTable::columnSamples(int column)
{
    switch (column) {
    case ColType:
        return {f_SearchMaskTypeWord(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")),
                f_SearchMaskTypeWord(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")),
                f_SearchMaskTypeWord(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0")),
                f_SearchMaskTypeWord(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"))};
    case ColDate: return {QStringLiteral("30.12.2026 23:59:59")};
    default: return {};
    }
}

void SearchMaskTable::s_ListSearchItems()
{
    // The reset brackets the whole refill, so views drop their indexes and selection instead of
    // seeing rows change under them.
    beginResetModel();
    m_rows.clear();
    const clsSearchmask& store = *g_Searchmask;
    const qint32 count = store.ItemCount();
    for (qint32 i = 1; i <= count; ++i) {
        // The key the store holds the mask under: a line that lost its "key" field has one too,
        // so it can be loaded, renamed and deleted like any other.
        const QString key = store.ItemKey(i);
        if (key.compare(kKeptForm, Qt::CaseInsensitive) == 0)
            continue;
        Row row;
        row.key = key;
        row.name = store.ColValue(i, QStringLiteral("name"));
        row.searchtext = store.ColValue(i, QStringLiteral("searchtext"));
        row.type = f_SearchMaskTypeWord(store.ColValue(i, QStringLiteral("typingerror")),
                                        store.ColValue(i, QStringLiteral("promosearch")),
                                        store.ColValue(i, QStringLiteral("nightsearch")));
        // When the stored date text does not parse, hasDate stays false and dateText stays empty,
        // and the row sorts by the fallback in sortValue.
        if (const auto stamp = f_GetISODateTime(store.ColValue(i, QStringLiteral("date")))) {
            row.date = *stamp;
            row.hasDate = true;
            // German like the result grid, whatever the process locale.
            row.dateText = f_FormatDate(*stamp, QStringLiteral("dd.mm.yyyy hh:nn:ss"));
        }
        m_rows.push_back(std::move(row));
    }
    sortRows();
    endResetModel();
}

QString SearchMaskTable::rowKey(int row) const
{
    return (row >= 0 && row < int(m_rows.size())) ? m_rows[size_t(row)].key : QString();
}

QString SearchMaskTable::rowName(int row) const
{
    return (row >= 0 && row < int(m_rows.size())) ? m_rows[size_t(row)].name : QString();
}

// The rows are sorted and duplicates removed first, so a row listed twice deletes its mask once.
// Store deletions run from the highest row down and skip numbers outside the rows.
void SearchMaskTable::deleteRows(const QList<int>& rows)
{
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it)
        if (*it >= 0 && *it < int(m_rows.size()))
            (*g_Searchmask).DelItem(m_rows[size_t(*it)].key);
    // The first callback applies the order it is given to m_rows. The second erases the inclusive
    // range first..last, hence the +1.
    removeRowsInOnePass(sorted, RowStorage{
        [this](const std::vector<int>& order, int) { applyOrder(m_rows, order); },
        [this](int first, int last) { m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1); },
    });
}

QVariant SearchMaskTable::sortValue(const Row& row, int column) const
{
    switch (column) {
    case ColKey: return row.key;
    case ColName: return row.name;
    case ColType: return row.type;
    case ColSearchtext: return row.searchtext;
    // A row without a date sorts by -1e300, below any real date value, so undated masks come first
    // in ascending order and last in descending order.
    case ColDate: return row.hasDate ? row.date : -1e300;
    default: return QVariant();
    }
}

// Stable-sorts the identity permutation and applies it, so equal keys keep their relative order;
// rows [b, a, c] sorted by name give order [1, 0, 2].
std::vector<int> SearchMaskTable::sortRows()
{
    const int column = m_sortColumn;
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    const QCollator collator = f_GermanCollator();
    const auto less = [&](const Row& a, const Row& b) {
        const QVariant va = sortValue(a, column);
        const QVariant vb = sortValue(b, column);
        // The date column compares as numbers, giving -1, 1 or 0; every other column compares its
        // text with the German collator.
        const int order = column == ColDate ? (va.toDouble() < vb.toDouble() ? -1 : vb.toDouble() < va.toDouble() ? 1 : 0)
                                            : collator.compare(va.toString(), vb.toString());
        return descending ? order > 0 : order < 0;
    };
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return less(m_rows[size_t(a)], m_rows[size_t(b)]); });
    applyOrder(m_rows, order);
    return order;
}

// An out-of-range column is ignored and no signals are sent. Otherwise the layout signals bracket
// the reorder, as Qt requires when sorting.
void SearchMaskTable::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    m_sortColumn = column;
    m_sortOrder = order;
    // Keep the view's current row and selection on the same masks.
    followPersistentRows(sortRows());
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString SearchMaskTable::sortText() const
{
    return columnKey(m_sortColumn) + (m_sortOrder == Qt::DescendingOrder ? QStringLiteral(":desc") : QStringLiteral(":asc"));
}

bool SearchMaskTable::applySortText(const QString& text)
{
    // Needs exactly one colon: "name:desc" gives key "name" and order "desc", while "name" or
    // "a:b:c" answer false. Both parts are trimmed and the order is lowercased, so " Date : DESC "
    // sorts the date column descending.
    const QStringList parts = text.split(u':');
    if (parts.size() != 2)
        return false;
    const int column = columnOfKey(f_TrimBlanks(parts[0]));
    const QString order = f_TrimBlanks(parts[1]).toLower();
    if (column < 0 || (order != QLatin1String("asc") && order != QLatin1String("desc")))
        return false;
    sort(column, order == QLatin1String("desc") ? Qt::DescendingOrder : Qt::AscendingOrder);
    return true;
}

int SearchMaskTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SearchMaskTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SearchMaskTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return QVariant();
    const Row& row = m_rows[size_t(index.row())];
    // SortRole is answered before the display roles, for any column; the date column shows
    // dateText but sorts by the date value.
    if (role == SortRole)
        return sortValue(row, index.column());
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    switch (index.column()) {
    case ColKey: return row.key;
    case ColName: return row.name;
    case ColType: return row.type;
    case ColSearchtext: return row.searchtext;
    case ColDate: return row.dateText;
    default: return QVariant();
    }
}

QVariant SearchMaskTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columnCaption(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags SearchMaskTable::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == ColName)
        f |= Qt::ItemIsEditable;
    return f;
}

bool SearchMaskTable::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != ColName || index.row() >= int(m_rows.size()))
        return false;
    const QString text = value.toString();
    if (f_TrimBlanks(text).isEmpty())
        return false;
    Row& row = m_rows[size_t(index.row())];
    (*g_Searchmask).ModifyItem(row.key, QStringLiteral("name"), text);
    row.name = text;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}
