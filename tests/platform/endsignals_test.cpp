#include "platform/endsignals.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kChildWay[] = "KOB_END_SIGNAL_CHILD";
const char kChildFifo[] = "KOB_END_SIGNAL_FIFO";

// What the child told, without the test framework's lines around it.
QByteArray childLines(const QByteArray& out)
{
    QByteArray lines;
    for (const QByteArray& l : out.split('\n'))
        if (l.startsWith("READY") || l.startsWith("TAKEN") || l.startsWith("CLOSED") || l.startsWith("OPENED"))
            lines += l + '\n';
    return lines;
}

} // namespace

// Not a test of its own: the process of the test below that receives the signal. "stuck" waits
// in the open of a FIFO that no writer ever opens, as a start did with a FIFO in a data file's
// place; "closing" runs its event loop, takes the signal and closes slowly.
TEST(EndSignalsChild, Run)
{
    const QString way = qEnvironmentVariable(kChildWay);
    if (way.isEmpty())
        GTEST_SKIP() << "runs only as the child of the end-signal test";
    setEndSignalHandler([](int signalNumber) {
        std::printf("TAKEN %d\n", signalNumber);
        std::fflush(stdout);
        // A closing that takes longer than the grace time is still the program's own.
        ::sleep(unsigned(2 * kEndSignalGraceSeconds));
        std::printf("CLOSED\n");
        std::fflush(stdout);
        ::_exit(0);
    });
    std::printf("READY\n");
    std::fflush(stdout);
    if (way == QLatin1String("stuck")) {
        const int fd = ::open(QFile::encodeName(qEnvironmentVariable(kChildFifo)).constData(), O_RDONLY);
        std::printf("OPENED %d\n", fd);
        std::fflush(stdout);
        return;
    }
    QCoreApplication::exec();
}

// The system asks the program to end (log-out, shutdown, closed terminal): it ends within a few
// seconds, also when its GUI thread is stuck in a system call and never takes the signal; then
// it ends at once, without running anything of its own. A GUI thread that takes the signal
// closes in its own time.
TEST(EndSignals, TheProcessEndsEvenWhileItsGuiThreadIsStuck)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("watch.dat"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char* way;
        int signalNumber;
        int exitCode;
        QByteArray output;
    } cases[] = {
        {"stuck", SIGTERM, 128 + SIGTERM, "READY\n"},
        {"stuck", SIGHUP, 128 + SIGHUP, "READY\n"},
        {"closing", SIGTERM, 0, "READY\nTAKEN 15\nCLOSED\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.way) + " " + std::to_string(c.signalNumber));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildWay), QString::fromLatin1(c.way));
        env.insert(QString::fromLatin1(kChildFifo), fifo);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=EndSignalsChild.Run")});
        ASSERT_TRUE(child.waitForStarted(30000));
        QByteArray out;
        while (!out.contains("READY\n") && child.waitForReadyRead(30000))
            out += child.readAllStandardOutput();
        ASSERT_TRUE(out.contains("READY\n")) << out.toStdString();
        // Whether the signal comes before the open or during it, the open holds the thread.
        ::kill(pid_t(child.processId()), c.signalNumber);
        // Not a time limit of the program: only a test that would wait for ever otherwise.
        const bool ended = child.waitForFinished(60000);
        if (!ended) {
            child.kill();
            child.waitForFinished(10000);
        }
        out += child.readAllStandardOutput();
        EXPECT_TRUE(ended);
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), c.exitCode);
        EXPECT_EQ(childLines(out), c.output) << out.toStdString();
    }
}
