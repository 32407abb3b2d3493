// The text scans of the HTML-key steps, the wildcard search and the module parameter
// lookup must stay linear in the page: each runs at 1x and 10x, and the time per character
// should stay about the same.
#include "core/clsHTMLKeyPool.h"
#include "core/globalobjects.h"
#include "core/htmlkeys.h"
#include "core/languagemodule.h"
#include "core/recipetext.h"

#include <benchmark/benchmark.h>

namespace {

// scale x 16 KB of page built from `unit`, then `tail`.
QString page(int scale, const QString& unit, const QString& tail = QString())
{
    const qsizetype size = qsizetype(16384) * scale;
    QString text;
    text.reserve(size + tail.size());
    while (text.size() < size)
        text += unit;
    return text + tail;
}

template <typename Run>
void pageBench(benchmark::State& state, const QString& text, Run run)
{
    for (auto _ : state) {
        auto out = run(text);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * text.size() * qint64(sizeof(QChar)));
    state.SetComplexityN(state.range(0));
}

// A script with a long list that names the variable again and again, the variable itself at
// the very end: every hit lies in one long statement that is not the assignment.
void BM_GetJVar(benchmark::State& state)
{
    const QString text = QStringLiteral("<script>var list = [")
        + page(int(state.range(0)), QStringLiteral(" id, ")) + QStringLiteral("];\r\nvar id = 'found';</script>");
    pageBench(state, text, [](const QString& t) { return f_GetJVar(t, QStringLiteral("id")); });
}

void BM_GetMetaTag(benchmark::State& state)
{
    const QString text = page(int(state.range(0)), QStringLiteral("<p title=\"k\" alt=\"k\">x</p>\r\n"),
                              QStringLiteral("\r\n<meta name=\"k\" content=\"found\">\r\n"));
    pageBench(state, text, [](const QString& t) { return f_GetMetaTag(t, QStringLiteral("k")); });
}

// Deeply nested elements of the same name.
void BM_GetElementByTag(benchmark::State& state)
{
    const int scale = int(state.range(0));
    QString text = page(scale, QStringLiteral("<div>"));
    text += page(scale, QStringLiteral("</div>"));
    pageBench(state, text, [](const QString& t) { return f_GetElementByTag(t, QStringLiteral("div"), false); });
}

// A pattern that first matches at the very end of the page.
void BM_InStrLike(benchmark::State& state)
{
    const QString text = page(int(state.range(0)), QStringLiteral("preis ab 5 "), QStringLiteral("EUR 12"));
    pageBench(state, text, [](const QString& t) { return f_InStrLike(1, t, QStringLiteral("eur ##*"), 1); });
}

// A module text whose name occurs on many lines that are no parameter lines.
void BM_HeaderParm(benchmark::State& state)
{
    const QString text = page(int(state.range(0)), QStringLiteral("see sm_version and sm_version again\r\n"),
                              QStringLiteral("sm_version=12\r\n"));
    pageBench(state, text, [](const QString& t) { return f_GetHTMLKEYheaderParm(t, QStringLiteral("sm_version")); });
}

// One long line: every occurrence lies on the same line.
void BM_HeaderParmOneLine(benchmark::State& state)
{
    const QString text = page(int(state.range(0)), QStringLiteral("sm_version "), QStringLiteral("\r\nsm_version=12"));
    pageBench(state, text, [](const QString& t) { return f_GetHTMLKEYheaderParm(t, QStringLiteral("sm_version")); });
}

// A whole key as the interpreter runs it on a result page: the page must hold a pattern, then
// the variable is read and trimmed.
void BM_HTMLKeyOnAPage(benchmark::State& state)
{
    clsHTMLKeyPool& pool = *g_HTMLKeyPool;
    pool.Reset();
    const qint32 key = 900;
    const std::pair<qint32, const char*> steps[] = {{18, "var*=*';"}, {22, "id"}, {20, "'"}};
    qint32 n = 0;
    for (const auto& [code, param] : steps)
        pool.Add(key, n++, code, QString::fromLatin1(param));
    pool.Add(key, n, clsHTMLKeyPool::kEndMark, QString());
    const QString text = page(int(state.range(0)), QStringLiteral("<a id=x href=\"/i?id=1\">var a;</a>\r\n"),
                              QStringLiteral("<script>var id = 'found';</script>"));
    pageBench(state, text, [key](const QString& t) { return f_GetHTMLkeyResult(key, t); });
}

} // namespace

BENCHMARK(BM_HTMLKeyOnAPage)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_GetJVar)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_GetMetaTag)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_GetElementByTag)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_InStrLike)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_HeaderParm)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_HeaderParmOneLine)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
