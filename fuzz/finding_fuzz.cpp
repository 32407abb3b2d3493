// A findItemsAdvanced answer page read into the result grid as a search reads it: whatever
// the page holds, every row written carries an article number, each number once, and every
// cell of it can be drawn.
#include "fuzzsupport.h"
#include "modelfuzzsupport.h"

#include "common/xml.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "model/findingparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initModel();
    XmlDocument doc;
    if (!doc.loadXML(QString::fromUtf8(fuzz::bytes(data, size))))
        return 0;
    g_ErrorPool->Clear();
    ResultModel grid;
    const qint32 total = 200;
    grid.setRowCount(total);
    FindingResultGrid hooks;
    hooks.isListed = [&grid](const QString& no) { return grid.f_GetRowByKey(no) != 0; };
    hooks.writeRow = [&grid](const tArticle& a, qint32 row) {
        grid.s_DisplayArticleDataInGrid(row, a);
        return true;
    };
    qint32 hits = 0;
    s_PutSearchResponseResultFINDINGAPI(doc, total, hits, hooks);
    FUZZ_CHECK(hits >= 0 && hits <= total, QString::number(hits));
    grid.setRowCount(hits);
    fuzz::checkGrid(grid);
    fuzz::takeRuntimeErrors();
    g_ErrorPool->Clear();
    return 0;
}
