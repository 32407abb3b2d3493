// A discount-search answer read into the result grid item by item as the discount search
// reads it: every row written carries an article number, each number once, and every cell of
// it (the discount percent, the converted prices) can be drawn.
#include "fuzzsupport.h"
#include "modelfuzzsupport.h"

#include "common/xml.h"
#include "model/discountsearch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initModel();
    XmlDocument doc;
    if (!doc.loadXML(QString::fromUtf8(fuzz::bytes(data, size))))
        return 0;
    (void)f_PromoTotalEntries(doc);
    const XmlNodeList items = f_PromoItems(doc);
    ResultModel grid;
    grid.setRowCount(qMin(items.length(), 200));
    qint32 hits = 0;
    tArticle article;
    for (qint32 i = 0; i < items.length() && hits < grid.rowCountAll(); ++i) {
        if (!f_ReadPromoItem(items, i, article, {}).isEmpty())
            continue;
        if (grid.f_GetRowByKey(article.ArticleNo) == 0)
            grid.s_DisplayArticleDataInGrid(++hits, article);
    }
    grid.setRowCount(hits);
    fuzz::checkGrid(grid);
    fuzz::takeRuntimeErrors();
    return 0;
}
