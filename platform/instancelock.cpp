#include "platform/instancelock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <cstdio>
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

// When the process started, in clock ticks after the boot (the 22nd field of its stat
// file); "" when it cannot be read. With the boot id it tells a process from a later one that
// got the same id.
QByteArray startTimeOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QByteArray();
    const QByteArray text = stat.read(4096);
    // The program's name in parentheses may hold blanks and parentheses of its own.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return QByteArray();
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    return fields.size() > 19 ? fields[19] : QByteArray();
}

const QByteArray& ownStartTime()
{
    static const QByteArray time = startTimeOf(qint64(::getpid()));
    return time;
}

// The holder as QLockFile writes it (process id, program name, host name, machine id, boot
// id), so that a copy of an earlier build, which trusts these lines, sees a running copy while
// this one lives and a dead one after it was killed; then this process's start time, a line
// QLockFile does not read.
QByteArray holderText()
{
    const QString program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
    return QByteArray::number(qint64(::getpid())) + '\n' + program.toUtf8() + '\n'
           + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n'
           + QSysInfo::bootUniqueId() + '\n' + ownStartTime() + '\n';
}

// Never through a symbolic link: no copy of ours makes one. Never waiting: without O_NONBLOCK
// the open of a FIFO waits for a writer for ever; with it the open returns and the
// regular-file check that follows refuses what it opened.
constexpr int kOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// The machine's lock, which the user's own starts alone make: opened for writing, made when
// missing.
int openMachineLockFile(const QByteArray& path)
{
    return ::open(path.constData(), O_RDWR | O_CREAT | kOpenFlags, 0600);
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
    QByteArray startTime;  // "" in files of earlier builds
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
    named.startTime = lines.size() > 6 ? lines[5] : QByteArray();
    // Another host name is another machine, whatever its machine id: machines made from one
    // system image share that id. The machine id tells apart two machines that carry the
    // same name (two "localhost"s).
    const QByteArray ownMachineId = QSysInfo::machineUniqueId();
    const bool sameHost = named.holder.host.isEmpty() || named.holder.host == QSysInfo::machineHostName();
    const bool sameId = machineId.isEmpty() || ownMachineId.isEmpty() || machineId == ownMachineId;
    named.holder.thisMachine = sameHost && sameId;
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
    // A process that started at another time got the id after the holder ended.
    if (!named.startTime.isEmpty()) {
        const QByteArray started = startTimeOf(pid);
        if (!started.isEmpty() && started != named.startTime)
            return false;
    }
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

QByteArray machineLockPath(const QString& dataPath, const QString& prefix)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return QByteArray();
    const QFileInfo data(dataPath);
    const QString canonical = data.canonicalFilePath().isEmpty() ? data.absoluteFilePath() : data.canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256).toHex();
    return QFile::encodeName(folder + QLatin1Char('/') + prefix) + hash.left(16) + ".lock";
}

enum class MachineLock { Held, Busy, None };

MachineLock lockMachine(const QByteArray& path, int* held)
{
    if (path.isEmpty())
        return MachineLock::None;
    // A copy that ends removes the file while it holds the lock; a start that opened it just
    // before then holds the lock of a nameless file and starts over.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = openMachineLockFile(path);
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

// --- claiming the data folder's lock file --------------------------------------------------

// A start's own files beside the lock file: its name, this marker and that many random letters
// and digits.
constexpr char kTemporaryMarker[] = ".tmp-";
constexpr int kTemporaryRandomChars = 8;

// A file of that form lives for a moment only; one older than this that names nobody its
// writer has left behind.
constexpr time_t kTemporaryGraceSeconds = 10 * 60;

// A name beside path for a start's own file, unused so far.
QByteArray temporaryName(const QByteArray& path)
{
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = path + kTemporaryMarker;
    for (int i = 0; i < kTemporaryRandomChars; ++i)
        name += kDigits[QRandomGenerator::system()->bounded(int(sizeof kDigits - 1))];
    return name;
}

// Swaps the two names' files in one step; false with errno when the file system cannot
// (EINVAL, ENOSYS: a network file system) or either is missing.
bool exchange(const QByteArray& a, const QByteArray& b)
{
    return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0;
}

enum class Claim { Won, Lost, Failed };

// Puts the start's own file (ownName) under path, where nothing is: a link fails when another
// start put its file there first.
Claim claimFree(const QByteArray& ownName, const QByteArray& path)
{
    if (::link(ownName.constData(), path.constData()) == 0)
        return Claim::Won;
    return errno == EEXIST ? Claim::Lost : Claim::Failed;
}

// Puts the start's own file under path in place of the file `judged` that this start found
// there and judged to be nobody's. Of two starts that judged the same file, one wins: the one
// whose exchange brought back that very file. The other gets the winner's file back in place.
Claim claimJudged(const QByteArray& ownName, const QByteArray& path, const struct stat& judged)
{
    struct stat back {};
    if (exchange(ownName, path)) {
        if (::lstat(ownName.constData(), &back) == 0 && sameFile(back, judged))
            return Claim::Won;
        exchange(ownName, path);
        return Claim::Lost;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno == ENOENT ? Claim::Lost : Claim::Failed;
    // Without the exchange: the judged file is moved aside under a name of this start's own,
    // which only one start can do to it; a file moved aside that is not the judged one goes
    // back unless another took the name meanwhile.
    const QByteArray aside = temporaryName(path);
    if (::rename(path.constData(), aside.constData()) != 0)
        return errno == ENOENT ? Claim::Lost : Claim::Failed;
    if (::lstat(aside.constData(), &back) == 0 && sameFile(back, judged)) {
        ::unlink(aside.constData());
        return claimFree(ownName, path);
    }
    if (::link(aside.constData(), path.constData()) != 0) {
        ::unlink(aside.constData());
        return Claim::Lost;
    }
    ::unlink(aside.constData());
    return Claim::Lost;
}

// Puts the start's own file under path whatever is there: the running copy's file again.
bool putInPlace(const QByteArray& ownName, const QByteArray& path)
{
    return ::rename(ownName.constData(), path.constData()) == 0;
}

} // namespace

SingleInstanceLock::SingleInstanceLock(Names names)
    : m_names(std::move(names))
{
}

SingleInstanceLock::~SingleInstanceLock()
{
    release();
}

SingleInstanceLock::Result SingleInstanceLock::acquire(const QString& dataPath)
{
    release();
    m_refusedBy = Holder();
    m_writeError = 0;
    const QByteArray machinePath = machineLockPath(dataPath, m_names.machineLockPrefix);
    if (lockMachine(machinePath, &m_machineFd) == MachineLock::Busy) {
        m_refusedBy = holder(dataPath);
        return Result::HeldElsewhere;
    }
    if (m_machineFd >= 0)
        m_machinePath = machinePath;
    const Result result = acquireInDataFolder(QFile::encodeName(dataPath + m_names.lockFile));
    if (result != Result::Acquired)
        release();
    return result;
}

int SingleInstanceLock::writeOwnFile(const QByteArray& path, QByteArray* name)
{
    m_writtenPartly = false;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        *name = temporaryName(path);
        fd = ::open(name->constData(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0666);
        if (fd < 0 && errno != EEXIST) {
            m_writeError = errno;
            return -1;
        }
    }
    if (fd < 0) {
        m_writeError = EEXIST;
        return -1;
    }
    const QByteArray text = holderText();
    const ssize_t written = ::pwrite(fd, text.constData(), size_t(text.size()), 0);
    if (written != text.size()) {
        m_writeError = written < 0 ? errno : ENOSPC;
        m_writtenPartly = true;
        ::close(fd);
        ::unlink(name->constData());
        return -1;
    }
    // Locked before it carries the name, so that no start finds it unlocked. A file system
    // without the kernel's locks refuses; the name in the file has to do there.
    kernelLock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

void SingleInstanceLock::holdFile(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        noteHeld(st);
    m_fd = fd;
}

SingleInstanceLock::Result SingleInstanceLock::acquireInDataFolder(const QByteArray& path)
{
    // Each round looks at what carries the name and tries to put this start's file there in
    // one step; a round that another start's step overtook looks again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int found = ::open(path.constData(), O_RDONLY | kOpenFlags);
        struct stat judged {};
        if (found < 0) {
            if (errno != ENOENT)
                return Result::CannotCreate;
        } else {
            if (::fstat(found, &judged) != 0 || !S_ISREG(judged.st_mode)) {
                ::close(found);
                return Result::CannotCreate;
            }
            // Any failure but EWOULDBLOCK (ENOLCK, ENOSYS, EOPNOTSUPP, ...) means a file system
            // without the kernel's locks, such as a network home whose lock service does not
            // answer: the lock of this machine and what the file names have to do.
            if (kernelLock(found, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
                m_refusedBy = readNamed(found).holder;
                ::close(found);
                return m_refusedBy.pid != 0 && !m_refusedBy.thisMachine ? Result::HeldOnOtherHost
                                                                         : Result::HeldElsewhere;
            }
            // Also with the kernel's lock in hand: a copy that could not have it holds the lock
            // by its file alone, be it here or on another machine.
            const Named named = readNamed(found);
            ::close(found);
            const bool otherMachine = named.holder.pid != 0 && !named.holder.thisMachine;
            if (runsHere(named, judged) || (otherMachine && fresh(judged))) {
                m_refusedBy = named.holder;
                return otherMachine ? Result::HeldOnOtherHost : Result::HeldElsewhere;
            }
        }

        QByteArray ownName;
        const int fd = writeOwnFile(path, &ownName);
        if (fd < 0) {
            // A file that cannot be made for want of room is one this start cannot write; any
            // other reason is the folder's.
            const bool noRoom = m_writeError == ENOSPC || m_writeError == EDQUOT || m_writeError == EFBIG
                                || m_writeError == EIO;
            return m_writtenPartly || noRoom ? Result::CannotWrite : Result::CannotCreate;
        }
        const Claim claim = found < 0 ? claimFree(ownName, path) : claimJudged(ownName, path, judged);
        const int claimError = errno;
        // Under the name now, or this start's only: the start's own name goes either way (after
        // a lost exchange it carries this start's file again).
        ::unlink(ownName.constData());
        if (claim == Claim::Won) {
            holdFile(fd);
            m_path = path;
            return Result::Acquired;
        }
        ::close(fd);
        if (claim == Claim::Failed) {
            m_writeError = claimError;
            return Result::CannotCreate;
        }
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

bool SingleInstanceLock::refresh()
{
    if (m_fd < 0)
        return true;
    m_writeError = 0;
    struct stat held {};
    struct stat named {};
    const bool namesThis = ::fstat(m_fd, &held) == 0 && ::lstat(m_path.constData(), &named) == 0
                           && sameFile(named, held) && readNamed(m_fd).holder.pid == qint64(::getpid());
    if (namesThis) {
        if (::futimens(m_fd, nullptr) == 0)
            return true;
        m_writeError = errno;
        return false;
    }
    // The file went (deleted by hand) or another file carries the name: without it a start
    // elsewhere would not see this copy. A file of this copy's own takes the name again.
    QByteArray ownName;
    const int fd = writeOwnFile(m_path, &ownName);
    if (fd < 0)
        return false;
    if (!putInPlace(ownName, m_path)) {
        m_writeError = errno;
        ::unlink(ownName.constData());
        ::close(fd);
        return false;
    }
    noteFreed(held);
    ::close(m_fd);
    holdFile(fd);
    return true;
}

SingleInstanceLock::Holder SingleInstanceLock::holder(const QString& dataPath) const
{
    const QByteArray path = QFile::encodeName(dataPath + m_names.lockFile);
    const int fd = ::open(path.constData(), O_RDONLY | kOpenFlags);
    if (fd < 0)
        return Holder();
    struct stat st {};
    Holder found;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        found = readNamed(fd).holder;
    ::close(fd);
    return found;
}

void SingleInstanceLock::removeInterruptedClaims(const QString& dataPath) const
{
    const QDir dir(dataPath);
    const QRegularExpression own(QLatin1Char('^') + QRegularExpression::escape(m_names.lockFile + QLatin1String(kTemporaryMarker))
                                 + QStringLiteral("[A-Za-z0-9]{") + QString::number(kTemporaryRandomChars)
                                 + QStringLiteral("}$"));
    for (const QString& n : dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::NoSort)) {
        if (!own.match(n).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(n));
        const int fd = ::open(path.constData(), O_RDONLY | kOpenFlags);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            continue;
        }
        // A start's file carries its writer's kernel lock from just after it was written until
        // it is gone; the lock taken here, no writer can take it meanwhile. Where the file
        // system has no kernel lock, the name in the file and its age decide alone.
        if (kernelLock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            continue;
        }
        // A process of this machine is asked; of a file that names another machine's, or
        // nobody yet (its writer between making and writing it), only the age tells.
        const Named named = readNamed(fd);
        const bool ofThisMachine = named.holder.pid != 0 && named.holder.thisMachine;
        const bool old = ::time(nullptr) - st.st_mtime > kTemporaryGraceSeconds;
        struct stat now {};
        if (!runsHere(named, st) && (ofThisMachine || old) && ::lstat(path.constData(), &now) == 0
            && sameFile(now, st))
            ::unlink(path.constData());
        ::close(fd);
    }
}

void SingleInstanceLock::setKernelLockCall(KernelLockCall call)
{
    g_kernelLockCall = call;
}
