#include "frame/GridWindowSeam.h"

#include <QStringList>

namespace {
GridWindowSeam* g_gridSeam = nullptr;
} // namespace

void setGridWindowSeam(GridWindowSeam* seam)
{
    g_gridSeam = seam;
}

GridWindowSeam* gridWindowSeam()
{
    return g_gridSeam;
}

bool f_IsDefaultVisibleColumnKey(const QString& key)
{
    static const QStringList defaults = {
        QStringLiteral("article_name"), QStringLiteral("currency"), QStringLiteral("buyitnow_price"),
        QStringLiteral("price"),        QStringLiteral("shipping_cost"), QStringLiteral("bid_count"),
        QStringLiteral("endcounter"),   QStringLiteral("auctiontype"), QStringLiteral("condition"),
        QStringLiteral("thumb"),        QStringLiteral("watch"),     QStringLiteral("memo"),
    };
    return defaults.contains(key);
}

bool f_IsDefaultVisibleColumn(int column)
{
    const GridWindowSeam* seam = g_gridSeam;
    if (!seam || column < 1 || column > seam->gridColCount())
        return false;
    return f_IsDefaultVisibleColumnKey(seam->gridColKey(column));
}
