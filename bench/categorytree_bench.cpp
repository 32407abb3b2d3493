// The category tree at the size of eBay's German site: a "cat.dat" of 30,000 categories (35
// main categories, four levels) read into the tree, once with the picker window loaded (its
// tree view filled too, as in the program) and once into the index alone.
#include "core/globals.h"
#include "model/catfile.h"
#include "model/categorytree.h"
#include "search/frmCategory.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCategories = 30000;
constexpr int kMains = 35;

// The file as the update writes it: the main categories, then each main category's subtree
// level by level.
void writeCatFile()
{
    QList<CatEntry> mains;
    QList<CatEntry> others;
    qint32 next = 100;
    for (int m = 0; m < kMains; ++m)
        mains.append(CatEntry{next++, 0, QStringLiteral("Hauptkategorie %1 & Zubehör").arg(kMains - m)});
    int count = kMains;
    for (const CatEntry& main : mains) {
        QList<qint32> level{main.id};
        // Four levels under each main category: 15, 8 and 6 children per node.
        for (int fanOut : {15, 8, 6}) {
            QList<qint32> deeper;
            for (qint32 parent : level) {
                for (int c = 0; c < fanOut && count < kCategories; ++c, ++count) {
                    others.append(CatEntry{next, parent, QStringLiteral("Unterkategorie %1").arg(next)});
                    deeper.append(next++);
                }
            }
            level = deeper;
        }
    }
    // The rest of the 30,000 under the last main category.
    while (count < kCategories) {
        others.append(CatEntry{next, mains.last().id, QStringLiteral("Unterkategorie %1").arg(next)});
        ++next;
        ++count;
    }
    f_WriteCatFile(123456, QDate(2026, 12, 12), mains, others);
}

void BM_ReadCategoryTreeIntoThePicker(benchmark::State& state)
{
    frmCategory* cat = loadCategoryWindow(nullptr);
    for (auto _ : state)
        s_ReadCategoryTree(4711);
    state.counters["nodes"] = double(categoryTree().count());
    state.counters["view_items"] = double(cat->Tree->topLevelItem(0) ? cat->Tree->topLevelItem(0)->childCount() : 0);
    g_Closing = true;
    delete cat;
    g_Closing = false;
}
BENCHMARK(BM_ReadCategoryTreeIntoThePicker)->Unit(benchmark::kMillisecond);

void BM_ReadCategoryTreeIndexOnly(benchmark::State& state)
{
    for (auto _ : state)
        s_ReadCategoryTree(0);
    state.counters["nodes"] = double(categoryTree().count());
}
BENCHMARK(BM_ReadCategoryTreeIndexOnly)->Unit(benchmark::kMillisecond);

void BM_FullPathOfEveryCategory(benchmark::State& state)
{
    s_ReadCategoryTree(0);
    for (auto _ : state) {
        qsizetype total = 0;
        for (qint32 id = 100; id < 100 + kCategories; ++id)
            total += f_GetFullCatPathByID(id).size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_FullPathOfEveryCategory)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_DataPath = dir.path() + QLatin1Char('/');
    g_CatFile = g_DataPath + QStringLiteral("cat.dat");
    writeCatFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
