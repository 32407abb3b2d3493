// 1,000 small page transfers from the loopback server through the queue, the scheduler and
// the HTTP channels, taken off as a consumer takes them. Reports transfers per second and the
// CPU the engine's thread (the GUI thread: queue, scheduler, channels, notifications) spends
// per transfer; the process figure adds the network layer's own threads and the test server.
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/settings.h"
#include "support/LoopbackServer.h"
#include "transfer/HTTPChannelPool.h"
#include "transfer/TransferEngine.h"
#include "transfer/clsDLbuffer.h"
#include "transfer/scheduler.h"
#include "transfer/transferkinds.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace {

double cpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void BM_PageTransfers(benchmark::State& state)
{
    const int transfers = int(state.range(0));
    QTemporaryDir dir;
    g_DataPath = dir.path() + QStringLiteral("/");
    g_InetLog = false;
    g_HtmlLog = false;
    g_InetTimeout = 30;
    g_UseProxy = false;
    g_DLbuffer.resetForTests();
    LoopbackServer server;
    server.setDefault(LoopbackResponse::ok(QByteArray(512, 'a'), "text/html"));
    auto engine = std::make_unique<TransferEngine>();
    engine->setChannels(std::make_unique<HTTPChannelPool>());

    double engineCpu = 0;
    double processCpu = 0;
    qint64 done = 0;
    for (auto _ : state) {
        const double t0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double p0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        clsDLbuffer& queue = g_DLbuffer.get();
        for (int i = 0; i < transfers; ++i)
            queue.Add(server.url(QStringLiteral("/p?n=%1").arg(i)), TM_HTML, QString(), QString(), 0, QString(),
                      QString(), 0, 0, 0);
        PushNextDownload();
        int taken = 0;
        while (taken < transfers) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            for (QString key = queue.GetNextFinishedKey(); !key.isEmpty(); key = queue.GetNextFinishedKey()) {
                if (queue.Item(key)->ErrorCode != 0) {
                    state.SkipWithError("a transfer failed");
                    return;
                }
                queue.Remove(key);
                ++taken;
                // As a wait does once it has its answer.
                PushNextDownload();
            }
        }
        engineCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t0;
        processCpu += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - p0;
        done += transfers;
    }
    state.counters["transfers_per_s"] = benchmark::Counter(double(done), benchmark::Counter::kIsRate);
    state.counters["engine_cpu_us_per_transfer"] = done ? engineCpu * 1e6 / double(done) : 0;
    state.counters["process_cpu_us_per_transfer"] = done ? processCpu * 1e6 / double(done) : 0;
    engine.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_DLbuffer.resetForTests();
}

BENCHMARK(BM_PageTransfers)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
