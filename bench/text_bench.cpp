// Replace and split must stay linear: run each at 1x and 10x and compare the time per unit.
#include "common/text.h"

#include <benchmark/benchmark.h>

namespace {

// scale x 100,000 units of ten characters ("abcdef<br>"): scale MB-ish of text holding
// scale x 100,000 matches of "<br>".
QString pageText(int scale)
{
    // The unit is ten characters with one match. At scale 1 that gives 100,000 units, 1,000,000
    // characters and 100,000 matches of "<br>".
    const QString unit = QStringLiteral("abcdef<br>");
    QString text;
    // Reserving the full length up front keeps the appends from reallocating. Building the text is
    // not timed in any case.
    text.reserve(qsizetype(unit.size()) * 100000 * scale);
    for (int i = 0; i < 100000 * scale; ++i)
        text += unit;
    return text;
}

void replaceBench(benchmark::State& state, const QString& replacement, int compare)
{
    const int scale = int(state.range(0));
    const QString text = pageText(scale);
    const QString find = QStringLiteral("<br>");
    for (auto _ : state) {
        QString out = f_Replace(text, find, replacement, 1, kReplaceAll, compare);
        benchmark::DoNotOptimize(out.constData());
    }
    // Items are the matches. Bytes count two per QChar, so scale 1 processes 2,000,000 bytes per
    // iteration.
    state.SetItemsProcessed(state.iterations() * 100000LL * scale);
    state.SetBytesProcessed(state.iterations() * text.size() * qint64(sizeof(QChar)));
    // Paired with Complexity(oN) below, runs at scale 1 and 10 are fitted against a linear curve.
    state.SetComplexityN(scale);
}

void BM_ReplaceShorter(benchmark::State& state)
{
    // The 4-character match becomes 1 character, so scale 1 yields 700,000 characters.
    replaceBench(state, QStringLiteral("\n"), CompareBinary);
}

void BM_ReplaceSameLength(benchmark::State& state)
{
    // The replacement has the same length, so the output stays at 1,000,000 characters for scale
    // 1.
    replaceBench(state, QStringLiteral("<BR>"), CompareBinary);
}

void BM_ReplaceLonger(benchmark::State& state)
{
    // "<br />\r\n" is 8 characters, so scale 1 grows to 1,400,000 characters.
    replaceBench(state, QStringLiteral("<br />\r\n"), CompareBinary);
}

void BM_ReplaceLongerIgnoringCase(benchmark::State& state)
{
    // The replacement is the same as BM_ReplaceLonger and only the comparison mode differs, so the
    // two timings isolate its cost.
    replaceBench(state, QStringLiteral("<br />\r\n"), CompareText);
}

void BM_SplitText(benchmark::State& state)
{
    const int scale = int(state.range(0));
    const int fields = 100000 * scale;
    QString text;
    // Separators go only between fields, never at the end, so a split yields exactly "fields"
    // parts. Names repeat every 1,000 (field0 to field999).
    for (int i = 0; i < fields; ++i) {
        if (i)
            text += QLatin1Char(';');
        text += QStringLiteral("field%1").arg(i % 1000);
    }
    for (auto _ : state) {
        QStringList parts = f_SplitText(text, QStringLiteral(";"), -1, CompareBinary);
        benchmark::DoNotOptimize(parts.constData());
    }
    state.SetItemsProcessed(state.iterations() * qint64(fields));
    state.SetComplexityN(scale);
}

} // namespace

// Each benchmark runs at 1x and 10x; a linear result shows about ten times the total time.
BENCHMARK(BM_ReplaceShorter)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ReplaceSameLength)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ReplaceLonger)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ReplaceLongerIgnoringCase)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_SplitText)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
