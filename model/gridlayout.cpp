/*
 * Writes and reads the grid's layout and sort texts. Columns are written under their
 * f_ResultColumn key and read back through f_ResultColumnIndex, whose result 0 is treated as no
 * column.
 */
#include "model/gridlayout.h"

#include "model/ResultColumns.h"

#include <QSet>
#include <QStringList>

QString f_GridLayoutText(const QList<GridColumnLayout>& columns)
{
    QStringList entries;
    for (const GridColumnLayout& c : columns) {
        // Columns outside 1..kResultColumnCount are dropped, and a negative width is written as 0;
        // width 120, visible, gives "key,120,1".
        if (c.column < 1 || c.column > kResultColumnCount)
            continue;
        entries << QStringLiteral("%1,%2,%3")
                       .arg(QString::fromLatin1(f_ResultColumn(c.column).key))
                       .arg(qMax(0, c.width))
                       .arg(c.visible ? 1 : 0);
    }
    return entries.join(QLatin1Char('|'));
}

QList<GridColumnLayout> f_ParseGridLayout(const QString& text)
{
    QList<GridColumnLayout> columns;
    QSet<int> seen;
    // Empty entries from a doubled or trailing "|" are skipped.
    for (const QString& entry : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(QLatin1Char(','));
        if (parts.size() != 3)
            continue;
        const int column = f_ResultColumnIndex(parts[0].trimmed());
        bool widthOk = false, visibleOk = false;
        const int width = parts[1].trimmed().toInt(&widthOk);
        const int visible = parts[2].trimmed().toInt(&visibleOk);
        // An entry is skipped for an unknown key, a column already read (the first one wins), an
        // unreadable or negative width, or a visible flag other than 0 or 1; the other entries
        // still load.
        if (column == 0 || seen.contains(column) || !widthOk || width < 0 || !visibleOk
            || (visible != 0 && visible != 1))
            continue;
        seen.insert(column);
        columns << GridColumnLayout{column, width, visible == 1};
    }
    return columns;
}

QString f_GridSortText(const GridSortLayout& sort)
{
    // With no valid column the text is empty, which f_ParseGridSort reads back as column 0 because
    // the split gives one part.
    if (sort.column < 1 || sort.column > kResultColumnCount)
        return QString();
    return QStringLiteral("%1,%2").arg(QString::fromLatin1(f_ResultColumn(sort.column).key)).arg(sort.descending ? 1 : 0);
}

GridSortLayout f_ParseGridSort(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return {};
    const int column = f_ResultColumnIndex(parts[0].trimmed());
    const QString order = parts[1].trimmed();
    // Only the exact texts "0" and "1" are accepted as the order.
    if (column == 0 || (order != QLatin1String("0") && order != QLatin1String("1")))
        return {};
    return GridSortLayout{column, order == QLatin1String("1")};
}
