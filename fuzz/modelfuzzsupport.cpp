#include "modelfuzzsupport.h"

#include "fuzzsupport.h"

#include "common/errorhook.h"
#include "core/clsCountryPool.h"
#include "core/clsCurrencyPool.h"
#include "core/clsSiteIDPool.h"
#include "core/globalobjects.h"
#include "model/ResultColumns.h"

#include <QSet>

namespace fuzz {
namespace {

int& runtimeErrors()
{
    static int count = 0;
    return count;
}

} // namespace

void initModel()
{
    init();
    static const bool filled = [] {
        setRuntimeErrorHandler([](const QString&, const QString&, const RuntimeError&) { ++runtimeErrors(); });
        bool ok = g_CurrencyPool->Add(1, QStringLiteral("Euro"), QStringLiteral("EUR"), QStringLiteral("EUR"),
                            QStringLiteral("&euro;"), QStringLiteral("EUR"), 1.0, 77);
        ok = g_CurrencyPool->Add(2, QStringLiteral("US-Dollar"), QStringLiteral("US $"), QStringLiteral("USD"),
                            QStringLiteral("$"), QStringLiteral("USD"), 0.92, 0) && ok;
        ok = g_CountryPool->Add(1, QStringLiteral("Deutschland"), QStringLiteral("DE"), QStringLiteral("eu")) && ok;
        ok = g_CountryPool->Add(33, QStringLiteral("USA"), QStringLiteral("US"), QString()) && ok;
        ok = g_SiteIDPool->Add(77, 1, QStringLiteral("Germany"), QStringLiteral("eBay Deutschland"), QStringLiteral("DE"),
                          QStringLiteral("https://www.ebay.de"), true, QStringLiteral("EBAY-DE")) && ok;
        ok = g_SiteIDPool->Add(0, 2, QStringLiteral("US"), QStringLiteral("eBay USA"), QStringLiteral("US"),
                          QStringLiteral("https://www.ebay.com"), true, QStringLiteral("EBAY-US")) && ok;
        FUZZ_CHECK(ok, QStringLiteral("the lookup tables"));
        return ok;
    }();
    (void)filled;
}

int takeRuntimeErrors()
{
    const int n = runtimeErrors();
    runtimeErrors() = 0;
    return n;
}

void checkGrid(const ResultModel& grid)
{
    QSet<QString> seen;
    for (int row = 1; row <= grid.rowCountAll(); ++row) {
        for (int col = 1; col <= kResultColumnCount; ++col)
            (void)grid.cellText(row, col);
        const QString no = grid.row(row).a.ArticleNo;
        FUZZ_CHECK(!no.trimmed().isEmpty(), QStringLiteral("row %1 has no article number").arg(row));
        FUZZ_CHECK(!seen.contains(no), QStringLiteral("article %1 listed twice").arg(no));
        seen.insert(no);
    }
}

} // namespace fuzz
