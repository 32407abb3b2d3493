// "Suche Favoriten" with 1,000 and 10,000 saved masks: every other row selected and deleted.
// The rows leave in one pass, so the work grows with the masks, not with their square. Filling
// and selecting are not timed; the deletion and the repaint after it are.
#include "common/clsSearchmask.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "model/SearchMaskTable.h"
#include "search/frmSearchControl.h"

#include <QApplication>
#include <QItemSelection>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString masksText(int masks)
{
    QString text;
    for (int i = 0; i < masks; ++i)
        text += QStringLiteral("|key=m%1|name=Suche %1|date=20260101100000|searchtext=lego technik %1|"
                               "typingerror=0|promosearch=0|nightsearch=%2|\r\n")
                    .arg(i)
                    .arg(i % 2);
    return text;
}

void BM_DeleteEveryOtherMask(benchmark::State& state)
{
    const int masks = int(state.range(0));
    const QString text = masksText(masks);
    frmSearchControl dialog;
    dialog.resize(800, 600);
    dialog.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        g_Searchmask.resetForTests();
        (*g_Searchmask).ReadText(text);
        dialog.s_ListSearchItems();
        QItemSelection rows;
        const SearchMaskTable& table = *dialog.table();
        for (int r = 0; r < table.rowCount(); r += 2)
            rows.select(table.index(r, 0), table.index(r, SearchMaskTable::ColumnCount - 1));
        dialog.iGrid->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QApplication::processEvents();
        state.ResumeTiming();
        dialog.s_DeleteSelectedItems();
        QApplication::processEvents();
    }
    if ((*g_Searchmask).ItemCount() != masks / 2)
        state.SkipWithError("masks were not deleted");
    state.counters["rows_left"] = dialog.table()->rowCount();
}
BENCHMARK(BM_DeleteEveryOtherMask)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The dialog reads its window settings; they come from a folder of their own.
    QTemporaryDir dataDir;
    g_DataPath = dataDir.path() + u'/';
    g_INIFile = g_DataPath + QStringLiteral("kobrinta.ini");
    g_SearchFile = g_DataPath + QStringLiteral("search.dat");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
