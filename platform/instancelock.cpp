#include "platform/instancelock.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <mutex>
#include <set>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The holder as QLockFile writes it (process id, program name, host name, machine id, boot
// id), so that a copy of an earlier build, which trusts these lines, sees a running copy while
// this one lives and a dead one after it was killed.
QByteArray holderText()
{
    const QString program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
    return QByteArray::number(qint64(::getpid())) + '\n' + program.toUtf8() + '\n'
           + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n'
           + QSysInfo::bootUniqueId() + '\n';
}

// False when the file could not take it (a full disk, a file opened for reading only).
bool writeHolder(int fd)
{
    const QByteArray text = holderText();
    return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.constData(), size_t(text.size()), 0) == text.size();
}

// Never through a symbolic link: no copy of ours makes one, and a link to nowhere would create
// its target somewhere else. Never waiting: without O_NONBLOCK the open of a FIFO waits for a
// writer for ever; with it the open returns and the regular-file check that follows refuses
// what it opened. A lock file the user may read but not write (left by a start under another
// account) still carries a lock.
int openLockFile(const QByteArray& path, mode_t mode)
{
    constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | kFlags, mode);
    if (fd >= 0 || errno != EACCES)
        return fd;
    return ::open(path.constData(), O_RDONLY | kFlags);
}

SingleInstanceLock::KernelLockCall g_kernelLockCall = nullptr;

int kernelLock(int fd, int operation)
{
    return g_kernelLockCall ? g_kernelLockCall(fd, operation) : ::flock(fd, operation);
}

// The data folder's lock files that objects of this process hold: a file that names this
// process is held while one of them holds that very file (threads of one process share its id).
std::mutex g_heldMutex;
std::multiset<std::pair<dev_t, ino_t>> g_heldHere;

void noteHeld(const struct stat& st)
{
    const std::lock_guard<std::mutex> guard(g_heldMutex);
    g_heldHere.insert({st.st_dev, st.st_ino});
}

void noteFreed(const struct stat& st)
{
    const std::lock_guard<std::mutex> guard(g_heldMutex);
    const auto it = g_heldHere.find({st.st_dev, st.st_ino});
    if (it != g_heldHere.end())
        g_heldHere.erase(it);
}

bool heldHere(const struct stat& st)
{
    const std::lock_guard<std::mutex> guard(g_heldMutex);
    return g_heldHere.count({st.st_dev, st.st_ino}) > 0;
}

// What a lock file says of its holder.
struct Named {
    SingleInstanceLock::Holder holder;
    QByteArray bootId;
};

Named parse(const QByteArray& text)
{
    Named named;
    const QList<QByteArray> lines = text.split('\n');
    // QLockFile writes at least the process id, the program and the host, each ended by a
    // line break.
    if (lines.size() < 4)
        return named;
    bool ok = false;
    const qint64 pid = lines[0].toLongLong(&ok);
    if (!ok || pid <= 0 || pid > 0x7FFFFFFF)
        return named;
    named.holder.pid = pid;
    named.holder.program = QString::fromUtf8(lines[1]);
    named.holder.host = QString::fromUtf8(lines[2]);
    const QByteArray machineId = lines.size() > 4 ? lines[3] : QByteArray();
    named.bootId = lines.size() > 5 ? lines[4] : QByteArray();
    // The machine id tells two machines apart that carry the same name (two "localhost"s);
    // a file without one goes by the host name.
    const QByteArray ownMachineId = QSysInfo::machineUniqueId();
    if (!machineId.isEmpty() && !ownMachineId.isEmpty())
        named.holder.thisMachine = machineId == ownMachineId;
    else
        named.holder.thisMachine = named.holder.host.isEmpty() || named.holder.host == QSysInfo::machineHostName();
    return named;
}

Named readNamed(int fd)
{
    QByteArray text(4096, '\0');
    const ssize_t n = ::pread(fd, text.data(), size_t(text.size()), 0);
    text.truncate(n > 0 ? qsizetype(n) : 0);
    return parse(text);
}

// Whether the holder a file names runs here: a process of this machine's present boot, still
// there, and still the program that wrote the file (a process id is given anew after its
// process ended).
bool runsHere(const Named& named, const struct stat& st)
{
    const qint64 pid = named.holder.pid;
    if (pid == 0 || !named.holder.thisMachine)
        return false;
    if (!named.bootId.isEmpty() && named.bootId != QSysInfo::bootUniqueId())
        return false;
    if (pid == qint64(::getpid()))
        return heldHere(st);
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    QString program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))).fileName();
    // A program replaced by an update while it runs is still the one that runs.
    program.remove(QStringLiteral(" (deleted)"));
    return !program.isEmpty() && program == named.holder.program;
}

// A lock file of another machine's copy counts while that copy keeps touching it.
bool fresh(const struct stat& st)
{
    return ::time(nullptr) - st.st_mtime < time_t(SingleInstanceLock::kForeignLockStaleHours) * 3600;
}

// --- the lock of this machine -----------------------------------------------------------
//
// In the runtime folder ($XDG_RUNTIME_DIR; where that is not set, Qt's own private folder under
// the temporary folder), which lies on a local file system whose kernel lock always works.
// Its name comes from the data folder's canonical path, so that every way of reaching one
// folder meets one lock.

QByteArray machineLockPath(const QString& dataPath)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return QByteArray();
    const QFileInfo data(dataPath);
    const QString canonical = data.canonicalFilePath().isEmpty() ? data.absoluteFilePath() : data.canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256).toHex();
    return QFile::encodeName(folder) + "/kobrinta-" + hash.left(16) + ".lock";
}

enum class MachineLock { Held, Busy, None };

MachineLock lockMachine(const QByteArray& path, int* held)
{
    if (path.isEmpty())
        return MachineLock::None;
    // A copy that ends removes the file while it holds the lock; a start that opened it just
    // before then holds the lock of a nameless file and starts over.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = openLockFile(path, 0600);
        if (fd < 0)
            return MachineLock::None;
        struct stat locked {};
        if (::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
            ::close(fd);
            return MachineLock::None;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            ::close(fd);
            return busy ? MachineLock::Busy : MachineLock::None;
        }
        struct stat named {};
        if (::lstat(path.constData(), &named) == 0 && sameFile(named, locked)) {
            *held = fd;
            return MachineLock::Held;
        }
        ::close(fd);
    }
    return MachineLock::Busy;
}

// The name goes first, while the lock is still held, and only when it still is this file.
void unlockMachine(const QByteArray& path, int fd)
{
    struct stat locked {};
    struct stat named {};
    if (::fstat(fd, &locked) == 0 && ::lstat(path.constData(), &named) == 0 && sameFile(named, locked))
        ::unlink(path.constData());
    ::close(fd);
}

} // namespace

SingleInstanceLock::SingleInstanceLock() = default;

SingleInstanceLock::~SingleInstanceLock()
{
    release();
}

QString SingleInstanceLock::fileName()
{
    return QStringLiteral("kobrinta.lock");
}

SingleInstanceLock::Result SingleInstanceLock::acquire(const QString& dataPath)
{
    release();
    m_refusedBy = Holder();
    const QByteArray machinePath = machineLockPath(dataPath);
    if (lockMachine(machinePath, &m_machineFd) == MachineLock::Busy) {
        m_refusedBy = holder(dataPath);
        return Result::HeldElsewhere;
    }
    if (m_machineFd >= 0)
        m_machinePath = machinePath;
    const Result result = acquireInDataFolder(QFile::encodeName(dataPath + fileName()));
    if (result != Result::Acquired)
        release();
    return result;
}

SingleInstanceLock::Result SingleInstanceLock::acquireInDataFolder(const QByteArray& path)
{
    // As in the runtime folder, a start that locked a file whose name went meanwhile starts over.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = openLockFile(path, 0666);
        if (fd < 0)
            return Result::CannotCreate;
        struct stat locked {};
        if (::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
            ::close(fd);
            return Result::CannotCreate;
        }
        // Any failure but EWOULDBLOCK (ENOLCK, ENOSYS, EOPNOTSUPP, ...) means a file system
        // without the kernel's locks, such as a network home whose lock service does not
        // answer: the lock of this machine and what the file names have to do.
        if (kernelLock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            m_refusedBy = readNamed(fd).holder;
            ::close(fd);
            return m_refusedBy.pid != 0 && !m_refusedBy.thisMachine ? Result::HeldOnOtherHost : Result::HeldElsewhere;
        }
        struct stat named {};
        if (::lstat(path.constData(), &named) != 0 || !sameFile(named, locked)) {
            ::close(fd);
            continue;
        }
        // Also with the kernel's lock in hand: a copy that could not have it holds the lock by
        // its file alone, be it here or on another machine.
        const Named holder = readNamed(fd);
        const bool otherMachine = holder.holder.pid != 0 && !holder.holder.thisMachine;
        if (runsHere(holder, locked) || (otherMachine && fresh(locked))) {
            m_refusedBy = holder.holder;
            ::close(fd);
            return otherMachine ? Result::HeldOnOtherHost : Result::HeldElsewhere;
        }
        writeHolder(fd);
        // A holder that ended may have removed the name meanwhile; the file this start wrote
        // must be the one under the name.
        if (::lstat(path.constData(), &named) != 0 || !sameFile(named, locked)) {
            ::close(fd);
            continue;
        }
        noteHeld(locked);
        m_fd = fd;
        m_path = path;
        return Result::Acquired;
    }
    return Result::HeldElsewhere;
}

void SingleInstanceLock::release()
{
    if (m_fd >= 0) {
        // The name goes first, while the locks are still held, and only when it still is this
        // file and names this process: without the kernel's lock a copy on another machine
        // may have taken it over after a long silence.
        struct stat locked {};
        struct stat named {};
        if (::fstat(m_fd, &locked) == 0) {
            const Named holder = readNamed(m_fd);
            if (holder.holder.pid == qint64(::getpid()) && holder.holder.thisMachine
                && ::lstat(m_path.constData(), &named) == 0 && sameFile(named, locked))
                ::unlink(m_path.constData());
            noteFreed(locked);
        }
        ::close(m_fd);
        m_fd = -1;
        m_path.clear();
    }
    if (m_machineFd >= 0) {
        unlockMachine(m_machinePath, m_machineFd);
        m_machineFd = -1;
        m_machinePath.clear();
    }
}

bool SingleInstanceLock::held() const
{
    return m_fd >= 0;
}

void SingleInstanceLock::refresh()
{
    if (m_fd >= 0)
        ::futimens(m_fd, nullptr);
}

SingleInstanceLock::Holder SingleInstanceLock::holder(const QString& dataPath)
{
    const QByteArray path = QFile::encodeName(dataPath + fileName());
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Holder();
    struct stat st {};
    Holder found;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        found = readNamed(fd).holder;
    ::close(fd);
    return found;
}

void SingleInstanceLock::setKernelLockCall(KernelLockCall call)
{
    g_kernelLockCall = call;
}
