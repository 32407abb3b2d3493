#include "platform/endsignals.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kChildWay[] = "KOB_END_SIGNAL_CHILD";
const char kChildFifo[] = "KOB_END_SIGNAL_FIFO";
const char kChildWriteBound[] = "KOB_END_SIGNAL_WRITE_BOUND";

// The grace the child runs with: a short one, so that the cases wait for a moment and not for
// as long as a session manager would; the watch counts it as it counts the program's own.
constexpr std::chrono::milliseconds kGrace{500};

// What the child told, without the test framework's lines around it.
QByteArray childLines(const QByteArray& out)
{
    QByteArray lines;
    for (const QByteArray& l : out.split('\n'))
        if (l.startsWith("READY") || l.startsWith("TAKEN") || l.startsWith("CLOSED") || l.startsWith("OPENED")
            || l.startsWith("WRITTEN"))
            lines += l + '\n';
    return lines;
}

// Waits in the open of a FIFO that no writer ever opens, as a start did with a FIFO in a data
// file's place, and tells how it came back should it ever.
void openFifo()
{
    const int fd = ::open(QFile::encodeName(qEnvironmentVariable(kChildFifo)).constData(), O_RDONLY);
    std::printf("OPENED %d\n", fd);
    std::fflush(stdout);
}

// Sleeps that long, however many signals come meanwhile.
void sleepFor(std::chrono::milliseconds time)
{
    struct timespec left {time_t(time.count() / 1000), long(time.count() % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// A file being written for that long, as a sync does that goes on when the signal comes.
void writeFor(std::chrono::milliseconds time)
{
    const FileWriteInProgress writing;
    sleepFor(time);
}

} // namespace

// Not a test of its own: the process of the test below that receives the signal. "stuck" waits
// in the open of a FIFO; "closing" runs its event loop, takes the signal and closes slowly,
// writing a file for twice the grace; "closing stuck" takes the signal and gets stuck in the
// closing; "writing" is in the middle of writing a file for three times the grace (a network
// home whose syncs take seconds), then runs its event loop; "stuck after writing" writes as
// long, then gets stuck; "write never returns" is in a write that never comes back.
TEST(EndSignalsChild, Run)
{
    const QString way = qEnvironmentVariable(kChildWay);
    if (way.isEmpty())
        GTEST_SKIP() << "runs only as the child of the end-signal test";
    const std::chrono::milliseconds grace = kGrace;
    setEndSignalGraceForTests(grace);
    setEndSignalWriteBoundForTests(std::chrono::milliseconds(qEnvironmentVariableIntValue(kChildWriteBound)));
    setEndSignalHandler([grace, way](int signalNumber) {
        std::printf("TAKEN %d\n", signalNumber);
        std::fflush(stdout);
        // A closing that writes for longer than the grace time is still the program's own;
        // one that hangs is not.
        if (way == QLatin1String("closing"))
            writeFor(2 * grace);
        else if (way == QLatin1String("closing stuck"))
            openFifo();
        std::printf("CLOSED\n");
        std::fflush(stdout);
        ::_exit(0);
    });
    const auto tell = [](const char* line) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    };
    if (way.startsWith(QLatin1String("writing")) || way == QLatin1String("stuck after writing")) {
        const FileWriteInProgress writing;
        tell("READY");
        // As a sync does, the write goes on when the signal comes.
        sleepFor(3 * grace);
    } else if (way == QLatin1String("write never returns")) {
        tell("READY");
        writeFor(100 * grace);
        tell("WRITTEN");
    } else {
        tell("READY");
    }
    if (way == QLatin1String("stuck") || way == QLatin1String("stuck after writing")) {
        if (way != QLatin1String("stuck"))
            tell("WRITTEN");
        openFifo();
        return;
    }
    if (way.startsWith(QLatin1String("writing")))
        tell("WRITTEN");
    QCoreApplication::exec();
}

// The system or the user asks the program to end (log-out, shutdown, closed terminal, Ctrl-C in
// it): it ends within a
// grace, also when its GUI thread is stuck in a system call, before or after it took the
// signal; then it ends at once, without running anything of its own. A program that writes a
// file when the signal comes, or while it closes, finishes the write however long that takes,
// and the grace counts again from its end; only a write that has not come back within its bound
// no longer holds the end.
TEST(EndSignals, TheProcessEndsEvenWhileItsGuiThreadIsStuckButNeverInTheMiddleOfAWrite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("watch.dat"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char* way;
        int signalNumber;
        int writeBoundMs;  // 0: the program's own
        int exitCode;
        QByteArray output;
    } cases[] = {
        {"stuck", SIGTERM, 0, 128 + SIGTERM, "READY\n"},
        {"stuck", SIGHUP, 0, 128 + SIGHUP, "READY\n"},
        {"stuck", SIGINT, 0, 128 + SIGINT, "READY\n"},
        {"closing", SIGTERM, 0, 0, "READY\nTAKEN 15\nCLOSED\n"},
        {"closing", SIGINT, 0, 0, "READY\nTAKEN 2\nCLOSED\n"},
        {"closing stuck", SIGTERM, 0, 128 + SIGTERM, "READY\nTAKEN 15\n"},
        {"closing stuck", SIGHUP, 0, 128 + SIGHUP, "READY\nTAKEN 1\n"},
        {"writing", SIGTERM, 0, 0, "READY\nWRITTEN\nTAKEN 15\nCLOSED\n"},
        {"writing", SIGHUP, 0, 0, "READY\nWRITTEN\nTAKEN 1\nCLOSED\n"},
        {"stuck after writing", SIGTERM, 0, 128 + SIGTERM, "READY\nWRITTEN\n"},
        {"write never returns", SIGTERM, 3 * int(kGrace.count()), 128 + SIGTERM, "READY\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.way) + " " + std::to_string(c.signalNumber));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildWay), QString::fromLatin1(c.way));
        env.insert(QString::fromLatin1(kChildFifo), fifo);
        if (c.writeBoundMs > 0)
            env.insert(QString::fromLatin1(kChildWriteBound), QString::number(c.writeBoundMs));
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
        const bool ended = child.waitForFinished(120000);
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
