// Reading and writing the watch list at its realistic upper end: 10,000 articles of 30 fields.
#include "common/clsWatch.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 10000;
constexpr int kFields = 30;

// Each record gets 30 fields: the three named ones plus field_3 to field_29, which matches
// kFields. It is then added under its article number; 110000000000 + r keeps all 10,000 keys
// distinct, so r = 42 gives "110000000042".
void fill(clsWatch& w)
{
    for (int r = 0; r < kRecords; ++r) {
        const QString no = QString::number(110000000000LL + r);
        w.ClearItemsFields();
        w.AddField(QStringLiteral("article_no"), no);
        w.AddField(QStringLiteral("title"), QStringLiteral("Gebrauchtes Fahrrad | 28 Zoll, Nr. ") + no);
        // Every tenth record carries a memo with a CR LF line break and the rest an empty memo, so
        // the text form has to carry both.
        w.AddField(QStringLiteral("memo"), r % 10 == 0 ? QStringLiteral("Zeile 1\r\nZeile 2") : QString());
        for (int f = 3; f < kFields; ++f)
            w.AddField(QStringLiteral("field_%1").arg(f), QStringLiteral("Wert %1/%2 äöü").arg(r).arg(f));
        w.AddItem(no);
    }
}

void BM_WatchWriteText(benchmark::State& state)
{
    clsWatch w;
    fill(w);
    // Holds the text length from the last iteration and is reported as the "chars" counter.
    qsizetype size = 0;
    for (auto _ : state) {
        const QString text = w.WriteText();
        size = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["chars"] = double(size);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_WatchWriteText)->Unit(benchmark::kMillisecond);

void BM_WatchReadText(benchmark::State& state)
{
    clsWatch source;
    fill(source);
    // The text is written once, outside the timed loop. Each iteration then reads it into a fresh
    // clsWatch, so only reading is measured.
    const QString text = source.WriteText();
    for (auto _ : state) {
        clsWatch w;
        w.ReadText(text);
        if (w.ItemCount() != kRecords)
            state.SkipWithError("records lost");
        benchmark::DoNotOptimize(w.ItemCount());
    }
    state.counters["chars"] = double(text.size());
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_WatchReadText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
