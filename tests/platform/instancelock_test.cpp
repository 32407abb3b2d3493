#include "platform/instancelock.h"

#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "support/OrdinaryRights.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <csignal>
#include <ctime>
#include <string>
#include <thread>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

namespace {

// The names the tests give the lock's files.
const SingleInstanceLock::Names kNames{QStringLiteral("kobtest.lock"), QStringLiteral("kobtest-")};

const char kHolderFolder[] = "KOB_LOCK_HOLDER_FOLDER";
const char kHolderFileSystem[] = "KOB_LOCK_HOLDER_FILE_SYSTEM";
// The host name the holder runs under, in a host-name namespace of its own.
const char kHolderHostName[] = "KOB_LOCK_HOLDER_HOST_NAME";
// The moment (milliseconds since the epoch) at which the holder tries, so that several start
// at once.
const char kHolderStartsAt[] = "KOB_LOCK_HOLDER_STARTS_AT";

// The runtime folder of this machine's lock: each test process has its own; a holder given
// another one stands for a copy whose lock of this machine this start cannot see (a session
// without $XDG_RUNTIME_DIR beside one with it, or a copy on another machine).
enum class RuntimeFolder { Shared, OwnForTheHolder };

// The file systems the lock meets: a local one; one where the lock call fails as on a network
// home whose lock service does not answer; and one whose kernel lock works but that makes no
// hard links, as vfat and exFAT (a data folder on a USB stick) and some FUSE file systems.
enum class FileSystem { Local, WithoutKernelLock, WithoutLinks };

int lockServiceGone(int, int)
{
    errno = ENOLCK;
    return -1;
}

int linksRefused(const char*, const char*)
{
    errno = EPERM;
    return -1;
}

void PrintTo(FileSystem fs, std::ostream* out)
{
    *out << (fs == FileSystem::Local ? "a local file system"
                                     : fs == FileSystem::WithoutKernelLock ? "the kernel lock fails" : "no hard links");
}

void useFileSystem(FileSystem fs)
{
    SingleInstanceLock::setKernelLockCall(fs == FileSystem::WithoutKernelLock ? lockServiceGone : nullptr);
    SingleInstanceLock::setLinkCall(fs == FileSystem::WithoutLinks ? linksRefused : nullptr);
}

// This test program run as another process that takes the lock, tells so and then does what it
// is told (refresh, release, another host name) until it is killed: a running copy of the
// program, as far as the lock can tell.
class Holder {
public:
    explicit Holder(const QString& folder, FileSystem fs = FileSystem::Local,
                    RuntimeFolder runtime = RuntimeFolder::Shared, qint64 startsAt = 0,
                    const QString& hostName = QString(), const QString& program = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (startsAt != 0)
            env.insert(QString::fromLatin1(kHolderStartsAt), QString::number(startsAt));
        env.insert(QString::fromLatin1(kHolderFolder), folder);
        env.insert(QString::fromLatin1(kHolderFileSystem), QString::number(int(fs)));
        if (!hostName.isNull())
            env.insert(QString::fromLatin1(kHolderHostName), hostName);
        if (runtime == RuntimeFolder::OwnForTheHolder)
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_child.setProcessEnvironment(env);
        m_child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_child.start(program.isEmpty() ? QCoreApplication::applicationFilePath() : program,
                      {QStringLiteral("--gtest_filter=InstanceLockChild.Hold")});
    }
    ~Holder()
    {
        if (m_child.state() != QProcess::NotRunning) {
            m_child.kill();
            m_child.waitForFinished(10000);
        }
    }
    // "Acquired", "HeldElsewhere" or "CannotCreate" once the child has tried; "" when it
    // never told.
    QString result() { return answer("LOCK "); }
    // What the child answers to a command: "refresh" (the renewal's result), "release", or
    // "host " and the host name it goes on under.
    QString ask(const QByteArray& command)
    {
        m_child.write(command + '\n');
        return answer("DONE ");
    }
    void killHard()
    {
        ::kill(pid_t(m_child.processId()), SIGKILL);
        m_child.waitForFinished(10000);
    }
    qint64 pid() const { return m_child.processId(); }

private:
    QString answer(const QByteArray& prefix)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000) {
            m_out += m_child.readAllStandardOutput();
            const qsizetype at = m_out.indexOf(prefix);
            const qsizetype end = at < 0 ? -1 : m_out.indexOf('\n', at);
            if (end >= 0) {
                const QString told = QString::fromLatin1(m_out.mid(at + prefix.size(), end - at - prefix.size())).trimmed();
                m_out.remove(0, end + 1);
                return told;
            }
            if (m_child.state() == QProcess::NotRunning)
                return QString();
            m_child.waitForReadyRead(50);
        }
        return QString();
    }

    QTemporaryDir m_runtime;
    QProcess m_child;
    QByteArray m_out;
};

const char* name(SingleInstanceLock::Result r)
{
    switch (r) {
    case SingleInstanceLock::Result::Acquired:
        return "Acquired";
    case SingleInstanceLock::Result::HeldElsewhere:
        return "HeldElsewhere";
    case SingleInstanceLock::Result::HeldOnOtherHost:
        return "HeldOnOtherHost";
    case SingleInstanceLock::Result::CannotCreate:
        return "CannotCreate";
    case SingleInstanceLock::Result::CannotWrite:
        return "CannotWrite";
    }
    return "?";
}

// The lock file of a copy on another machine, as QLockFile and this build write it.
QByteArray otherMachine()
{
    return "4711\nkobrinta\nrechner-im-keller\n0f0f0f0f0f0f4f0f8f0f0f0f0f0f0f0f\n"
           "1e1e1e1e-1e1e-4e1e-8e1e-1e1e1e1e1e1e\n";
}

// The id of a process of this host that has ended.
qint64 deadPid()
{
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    const qint64 pid = gone.processId();
    gone.waitForFinished(10000);
    return pid ? pid : 999999;
}

class InstanceLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.path() + QLatin1Char('/');
    }
    void TearDown() override { useFileSystem(FileSystem::Local); }
    QString lockPath() const { return m_folder + kNames.lockFile; }
    // The locks of this machine left in this process's runtime folder: none once freed.
    static QStringList machineLocks()
    {
        return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).entryList({kNames.machineLockPrefix + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden | QDir::System);
    }
    // The lock file's time set back by that many seconds, as a copy that stopped touching it
    // leaves it.
    void ageLockFile(qint64 seconds) const
    {
        const time_t then = ::time(nullptr) - time_t(seconds);
        const struct utimbuf times {then, then};
        ASSERT_EQ(::utime(QFile::encodeName(lockPath()).constData(), &times), 0);
    }
    // What the lock left in the folder besides the lock file: nothing, once it was freed.
    QStringList leftovers() const
    {
        QStringList names = QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(kNames.lockFile);
        return names;
    }

    QTemporaryDir m_dir;
    QString m_folder;
    // Another data folder and a copy that holds it, for the tests that need one.
    QTemporaryDir m_otherDir;
    std::unique_ptr<Holder> m_other;
};

// Every behaviour of the lock, on every file system.
class InstanceLockOnEveryFileSystem : public InstanceLock, public ::testing::WithParamInterface<FileSystem> {
protected:
    void SetUp() override
    {
        InstanceLock::SetUp();
        useFileSystem(GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(, InstanceLockOnEveryFileSystem,
                         ::testing::Values(FileSystem::Local, FileSystem::WithoutKernelLock, FileSystem::WithoutLinks),
                         [](const ::testing::TestParamInfo<FileSystem>& info) {
                             return std::string(info.param == FileSystem::Local ? "KernelLockWorks"
                                                : info.param == FileSystem::WithoutKernelLock ? "KernelLockFails"
                                                                                               : "NoHardLinks");
                         });

} // namespace

// Not a test of its own: the other process of the tests below.
TEST(InstanceLockChild, Hold)
{
    const QString folder = qEnvironmentVariable(kHolderFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the holder of the lock tests";
    useFileSystem(FileSystem(qEnvironmentVariableIntValue(kHolderFileSystem)));
    const auto setHostName = [](const QByteArray& host) {
        return ::sethostname(host.constData(), size_t(host.size())) == 0;
    };
    if (qEnvironmentVariableIsSet(kHolderHostName)
        && (::unshare(CLONE_NEWUTS) != 0 || !setHostName(qgetenv(kHolderHostName)))) {
        std::printf("LOCK NoHostName\n");
        std::fflush(stdout);
        return;
    }
    SingleInstanceLock lock(kNames);
    const qint64 startsAt = qEnvironmentVariable(kHolderStartsAt).toLongLong();
    if (startsAt > QDateTime::currentMSecsSinceEpoch() + 20)
        QThread::msleep(static_cast<unsigned long>(startsAt - QDateTime::currentMSecsSinceEpoch() - 20));
    while (QDateTime::currentMSecsSinceEpoch() < startsAt)
        std::this_thread::yield();
    std::printf("LOCK %s\n", name(lock.acquire(folder)));
    std::fflush(stdout);
    char line[512];
    while (std::fgets(line, sizeof line, stdin)) {
        const QByteArray command = QByteArray(line).trimmed();
        QByteArray done = "?";
        if (command == "refresh") {
            const SingleInstanceLock::Renewal r = lock.refresh();
            done = r == SingleInstanceLock::Renewal::Renewed ? "Renewed"
                   : r == SingleInstanceLock::Renewal::GivenUp ? "GivenUp" : "Failed";
        } else if (command == "release") {
            lock.release();
            done = "Released";
        } else if (command.startsWith("host ")) {
            done = setHostName(command.mid(5)) ? "Renamed" : "NotRenamed";
        }
        std::printf("DONE %s\n", done.constData());
        std::fflush(stdout);
    }
    for (;;)
        QThread::sleep(1);
}

TEST_P(InstanceLockOnEveryFileSystem, ALockFileThatNoProcessHoldsIsTakenOver)
{
    const auto holder = [](qint64 pid, const QByteArray& program, const QByteArray& boot) {
        return QByteArray::number(pid) + '\n' + program + '\n' + QSysInfo::machineHostName().toUtf8() + '\n'
               + QSysInfo::machineUniqueId() + '\n' + boot + '\n';
    };
    // What a power loss, a crash or a renamed machine leaves behind: none of it is a running copy.
    const auto content = [this](const QByteArray& bytes) { return [this, bytes] { writeBytes(lockPath(), bytes); }; };
    const struct {
        const char* what;
        std::function<void()> leave;
    } cases[] = {
        {"empty", content(QByteArray())},
        {"garbage", content(QByteArray(300, '\xA7'))},
        {"another machine's copy that has not touched it for two days",
         [this] {
             writeBytes(lockPath(), otherMachine());
             ageLockFile(2 * 24 * 3600);
         }},
        {"another host's copy of an earlier build, not touched for two days",
         [this] {
             writeBytes(lockPath(), "4711\nkobrinta\nein-anderer-rechner\n");
             ageLockFile(2 * 24 * 3600);
         }},
        {"a dead process of this host", content(holder(deadPid(), "kobrinta", QSysInfo::bootUniqueId()))},
        {"a process of an earlier boot whose id now runs",
         content(holder(::getppid(), "kobrinta", "0f0f0f0f-0000-4000-8000-000000000000"))},
        {"a running process of this boot that is another program",
         content(holder(::getppid(), "kobrinta", QSysInfo::bootUniqueId()))},
        {"this process, which holds no lock",
         content(holder(QCoreApplication::applicationPid(), QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8(),
                        QSysInfo::bootUniqueId()))},
        {"a dead process's file that another account left read-only",
         [this, holder] {
             writeBytes(lockPath(), holder(deadPid(), "kobrinta", QSysInfo::bootUniqueId()));
             ASSERT_TRUE(QFile::setPermissions(lockPath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup
                                                              | QFileDevice::ReadOther));
         }},
        {"a process id that another copy of the program, holding another data folder, got after the holder ended",
         [this] {
             m_other = std::make_unique<Holder>(m_otherDir.path() + QLatin1Char('/'), GetParam());
             ASSERT_EQ(m_other->result(), QStringLiteral("Acquired"));
             QByteArray file = readBytes(m_otherDir.path() + QLatin1Char('/') + kNames.lockFile);
             QList<QByteArray> lines = file.split('\n');
             ASSERT_GE(lines.size(), 6);
             lines[5] = QByteArray::number(lines[5].toLongLong() + 1);
             writeBytes(lockPath(), lines.join('\n'));
         }},
        {"a copy killed while it held the lock",
         [this] {
             Holder killed(m_folder, GetParam());
             ASSERT_EQ(killed.result(), QStringLiteral("Acquired"));
             killed.killHard();
             ASSERT_TRUE(QFileInfo::exists(lockPath()));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(lockPath());
        OrdinaryRights ordinary;
        c.leave();

        SingleInstanceLock lock(kNames);
        EXPECT_EQ(lock.acquire(m_folder), SingleInstanceLock::Result::Acquired);
        EXPECT_TRUE(lock.held());
        // The file now names this process.
        EXPECT_TRUE(readBytes(lockPath()).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
        lock.release();
        EXPECT_FALSE(lock.held());
        EXPECT_FALSE(QFileInfo::exists(lockPath()));
        EXPECT_EQ(leftovers(), QStringList());
        EXPECT_EQ(machineLocks(), QStringList());
    }
}

TEST_P(InstanceLockOnEveryFileSystem, ALiveHolderKeepsItUntilItIsKilled)
{
    Holder running(m_folder, GetParam());
    ASSERT_EQ(running.result(), QStringLiteral("Acquired"));

    SingleInstanceLock second(kNames);
    EXPECT_EQ(second.acquire(m_folder), SingleInstanceLock::Result::HeldElsewhere);
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(readBytes(lockPath()).startsWith(QByteArray::number(running.pid()) + '\n'));

    running.killHard();
    EXPECT_EQ(second.acquire(m_folder), SingleInstanceLock::Result::Acquired);
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(InstanceLock, AStartingCopyOfAnEarlierBuildAndThisOneSeeEachOther)
{
    // Earlier builds held the lock with QLockFile, which also takes the kernel's lock.
    {
        QLockFile earlier(lockPath());
        earlier.setStaleLockTime(0);
        ASSERT_TRUE(earlier.tryLock(0));
        SingleInstanceLock lock(kNames);
        EXPECT_EQ(lock.acquire(m_folder), SingleInstanceLock::Result::HeldElsewhere);
    }
    // While this build runs, an earlier one refuses to start; once it was killed, the file
    // names a dead process and the earlier build starts.
    Holder running(m_folder);
    ASSERT_EQ(running.result(), QStringLiteral("Acquired"));
    QLockFile earlier(lockPath());
    earlier.setStaleLockTime(0);
    EXPECT_FALSE(earlier.tryLock(0));
    running.killHard();
    EXPECT_TRUE(earlier.tryLock(0));
}

TEST_P(InstanceLockOnEveryFileSystem, OfStartsAtTheSameMomentExactlyOneWins)
{
    constexpr int kStarts = 8;
    for (int round = 0; round < 20; ++round) {
        std::deque<SingleInstanceLock> locks;
        for (int i = 0; i < kStarts; ++i)
            locks.emplace_back(kNames);
        std::vector<SingleInstanceLock::Result> results(kStarts);
        std::atomic<bool> go{false};
        std::vector<std::thread> starts;
        for (int i = 0; i < kStarts; ++i)
            starts.emplace_back([&, i] {
                while (!go.load())
                    std::this_thread::yield();
                results[size_t(i)] = locks[size_t(i)].acquire(m_folder);
            });
        go = true;
        for (std::thread& t : starts)
            t.join();
        int won = 0;
        for (SingleInstanceLock::Result r : results) {
            won += r == SingleInstanceLock::Result::Acquired;
            EXPECT_NE(r, SingleInstanceLock::Result::CannotCreate);
        }
        EXPECT_EQ(won, 1) << "round " << round;
    }
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_P(InstanceLockOnEveryFileSystem, ACopyThatEndsWhileAnotherStartsNeverLeavesTwoHolders)
{
    // Each ending copy removes the file; a start that opened the old file just before must
    // not take the lock of a file that no longer has the name while another takes the new one.
    constexpr int kCopies = 6;
    std::atomic<int> holders{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> wins{0};
    std::vector<std::thread> copies;
    for (int i = 0; i < kCopies; ++i)
        copies.emplace_back([&] {
            SingleInstanceLock lock(kNames);
            for (int n = 0; n < 1500; ++n) {
                if (lock.acquire(m_folder) != SingleInstanceLock::Result::Acquired)
                    continue;
                ++wins;
                if (holders.fetch_add(1) != 0)
                    ++overlaps;
                std::this_thread::yield();
                holders.fetch_sub(1);
                lock.release();
            }
        });
    for (std::thread& t : copies)
        t.join();
    EXPECT_GT(wins.load(), 0);
    EXPECT_EQ(overlaps.load(), 0);
}

TEST_P(InstanceLockOnEveryFileSystem, SomethingThatIsNoLockFileCannotBeUsed)
{
    QDir().mkpath(lockPath());
    SingleInstanceLock lock(kNames);
    EXPECT_EQ(lock.acquire(m_folder), SingleInstanceLock::Result::CannotCreate);
    QDir().rmdir(lockPath());

    ASSERT_TRUE(QFile::link(m_folder + QStringLiteral("gone"), lockPath()));
    EXPECT_EQ(lock.acquire(m_folder), SingleInstanceLock::Result::CannotCreate);
    EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("gone")));
    QFile::remove(lockPath());

    EXPECT_EQ(lock.acquire(m_folder + QStringLiteral("missing/")), SingleInstanceLock::Result::CannotCreate);
    EXPECT_FALSE(lock.held());
}

// Where the data folder's file system gives no kernel lock (a network home whose lock service
// does not answer) for one copy and gives it to another (the service came back, or the other
// copy's never failed), the copy that holds the lock by its file alone still keeps every other
// out, also one that cannot see its lock of this machine.
TEST_F(InstanceLock, ACopyThatHoldsTheLockByItsFileAloneKeepsOutTheNextStart)
{
    const struct {
        const char* what;
        FileSystem holder;
        FileSystem starter;
        RuntimeFolder runtime;
    } cases[] = {
        {"the holder's kernel lock fails", FileSystem::WithoutKernelLock, FileSystem::Local, RuntimeFolder::Shared},
        {"the holder's kernel lock fails, its runtime folder is another", FileSystem::WithoutKernelLock, FileSystem::Local,
         RuntimeFolder::OwnForTheHolder},
        {"the starter's kernel lock fails, the holder's runtime folder is another", FileSystem::Local,
         FileSystem::WithoutKernelLock, RuntimeFolder::OwnForTheHolder},
        {"both kernel locks fail, the holder's runtime folder is another", FileSystem::WithoutKernelLock, FileSystem::WithoutKernelLock,
         RuntimeFolder::OwnForTheHolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Holder running(m_folder, c.holder, c.runtime);
        ASSERT_EQ(running.result(), QStringLiteral("Acquired"));

        useFileSystem(c.starter);
        SingleInstanceLock second(kNames);
        EXPECT_EQ(second.acquire(m_folder), SingleInstanceLock::Result::HeldElsewhere);
        EXPECT_FALSE(second.held());
        // The refusal and the file name the running copy.
        EXPECT_EQ(second.refusingHolder().pid, running.pid());
        EXPECT_TRUE(second.refusingHolder().thisMachine);
        EXPECT_EQ(SingleInstanceLock(kNames).holder(m_folder).pid, running.pid());
        EXPECT_TRUE(readBytes(lockPath()).startsWith(QByteArray::number(running.pid()) + '\n'));

        running.killHard();
        EXPECT_EQ(second.acquire(m_folder), SingleInstanceLock::Result::Acquired);
        second.release();
        useFileSystem(FileSystem::Local);
        EXPECT_EQ(leftovers(), QStringList());
    }
}

// A copy on another machine that shares the home has its own runtime folder and may hold no
// kernel lock here; all a start sees of it is its lock file, which the running copy keeps
// touching. While the file is fresh (11 hours untouched is fresh) the start is refused, naming
// that machine; once nobody touched it for 13 hours (the machine was switched off under the
// running copy) the start takes it over.
TEST_P(InstanceLockOnEveryFileSystem, ACopyOnAnotherMachineRefusesTheStartUntilItsFileWasLeftForLong)
{
    const struct {
        const char* what;
        QByteArray file;
    } machines[] = {
        {"a copy of this build", otherMachine()},
        // Two machines of one name told apart by their machine ids.
        {"a copy on a machine of this one's name",
         "4711\nkobrinta\n" + QSysInfo::machineHostName().toUtf8() + "\n0f0f0f0f0f0f4f0f8f0f0f0f0f0f0f0f\n\n"},
        // A machine made from this one's system image: it carries this machine's id, yet its
        // own name, and it has booted on its own.
        {"a copy on a machine made from this one's image",
         "4711\nkobrinta\nzweitrechner-aus-abbild\n" + QSysInfo::machineUniqueId()
             + "\n1e1e1e1e-1e1e-4e1e-8e1e-1e1e1e1e1e1e\n12345\n"},
    };
    for (const auto& m : machines) {
        SCOPED_TRACE(m.what);
        writeBytes(lockPath(), m.file);
        const QString host = QString::fromUtf8(m.file.split('\n')[2]);
        for (const qint64 age : {qint64(0), qint64(11) * 3600}) {
            SCOPED_TRACE(age);
            ageLockFile(age);
            SingleInstanceLock start(kNames);
            EXPECT_EQ(start.acquire(m_folder), SingleInstanceLock::Result::HeldOnOtherHost);
            EXPECT_FALSE(start.held());
            EXPECT_EQ(start.refusingHolder().host, host);
            EXPECT_EQ(start.refusingHolder().pid, 4711);
            EXPECT_FALSE(start.refusingHolder().thisMachine);
            EXPECT_EQ(readBytes(lockPath()), m.file);
            EXPECT_EQ(machineLocks(), QStringList());
        }
        ageLockFile(13 * 3600);
        SingleInstanceLock start(kNames);
        EXPECT_EQ(start.acquire(m_folder), SingleInstanceLock::Result::Acquired);
        EXPECT_TRUE(readBytes(lockPath()).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
        EXPECT_TRUE(SingleInstanceLock(kNames).holder(m_folder).thisMachine);
        start.release();
        EXPECT_FALSE(QFileInfo::exists(lockPath()));
    }
}

// The running copy keeps its lock file fresh for the other machines: a file left alone for two
// days is fresh again once touched.
TEST_P(InstanceLockOnEveryFileSystem, TheHolderKeepsItsLockFileFresh)
{
    SingleInstanceLock running(kNames);
    ASSERT_EQ(running.acquire(m_folder), SingleInstanceLock::Result::Acquired);
    ageLockFile(2 * 24 * 3600);
    running.refresh();
    const QDateTime touched = QFileInfo(lockPath()).lastModified();
    EXPECT_GT(touched, QDateTime::currentDateTime().addSecs(-3600));
    // What the file names stays as it was.
    EXPECT_TRUE(readBytes(lockPath()).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
    running.release();
    running.refresh();
    EXPECT_FALSE(QFileInfo::exists(lockPath()));
}

// Whoever deleted the running copy's lock file or put another in its place: at its next
// refresh the running copy names itself there again, and a start that cannot see its lock of
// this machine (another runtime folder, another machine) is refused once more.
TEST_P(InstanceLockOnEveryFileSystem, TheHolderMakesItsLockFileAgainWhenItWentOrNamesAnother)
{
    const struct {
        const char* what;
        std::function<void()> meddle;
    } cases[] = {
        {"deleted", [this] { ASSERT_TRUE(QFile::remove(lockPath())); }},
        {"replaced by another machine's old file",
         [this] {
             ASSERT_TRUE(QFile::remove(lockPath()));
             writeBytes(lockPath(), otherMachine());
             ageLockFile(2 * 24 * 3600);
         }},
        {"overwritten with a dead process's name",
         [this] {
             QFile file(lockPath());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(QByteArray::number(deadPid()) + "\nkobrinta\n" + QSysInfo::machineHostName().toUtf8() + '\n');
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SingleInstanceLock running(kNames);
        ASSERT_EQ(running.acquire(m_folder), SingleInstanceLock::Result::Acquired);
        c.meddle();

        EXPECT_EQ(running.refresh(), SingleInstanceLock::Renewal::Renewed);
        EXPECT_TRUE(running.held());
        EXPECT_TRUE(readBytes(lockPath()).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
        EXPECT_GT(QFileInfo(lockPath()).lastModified(), QDateTime::currentDateTime().addSecs(-3600));
        EXPECT_EQ(leftovers(), QStringList());
        {
            Holder elsewhere(m_folder, GetParam(), RuntimeFolder::OwnForTheHolder);
            EXPECT_EQ(elsewhere.result(), QStringLiteral("HeldElsewhere"));
        }
        running.release();
        EXPECT_FALSE(QFileInfo::exists(lockPath()));
    }
}

// Two copies that both run on one data folder: the first one's lock file was deleted while it
// ran (by hand, by a clean-up), and a copy started from another runtime folder (a session over
// ssh, another machine) took the folder. The one that took it first keeps it: at its renewal it
// puts its file back, and the later one, at its own, gives the folder up naming the first.
TEST_P(InstanceLockOnEveryFileSystem, OfTwoRunningCopiesTheOneThatTookTheFolderLaterGivesItUp)
{
    using Renewal = SingleInstanceLock::Renewal;
    for (const bool thisOneFirst : {true, false}) {
        SCOPED_TRACE(thisOneFirst ? "this copy took the folder first" : "the other copy took it first");
        SingleInstanceLock here(kNames);
        std::unique_ptr<Holder> other;
        if (thisOneFirst)
            ASSERT_EQ(here.acquire(m_folder), SingleInstanceLock::Result::Acquired);
        else
            other = std::make_unique<Holder>(m_folder, GetParam(), RuntimeFolder::OwnForTheHolder);
        ASSERT_TRUE(other == nullptr || other->result() == QStringLiteral("Acquired"));
        ASSERT_TRUE(QFile::remove(lockPath()));
        QThread::msleep(5);
        if (thisOneFirst) {
            other = std::make_unique<Holder>(m_folder, GetParam(), RuntimeFolder::OwnForTheHolder);
            ASSERT_EQ(other->result(), QStringLiteral("Acquired"));
            EXPECT_EQ(here.refresh(), Renewal::Renewed);
            EXPECT_EQ(other->ask("refresh"), QStringLiteral("GivenUp"));
            EXPECT_TRUE(here.held());
            EXPECT_EQ(SingleInstanceLock(kNames).holder(m_folder).pid, QCoreApplication::applicationPid());
        } else {
            ASSERT_EQ(here.acquire(m_folder), SingleInstanceLock::Result::Acquired);
            EXPECT_EQ(other->ask("refresh"), QStringLiteral("Renewed"));
            EXPECT_EQ(here.refresh(), Renewal::GivenUp);
            EXPECT_FALSE(here.held());
            EXPECT_EQ(here.refusingHolder().pid, other->pid());
            EXPECT_TRUE(here.refusingHolder().thisMachine);
            EXPECT_EQ(SingleInstanceLock(kNames).holder(m_folder).pid, other->pid());
            // Given up, it holds nothing: the next renewal leaves the first one's file alone.
            EXPECT_EQ(here.refresh(), Renewal::Renewed);
            EXPECT_EQ(SingleInstanceLock(kNames).acquire(m_folder), SingleInstanceLock::Result::HeldElsewhere);
        }
        EXPECT_EQ(leftovers(), QStringList());
        other.reset();
        here.release();
        QFile::remove(lockPath());
    }
}

// "This machine" is its machine id and its boot, whatever its host name says: that changes
// under a running copy (DHCP, NetworkManager, hostnamectl) and may hold a line feed. A copy
// that took the lock under one name runs on this machine under any other, and its lock file
// goes at its end also when the name changed meanwhile; a dead copy's file that names the
// machine's old name is taken over at once.
TEST_P(InstanceLockOnEveryFileSystem, ThisMachineIsItsIdAndBootWhateverItsHostNameSays)
{
    if (QSysInfo::machineUniqueId().isEmpty() || QSysInfo::bootUniqueId().isEmpty())
        GTEST_SKIP() << "this system tells no machine id or boot id";
    const struct {
        const char* what;
        QString nameAtTheStart;
        QByteArray nameAtTheEnd;
        QString hostNamed;  // as the lock names it
    } names[] = {
        {"renamed while it runs", QStringLiteral("alter-name"), "neuer-name", QStringLiteral("alter-name")},
        {"a line feed in the name", QStringLiteral("vm\nzweite-zeile"), "vm", QStringLiteral("vm\\x0azweite-zeile")},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.what);
        Holder running(m_folder, GetParam(), RuntimeFolder::OwnForTheHolder, 0, n.nameAtTheStart);
        const QString result = running.result();
        if (result == QStringLiteral("NoHostName"))
            GTEST_SKIP() << "no host name of its own for a process here (it takes root)";
        ASSERT_EQ(result, QStringLiteral("Acquired"));
        SingleInstanceLock start(kNames);
        EXPECT_EQ(start.acquire(m_folder), SingleInstanceLock::Result::HeldElsewhere);
        EXPECT_EQ(start.refusingHolder().pid, running.pid());
        EXPECT_EQ(start.refusingHolder().host, n.hostNamed);
        EXPECT_TRUE(start.refusingHolder().thisMachine);
        EXPECT_FALSE(start.refusingHolder().hostOfThisName);

        EXPECT_EQ(running.ask("host " + n.nameAtTheEnd), QStringLiteral("Renamed"));
        EXPECT_EQ(running.ask("refresh"), QStringLiteral("Renewed"));
        EXPECT_EQ(SingleInstanceLock(kNames).holder(m_folder).pid, running.pid());
        EXPECT_EQ(running.ask("release"), QStringLiteral("Released"));
        EXPECT_FALSE(QFileInfo::exists(lockPath()));
        EXPECT_EQ(leftovers(), QStringList());
    }
    writeBytes(lockPath(), QByteArray::number(deadPid()) + "\nkobrinta\nalter-name\n" + QSysInfo::machineUniqueId() + '\n'
                               + QSysInfo::bootUniqueId() + "\n12345\n");
    SingleInstanceLock start(kNames);
    EXPECT_EQ(start.acquire(m_folder), SingleInstanceLock::Result::Acquired);
}

// An update replaces the running copy's program on disk; the system then shows the process's
// program as "kobrinta (deleted)". That copy still runs: also once it made its lock file again,
// a start from another runtime folder is refused.
TEST_P(InstanceLockOnEveryFileSystem, ACopyWhoseProgramAnUpdateReplacedStillHoldsTheFolder)
{
    QTemporaryDir installed;
    const QString program = installed.path() + QStringLiteral("/kobrinta");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
    Holder running(m_folder, GetParam(), RuntimeFolder::OwnForTheHolder, 0, QString(), program);
    ASSERT_EQ(running.result(), QStringLiteral("Acquired"));
    // The package manager puts the new program in place of the old.
    ASSERT_TRUE(QFile::remove(program));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
    ASSERT_TRUE(QFile::remove(lockPath()));
    EXPECT_EQ(running.ask("refresh"), QStringLiteral("Renewed"));
    EXPECT_EQ(SingleInstanceLock(kNames).holder(m_folder).program, QStringLiteral("kobrinta"));

    SingleInstanceLock start(kNames);
    EXPECT_EQ(start.acquire(m_folder), SingleInstanceLock::Result::HeldElsewhere);
    EXPECT_EQ(start.refusingHolder().pid, running.pid());
}

// Where the file system makes no hard links, a start creates the lock file empty and writes
// its name into it a moment later. A start that finds such a file just made waits for the name
// rather than take the file over.
TEST_P(InstanceLockOnEveryFileSystem, AStartWaitsForTheNameOfALockFileJustMade)
{
    m_other = std::make_unique<Holder>(m_otherDir.path() + QLatin1Char('/'), GetParam());
    ASSERT_EQ(m_other->result(), QStringLiteral("Acquired"));
    const QByteArray running = readBytes(m_otherDir.path() + QLatin1Char('/') + kNames.lockFile);
    writeBytes(lockPath(), QByteArray());
    std::thread writer([this, running] {
        QThread::msleep(300);
        QFile made(lockPath());
        if (made.open(QIODevice::ReadWrite))
            made.write(running);
    });
    SingleInstanceLock start(kNames);
    EXPECT_EQ(start.acquire(m_folder), SingleInstanceLock::Result::HeldElsewhere);
    EXPECT_EQ(start.refusingHolder().pid, m_other->pid());
    writer.join();
}

// Starts at one moment, each with a runtime folder of its own (sessions with and without
// $XDG_RUNTIME_DIR, or several machines), where only the data folder's file can decide:
// exactly one runs.
TEST_P(InstanceLockOnEveryFileSystem, OfStartsInSeveralRuntimeFoldersAtTheSameMomentExactlyOneWins)
{
    constexpr int kStarts = 6;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const qint64 startsAt = QDateTime::currentMSecsSinceEpoch() + 1000;
        std::vector<std::unique_ptr<Holder>> starts;
        for (int i = 0; i < kStarts; ++i)
            starts.push_back(std::make_unique<Holder>(m_folder, GetParam(), RuntimeFolder::OwnForTheHolder, startsAt));
        int won = 0;
        for (const auto& start : starts) {
            const QString result = start->result();
            EXPECT_TRUE(result == QStringLiteral("Acquired") || result == QStringLiteral("HeldElsewhere")) << result.toStdString();
            won += result == QStringLiteral("Acquired");
        }
        EXPECT_EQ(won, 1);
        starts.clear();
        QFile::remove(lockPath());
        EXPECT_EQ(leftovers(), QStringList());
    }
}

// A start that cannot write its name into a lock file of its own (a full disk, a quota) does
// not run as holder: it would hold an empty file, which any other start takes over.
TEST_P(InstanceLockOnEveryFileSystem, AStartThatCannotWriteItsNameDoesNotHoldTheLock)
{
    const struct {
        const char* what;
        QByteArray before;  // the lock file there before; none when null
    } cases[] = {
        {"no lock file yet", QByteArray()},
        {"a dead process's lock file", QByteArray::number(deadPid()) + "\nkobrinta\n" + QSysInfo::machineHostName().toUtf8() + '\n'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.before.isNull())
            writeBytes(lockPath(), c.before);
        SingleInstanceLock start(kNames);
        const SingleInstanceLock::Result result = underFileSizeLimit(0, [&] { return start.acquire(m_folder); });
        EXPECT_EQ(result, SingleInstanceLock::Result::CannotWrite);
        EXPECT_EQ(start.writeError(), EFBIG);
        EXPECT_FALSE(start.held());
        EXPECT_EQ(QFileInfo::exists(lockPath()), !c.before.isNull());
        if (!c.before.isNull()) {
            EXPECT_EQ(readBytes(lockPath()), c.before);
        }
        EXPECT_EQ(leftovers(), QStringList());
        EXPECT_EQ(machineLocks(), QStringList());

        // Once the disk takes the file again, the start holds the lock.
        EXPECT_EQ(start.acquire(m_folder), SingleInstanceLock::Result::Acquired);
        start.release();
    }
}

namespace {

volatile sig_atomic_t g_alarmRang = 0;

extern "C" void onAlarm(int)
{
    g_alarmRang = 1;
}

// Runs what may hang under an alarm that breaks a waiting system call off (no SA_RESTART), and
// tells whether it rang.
bool rangDuring(const std::function<void()>& what)
{
    struct sigaction action {};
    struct sigaction old {};
    action.sa_handler = onAlarm;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, &old);
    g_alarmRang = 0;
    ::alarm(5);
    what();
    ::alarm(0);
    ::sigaction(SIGALRM, &old, nullptr);
    return g_alarmRang != 0;
}

} // namespace

// A FIFO in the lock file's place that an ordinary user may only read: an open for reading
// waits for a writer for ever. The start is refused at once as something that is no lock file.
TEST_P(InstanceLockOnEveryFileSystem, AReadOnlyFifoAsLockFileDoesNotHangTheStart)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(lockPath()).constData(), 0400), 0);
    OrdinaryRights ordinary;
    SingleInstanceLock lock(kNames);
    SingleInstanceLock::Result result = SingleInstanceLock::Result::Acquired;
    SingleInstanceLock::Holder named;
    EXPECT_FALSE(rangDuring([&] {
        result = lock.acquire(m_folder);
        named = SingleInstanceLock(kNames).holder(m_folder);
    }));
    EXPECT_EQ(result, SingleInstanceLock::Result::CannotCreate);
    EXPECT_EQ(named.pid, 0);
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(machineLocks(), QStringList());
}

// What a process that died between making its own file beside the lock file and renaming it
// left behind goes at the next start; what a live process may still be using, or what is not
// of that very form, stays.
TEST_P(InstanceLockOnEveryFileSystem, AStartRemovesOnlyTheFilesThatDeadStartsLeftBesideTheLockFile)
{
    const bool locksWork = GetParam() != FileSystem::WithoutKernelLock;
    const QByteArray deadHere = QByteArray::number(deadPid()) + "\nkobrinta\n" + QSysInfo::machineHostName().toUtf8()
                                + '\n' + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';
    // The file of a copy that runs now, with all it names (its program, its start time).
    m_other = std::make_unique<Holder>(m_otherDir.path() + QLatin1Char('/'), GetParam());
    ASSERT_EQ(m_other->result(), QStringLiteral("Acquired"));
    const QByteArray live = readBytes(m_otherDir.path() + QLatin1Char('/') + kNames.lockFile);
    ASSERT_TRUE(live.startsWith(QByteArray::number(m_other->pid()) + '\n'));

    const qint64 hour = 3600;
    const struct {
        const char* name;
        QByteArray content;
        qint64 age;       // seconds
        bool writerHolds; // its writer still holds the kernel's lock on it
        bool goes;
    } cases[] = {
        {"kobtest.lock.tmp-Ab3dE5gH", deadHere, 0, false, true},
        {"kobtest.lock.tmp-00000000", deadHere, hour, false, true},
        {"kobtest.lock.tmp-LiveCopy", live, hour, false, false},
        // Its writer is still at work: a file system without the kernel's lock cannot tell.
        {"kobtest.lock.tmp-zzzzzzzz", deadHere, 0, true, !locksWork},
        {"kobtest.lock.tmp-JustMade", QByteArray(), 0, false, false},
        {"kobtest.lock.tmp-LongLeft", QByteArray(), hour, false, true},
        {"kobtest.lock.tmp-Garbage1", QByteArray(300, '\xA7'), hour, false, true},
        {"kobtest.lock.tmp-Elsewher", otherMachine(), 60, false, false},
        {"kobtest.lock.tmp-Elsewhe2", otherMachine(), hour, false, true},
        {"kobtest.lock.tmp-Ab3dE5g", deadHere, hour, false, false},
        {"kobtest.lock.tmp-Ab3dE5gHi", deadHere, hour, false, false},
        {"kobtest.lock.tmp-Ab3d_5gH", deadHere, hour, false, false},
        {"kobtest.lock.tmp-Ab3dE5gH.txt", deadHere, hour, false, false},
        {"anderes.lock.tmp-Ab3dE5gH", deadHere, hour, false, false},
        {"kobtest.lock.kobrinta-tmp-Ab3dE5", deadHere, hour, false, false},
        {"kobtest.lock", deadHere, hour, false, false},
    };
    std::vector<int> writers;
    for (const auto& c : cases) {
        const QString path = m_folder + QString::fromLatin1(c.name);
        writeBytes(path, c.content);
        if (c.age != 0) {
            const time_t then = ::time(nullptr) - time_t(c.age);
            const struct utimbuf times {then, then};
            ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
        }
        if (c.writerHolds) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
            writers.push_back(fd);
        }
    }
    // A link of that form and a folder of that form are nobody's files.
    ASSERT_TRUE(QFile::link(m_folder + QStringLiteral("kobtest.lock.tmp-00000000"),
                            m_folder + QStringLiteral("kobtest.lock.tmp-LinkLink")));
    ASSERT_TRUE(QDir().mkpath(m_folder + QStringLiteral("kobtest.lock.tmp-Ordner12")));

    SingleInstanceLock(kNames).removeInterruptedClaims(m_folder);

    for (const auto& c : cases) {
        const QString path = m_folder + QString::fromLatin1(c.name);
        if (c.goes)
            EXPECT_FALSE(QFileInfo::exists(path)) << c.name;
        else
            EXPECT_EQ(readBytes(path), c.content) << c.name;
    }
    EXPECT_TRUE(QFileInfo(m_folder + QStringLiteral("kobtest.lock.tmp-LinkLink")).isSymLink());
    EXPECT_TRUE(QFileInfo(m_folder + QStringLiteral("kobtest.lock.tmp-Ordner12")).isDir());
    for (const int fd : writers)
        ::close(fd);
}
