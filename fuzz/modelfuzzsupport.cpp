/*
 * Prepares the model fuzz targets and checks a filled result grid. The installed error handler
 * only bumps a static counter, which takeRuntimeErrors reads and zeroes. checkGrid renders every
 * cell of rows 1 to rowCountAll (one-based) and collects article numbers in a set to catch blank
 * and repeated ones.
 */
#include "modelfuzzsupport.h"

#include "fuzzsupport.h"

#include "common/errorhook.h"
#include "model/ResultColumns.h"

#include "../tests/model/lookuptables.h"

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
    // The handler is installed once, because the static's initialiser runs only on the first call.
    static const bool installed = [] {
        setRuntimeErrorHandler([](const QString&, const QString&, const RuntimeError&) { ++runtimeErrors(); });
        return true;
    }();
    (void)installed;
    // The same tables the model's tests read.
    modeltest::fillLookupTables();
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
