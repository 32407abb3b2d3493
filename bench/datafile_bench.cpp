// Reading a data file in a folder that holds 5,000 other files: the folder is looked through
// for kept files once a start (BM_FirstReadingOfAStart), not at every later reading, such as
// the saved-search manager's at each opening (BM_LaterReading).
#include "core/DataFile.h"

#include "common/files.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct Folder {
    QTemporaryDir dir;
    QString path;
    Folder()
    {
        for (int i = 0; i < 5000; ++i) {
            QFile f(dir.filePath(QStringLiteral("andere_%1.txt").arg(i)));
            if (!f.open(QIODevice::WriteOnly))
                break;
        }
        path = dir.filePath(QStringLiteral("search.dat"));
        QString text;
        for (int i = 0; i < 50; ++i)
            text += QStringLiteral("|key=m%1|name=Suche %1|searchtext=lego %1|\r\n").arg(i);
        f_WriteFile(path, text);
    }
};

Folder& folder()
{
    static Folder f;
    return f;
}

void BM_FirstReadingOfAStart(benchmark::State& state)
{
    DataFile file(&folder().path, DataFile::Kind::Records, QStringLiteral("key"), QStringLiteral("gespeicherte Suche"),
                  QStringLiteral("gespeicherte Suchen"));
    for (auto _ : state) {
        file.forget();
        benchmark::DoNotOptimize(file.readAndTell());
    }
}
BENCHMARK(BM_FirstReadingOfAStart)->Unit(benchmark::kMillisecond);

void BM_LaterReading(benchmark::State& state)
{
    DataFile file(&folder().path, DataFile::Kind::Records, QStringLiteral("key"), QStringLiteral("gespeicherte Suche"),
                  QStringLiteral("gespeicherte Suchen"));
    file.readAndTell();
    for (auto _ : state)
        benchmark::DoNotOptimize(file.readAndTell());
}
BENCHMARK(BM_LaterReading)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
