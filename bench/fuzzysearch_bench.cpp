// The typing-error search for a long word: the variants of a 98-character word (about a
// thousand, each checked against those taken before) and the queries packed from them.
#include "model/fuzzysearch.h"
#include "model/searchsyntax.h"

#include <benchmark/benchmark.h>

namespace {

// 98 characters of a real-looking compound word with letters the replacement table knows
// (several keys match at some places: "ch", "chs", "mm", "ai", "eu").
QString longWord()
{
    const QString unit = QString::fromUtf8("schachspielbrettmagnetkoffereuropameisterschaftsaihammerbüchse");
    QString word;
    while (word.size() < 98)
        word += unit;
    return word.left(98);
}

void BM_TypoVariants98(benchmark::State& state)
{
    const QString word = longWord();
    qsizetype count = 0;
    for (auto _ : state) {
        const QStringList variants = f_MakeTypoVariants(word, {QStringLiteral("defekt")});
        count = variants.size();
        benchmark::DoNotOptimize(variants.constData());
    }
    state.counters["variants"] = double(count);
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_FuzzyQueries98(benchmark::State& state)
{
    const QString text = longWord() + QStringLiteral(" -defekt (rot,blau) hülle");
    qsizetype count = 0;
    for (auto _ : state) {
        const QStringList queries = f_MakeFuzzySearchArray(text);
        count = queries.size();
        benchmark::DoNotOptimize(queries.constData());
    }
    state.counters["queries"] = double(count);
}

void BM_ParseSearchText(benchmark::State& state)
{
    const QString text = QString::fromUtf8("Handy -defekt \"iphone 4\" (rot, blau, \"dunkel grün\") hülle* +neu -(kaputt,bastler)");
    for (auto _ : state) {
        QString termList;
        f_DoNewSearchParsing(text, termList);
        benchmark::DoNotOptimize(termList.constData());
    }
}

} // namespace

BENCHMARK(BM_TypoVariants98);
BENCHMARK(BM_FuzzyQueries98);
BENCHMARK(BM_ParseSearchText);

BENCHMARK_MAIN();
