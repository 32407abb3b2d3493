// The HTML-key interpreter with any recipe over any page. Input: the recipe as the module's
// body writes it (command^parameter^command^parameter...), NUL, the page. The interpreter
// must end, and give the same result for the same recipe and page.
#include "fuzzsupport.h"

#include "common/cp1252.h"
#include "core/clsHTMLKeyPool.h"
#include "core/globalobjects.h"
#include "core/htmlkeys.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    const QList<QByteArray> p = fuzz::parts(fuzz::bytes(data, size), 2);
    const QStringList steps = cp1252::decode(p[0]).split(QLatin1Char('^'));
    const QString page = cp1252::decode(p[1]);
    constexpr qint32 kKey = 7;
    clsHTMLKeyPool& pool = *g_HTMLKeyPool;
    pool.Reset();
    qint32 stepNo = 0;
    for (qsizetype i = 0; i + 1 < steps.size() && stepNo < 64; i += 2) {
        bool ok = false;
        const qint32 command = steps[i].toInt(&ok);
        if (ok && command != clsHTMLKeyPool::kEndMark)
            pool.Add(kKey, stepNo++, command, steps[i + 1]);
    }
    pool.Add(kKey, stepNo, clsHTMLKeyPool::kEndMark, QString());
    const QString first = f_GetHTMLkeyResult(kKey, page);
    const QString second = f_GetHTMLkeyResult(kKey, page);
    FUZZ_CHECK(first == second, first + QStringLiteral("\n---\n") + second);
    return 0;
}
