// The watch list with 1,000 and 10,000 watched rows in the result grid: a note on every row
// (the step after the note dialog), and unmarking every other row. Each record is found by its
// article number, so the work grows with the rows, not with their square. Filling and
// selecting are not timed.
#include "common/clsWatch.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "model/ResultModel.h"
#include "model/listactions.h"
#include "model/watchlist.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The watch list as the start-up reads it from its file, then shown in the grid.
void fillWatched(ResultModel& model, int rows)
{
    g_Watch.resetForTests();
    std::vector<tArticle> articles(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        tArticle& a = articles[size_t(i)];
        a.ArticleNo = QString::number(110000000000LL + i * 7919LL);
        a.ArticleName = QStringLiteral("Digitalkamera Modell %1 mit Zubehör").arg(i);
        a.Price = double(i % 1000) + 0.99;
        a.CurrencyID = 1;
        a.ThumbURL = QStringLiteral("http://thumbs.example/%1.jpg").arg(i);
        a.Watched = true;
        a.Remind = true;
        s_AddItemRecordsetByAD(a);
    }
    const QString file = g_Watch->WriteText();
    g_Watch.resetForTests();
    g_Watch->ReadText(file);
    model.clear();
    model.setRedraw(false);
    model.setRowCount(rows);
    for (int i = 0; i < rows; ++i)
        model.s_DisplayArticleDataInGrid(i + 1, articles[size_t(i)]);
    model.setRedraw(true);
}

void BM_NoteOnEveryWatchedRow(benchmark::State& state)
{
    const int rows = int(state.range(0));
    ResultModel model;
    QItemSelectionModel selection(&model);
    for (auto _ : state) {
        state.PauseTiming();
        fillWatched(model, rows);
        s_SelectAllGridRows(selection);
        state.ResumeTiming();
        s_ApplyNoteToSelectedRows(model, selection, QStringLiteral("Preis vergleichen"));
    }
    if (g_Watch->ColValue(g_Watch->ItemCount(), QStringLiteral("memo")) != QLatin1String("Preis vergleichen"))
        state.SkipWithError("the note did not reach the watch list");
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_NoteOnEveryWatchedRow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_UnmarkEveryOtherWatchedRow(benchmark::State& state)
{
    const int rows = int(state.range(0));
    ResultModel model;
    QList<qint32> everyOther;
    for (int row = 1; row <= rows; row += 2)
        everyOther.append(row);
    WatchToggleGrid side = f_WatchToggleRowsOf(model);
    side.selectedRows = [&everyOther] { return everyOther; };
    ResultModel* m = &model;
    side.begin = [m](const QString&) { m->setRedraw(false); };
    side.end = [m](const QString&) { m->setRedraw(true); };
    for (auto _ : state) {
        state.PauseTiming();
        fillWatched(model, rows);
        state.ResumeTiming();
        s_ToggleWatchFlag(side);
    }
    if (g_Watch->ItemCount() != rows / 2)
        state.SkipWithError("rows were not unmarked");
    state.SetItemsProcessed(state.iterations() * rows / 2);
}
BENCHMARK(BM_UnmarkEveryOtherWatchedRow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    // Lists this long are not saved after each change; the folder is there all the same.
    QTemporaryDir dataDir;
    g_WatchFile = dataDir.filePath(QStringLiteral("watch.dat"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
