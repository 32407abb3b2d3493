// The result grid at its largest: 10,000 article records written into the grid and sorted by
// price; one remaining-time tick with 10,000 rows (only the rows in view are computed);
// "Alle auswählen" and "Löschen" on 1,000 and on 10,000 rows (all of them, and every other
// one); and the resident size of the process holding 10,000 rows without thumbnails.
#include "common/datetime.h"
#include "core/clsCurrencyPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/settings.h"
#include "mainwindow/ResultGrid.h"
#include "mainwindow/articleactions.h"
#include "platform/clock.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QItemSelection>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRows = 10000;

tArticle sampleArticle(int i, DateValue now)
{
    tArticle a;
    a.ArticleNo = QString::number(110000000000LL + i * 7919LL);
    a.ArticleName = QStringLiteral("Digitalkamera Modell %1 mit Zubehör, sehr guter Zustand").arg(i);
    a.Price = double((i * 7919) % 100000) / 100.0;
    a.CurrencyID = 1;
    a.CountryID = 77;
    a.StartTime = now - double(i % 10);
    a.EndTime = now + double(i % 7) + double(i % 1440) / 1440.0;
    a.BuyItNowEnabled = i % 3 == 0;
    a.BuyItNowPrice = a.BuyItNowEnabled ? a.Price * 1.2 : 0;
    a.AuctionType = 1 + i % 6;
    a.Category1ID = 600 + i % 50;
    a.ConditionCode = i % 13;
    a.PayPal = i % 2 == 0;
    a.BidCount = i % 25;
    a.ShippingCost = double(i % 5) - 2.0;
    a.PostalCode = QStringLiteral("%1").arg(10000 + i % 89999);
    a.PosFeedbackPercent = 95.0 + double(i % 50) / 10.0;
    a.FeedbackScore = i % 5000;
    a.SiteID = 77;
    a.PictureKind = i % 4;
    a.ThumbURL = QStringLiteral("http://thumbs.example/%1.jpg").arg(i);
    a.Seller = QStringLiteral("verkaeufer_%1").arg(i % 900);
    return a;
}

std::vector<tArticle> sampleArticles()
{
    const DateValue now = datevalue::fromDateTime(Clock::now());
    std::vector<tArticle> list;
    list.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        list.push_back(sampleArticle(i, now));
    return list;
}

void fillGrid(ResultGrid& grid, const std::vector<tArticle>& articles)
{
    ResultModel& model = *grid.resultModel();
    model.clear();
    model.setRedraw(false);
    model.setRowCount(int(articles.size()));
    for (size_t i = 0; i < articles.size(); ++i)
        model.s_DisplayArticleDataInGrid(int(i) + 1, articles[i]);
    model.setRedraw(true);
}

void BM_Write10000RowsAndSortByPrice(benchmark::State& state)
{
    const std::vector<tArticle> articles = sampleArticles();
    ResultGrid grid;
    grid.resize(1200, 600);
    grid.show();
    QApplication::processEvents();
    for (auto _ : state) {
        fillGrid(grid, articles);
        grid.sortByColumn(g_ColPrice - 1, Qt::AscendingOrder);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_Write10000RowsAndSortByPrice)->Unit(benchmark::kMillisecond);

void BM_CountdownTick10000Rows(benchmark::State& state)
{
    ResultGrid grid;
    fillGrid(grid, sampleArticles());
    // Everything up to the remaining time in view, as the default layout shows it.
    grid.resize(grid.horizontalHeader()->sectionPosition(g_ColEndCounter) + 200, 700);
    grid.show();
    QApplication::processEvents();
    int rows = 0;
    for (auto _ : state) {
        // Forced, as after a scroll: the once-a-second gate would skip the work otherwise.
        rows = grid.s_UpdateCountdownCells(true);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows_in_view"] = rows;
}
BENCHMARK(BM_CountdownTick10000Rows)->Unit(benchmark::kMicrosecond);

// The same tick with the repaint of the cells it changed.
void BM_CountdownTickAndRepaint10000Rows(benchmark::State& state)
{
    ResultGrid grid;
    fillGrid(grid, sampleArticles());
    grid.resize(grid.horizontalHeader()->sectionPosition(g_ColEndCounter) + 200, 700);
    grid.show();
    QApplication::processEvents();
    for (auto _ : state) {
        benchmark::DoNotOptimize(grid.s_UpdateCountdownCells(true));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_CountdownTickAndRepaint10000Rows)->Unit(benchmark::kMicrosecond);

// For comparison: the repaint of one single cell, which is mostly the window system's flush.
void BM_RepaintOneCell(benchmark::State& state)
{
    ResultGrid grid;
    fillGrid(grid, sampleArticles());
    grid.resize(grid.horizontalHeader()->sectionPosition(g_ColEndCounter) + 200, 700);
    grid.show();
    QApplication::processEvents();
    const QRect cell = grid.visualRect(grid.resultModel()->index(0, g_ColEndCounter - 1));
    for (auto _ : state) {
        grid.viewport()->update(cell);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_RepaintOneCell)->Unit(benchmark::kMicrosecond);

// The delete command on a shown grid of state.range(0) rows, all selected or every other one.
// Filling and selecting are not timed; the deletion and the repaint after it are.
void deleteSelectedRows(benchmark::State& state, bool everyOther)
{
    std::vector<tArticle> articles = sampleArticles();
    articles.resize(size_t(state.range(0)));
    ResultGrid grid;
    grid.resize(1200, 600);
    grid.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        fillGrid(grid, articles);
        if (everyOther) {
            QItemSelection rows;
            ResultModel* model = grid.resultModel();
            for (int r = 0; r < model->rowCountAll(); r += 2)
                rows.select(model->index(r, 0), model->index(r, model->columnCount() - 1));
            grid.selectionModel()->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        } else {
            grid.s_SelectAllGridRows();
        }
        QApplication::processEvents();
        state.ResumeTiming();
        s_DeleteArticles(&grid);
        QApplication::processEvents();
    }
    state.counters["rows_left"] = grid.resultModel()->rowCountAll();
}

void BM_DeleteAllRows(benchmark::State& state)
{
    deleteSelectedRows(state, false);
}
BENCHMARK(BM_DeleteAllRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DeleteEveryOtherRow(benchmark::State& state)
{
    deleteSelectedRows(state, true);
}
BENCHMARK(BM_DeleteEveryOtherRow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

double residentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void BM_Resident10000Rows(benchmark::State& state)
{
    for (auto _ : state) {
        auto grid = std::make_unique<ResultGrid>();
        grid->resize(1200, 600);
        grid->show();
        fillGrid(*grid, sampleArticles());
        QApplication::processEvents();
        state.counters["resident_MB"] = residentMB();
    }
}
BENCHMARK(BM_Resident10000Rows)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Clock::setFixedUtc(QDateTime(QDate(2026, 5, 10), QTime(10, 0), Qt::UTC));
    g_GridRowHeight = 20;
    // The delete command saves the watch list; it goes to a folder of its own.
    QTemporaryDir dataDir;
    g_WatchFile = dataDir.filePath(QStringLiteral("watch.dat"));
    (void)g_CurrencyPool->Add(1, QStringLiteral("Euro"), QStringLiteral("EUR"), QStringLiteral("EUR"),
                              QStringLiteral("&euro;"), QStringLiteral("EUR"), 1.0, 77);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
