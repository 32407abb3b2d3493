#include "platform/instancelock.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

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

// The program a process runs, by its file name as QLockFile writes it. An update that replaced
// the file on disk while it runs makes the system add " (deleted)", which is still that program.
QString programOf(const QString& exeLink)
{
    QString target = QFile::symLinkTarget(exeLink);
    if (target.endsWith(QLatin1String(" (deleted)")))
        target.chop(10);
    return QFileInfo(target).fileName();
}

// A name as one line of the lock file: a line feed or another control character in a host name
// would split the holder's lines, so each is written as "\x" and two hexadecimal digits, as is
// the backslash itself.
QByteArray asOneLine(const QString& text)
{
    QByteArray line;
    for (const char c : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\\')
            line += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
        else
            line += c;
    }
    return line;
}

QByteArray ownHost()
{
    return asOneLine(QSysInfo::machineHostName());
}

// The holder as QLockFile writes it (process id, program name, host name, machine id, boot
// id), so that a copy of an earlier build, which trusts these lines, sees a running copy while
// this one lives and a dead one after it was killed; then this process's start time and the
// moment it took the folder, lines QLockFile does not read.
QByteArray holderText(qint64 claimedAt)
{
    // Taken at the first use, before an update can have replaced the program's file.
    static const QByteArray program = asOneLine(programOf(QStringLiteral("/proc/self/exe")));
    return QByteArray::number(qint64(::getpid())) + '\n' + program + '\n' + ownHost() + '\n'
           + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n' + ownStartTime() + '\n'
           + QByteArray::number(claimedAt) + '\n';
}

// Never through a symbolic link: no copy of ours makes one. Never waiting: without O_NONBLOCK
// the open of a FIFO waits for a writer for ever; with it the open returns and the
// regular-file check that follows refuses what it opened.
constexpr int kOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

SingleInstanceLock::KernelLockCall g_kernelLockCall = nullptr;
SingleInstanceLock::LinkCall g_linkCall = nullptr;

int kernelLock(int fd, int operation)
{
    return g_kernelLockCall ? g_kernelLockCall(fd, operation) : ::flock(fd, operation);
}

int linkFile(const QByteArray& from, const QByteArray& to)
{
    return g_linkCall ? g_linkCall(from.constData(), to.constData()) : ::link(from.constData(), to.constData());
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
    qint64 claimedAt = 0;  // 0 in files of earlier builds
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
    named.claimedAt = lines.size() > 7 ? lines[6].toLongLong() : 0;
    // The ids decide: the host name changes under a running copy (DHCP, hostnamectl). Only
    // where they cannot, the name does: a file without them, or the machine id of this one
    // with another boot, which is this machine's earlier boot or a machine made from its system
    // image.
    const QByteArray ownMachineId = QSysInfo::machineUniqueId();
    named.holder.hostOfThisName = lines[2] == ownHost();
    const bool idsTell = !machineId.isEmpty() && !ownMachineId.isEmpty();
    if (idsTell && machineId != ownMachineId)
        named.holder.thisMachine = false;
    else if (idsTell && named.bootId == QSysInfo::bootUniqueId())
        named.holder.thisMachine = true;
    else
        named.holder.thisMachine = lines[2].isEmpty() || named.holder.hostOfThisName;
    return named;
}

Named readNamed(int fd)
{
    QByteArray text(4096, '\0');
    const ssize_t n = ::pread(fd, text.data(), size_t(text.size()), 0);
    text.truncate(n > 0 ? qsizetype(n) : 0);
    Named named = parse(text);
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        named.holder.untouchedSeconds = qMax(qint64(0), qint64(::time(nullptr) - st.st_mtime));
    return named;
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
    // A file an earlier build made again after an update names the program with " (deleted)".
    QString written = named.holder.program;
    if (written.endsWith(QLatin1String(" (deleted)")))
        written.chop(10);
    const QString program = QString::fromUtf8(asOneLine(programOf(QStringLiteral("/proc/%1/exe").arg(pid))));
    return !program.isEmpty() && program == written;
}

// Whether the lock file found (open as fd) names a running copy, however it holds the lock:
// by the kernel's lock, as a process of this machine, or, on another machine, by touching the
// file. A file being claimed has no holder yet.
bool namesRunningCopy(int fd, const struct stat& st, Named* named)
{
    // Any failure but EWOULDBLOCK (ENOLCK, ENOSYS, EOPNOTSUPP, ...) means a file system without
    // the kernel's locks, such as a network home whose lock service does not answer: what the
    // file names has to do.
    const bool locked = kernelLock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    *named = readNamed(fd);
    if (locked || runsHere(*named, st))
        return true;
    const qint64 stale = qint64(SingleInstanceLock::kForeignLockStaleHours) * 3600;
    return named->holder.pid != 0 && !named->holder.thisMachine && named->holder.untouchedSeconds < stale;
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
        // The user's own starts alone make it: opened for writing, made when missing.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | kOpenFlags, 0600);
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

// Puts the start's own file (ownName, open as *fd, holding text) under path, where nothing is:
// a link fails when another start put its file there first. Where the file system makes no
// links, the file is created under the name, failing when one exists, and written there; *fd
// is then that file.
Claim claimFree(const QByteArray& ownName, const QByteArray& path, int* fd, const QByteArray& text)
{
    if (linkFile(ownName, path) == 0)
        return Claim::Won;
    if (errno == EEXIST)
        return Claim::Lost;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return Claim::Failed;
    const int made = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0666);
    if (made < 0)
        return errno == EEXIST ? Claim::Lost : Claim::Failed;
    if (::pwrite(made, text.constData(), size_t(text.size()), 0) != text.size()) {
        const int error = errno;
        ::unlink(path.constData());
        ::close(made);
        errno = error;
        return Claim::Failed;
    }
    kernelLock(made, LOCK_EX | LOCK_NB);
    ::close(*fd);
    *fd = made;
    return Claim::Won;
}

// Puts the start's own file under path in place of the file `judged` that this start found
// there and judged to be nobody's. Of two starts that judged the same file, one wins: the one
// whose exchange brought back that very file. The other gets the winner's file back in place.
Claim claimJudged(const QByteArray& ownName, const QByteArray& path, const struct stat& judged, int* fd,
                  const QByteArray& text)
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
        return claimFree(ownName, path, fd, text);
    }
    if (linkFile(aside, path) != 0)
        ::renameat2(AT_FDCWD, aside.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE);
    ::unlink(aside.constData());
    return Claim::Lost;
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
    m_claimedAt = QDateTime::currentMSecsSinceEpoch();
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
    const QByteArray text = holderText(m_claimedAt);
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
    int waitsForAClaim = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int found = ::open(path.constData(), O_RDONLY | kOpenFlags);
        struct stat judged {};
        if (found < 0) {
            if (errno != ENOENT)
                return Result::CannotCreate;
        } else {
            Named named;
            const bool regular = ::fstat(found, &judged) == 0 && S_ISREG(judged.st_mode);
            const bool running = regular && namesRunningCopy(found, judged, &named);
            ::close(found);
            if (!regular)
                return Result::CannotCreate;
            if (running) {
                m_refusedBy = named.holder;
                return named.holder.pid != 0 && !named.holder.thisMachine ? Result::HeldOnOtherHost
                                                                          : Result::HeldElsewhere;
            }
            // Where the file system makes no links, a start creates the file empty and then
            // writes its name: for a second at most, such a file is a claim under way.
            if (judged.st_size == 0 && ::time(nullptr) - judged.st_mtime < 2 && waitsForAClaim++ < 50) {
                QThread::msleep(20);
                --attempt;
                continue;
            }
        }

        QByteArray ownName;
        int fd = writeOwnFile(path, &ownName);
        if (fd < 0) {
            // A file that cannot be made for want of room is one this start cannot write; any
            // other reason is the folder's.
            const bool noRoom = m_writeError == ENOSPC || m_writeError == EDQUOT || m_writeError == EFBIG
                                || m_writeError == EIO;
            return m_writtenPartly || noRoom ? Result::CannotWrite : Result::CannotCreate;
        }
        const QByteArray text = holderText(m_claimedAt);
        const Claim claim = found < 0 ? claimFree(ownName, path, &fd, text) : claimJudged(ownName, path, judged, &fd, text);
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
        // file and names this process, whatever the host is called by now: a copy that took
        // the folder over put a file of its own there.
        struct stat locked {};
        struct stat named {};
        if (::fstat(m_fd, &locked) == 0) {
            const Named holder = readNamed(m_fd);
            if (holder.holder.pid == qint64(::getpid()) && holder.startTime == ownStartTime()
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

SingleInstanceLock::Renewal SingleInstanceLock::refresh()
{
    if (m_fd < 0)
        return Renewal::Renewed;
    m_writeError = 0;
    struct stat held {};
    struct stat named {};
    const bool namesThis = ::fstat(m_fd, &held) == 0 && ::lstat(m_path.constData(), &named) == 0
                           && sameFile(named, held) && readNamed(m_fd).holder.pid == qint64(::getpid());
    if (namesThis) {
        if (::futimens(m_fd, nullptr) == 0)
            return Renewal::Renewed;
        m_writeError = errno;
        return Renewal::Failed;
    }
    // The file went (deleted by hand) or another file carries the name. One that names another
    // running copy is of a start that did not see this one: of the two, the copy that took the
    // folder first keeps it. An earlier build's copy, which does not say when, counts as first;
    // of two at the same moment, the lower process id.
    const int found = ::open(m_path.constData(), O_RDONLY | kOpenFlags);
    if (found >= 0) {
        Named other;
        // Its own file written over in place names no other copy either.
        const bool running = ::fstat(found, &named) == 0 && S_ISREG(named.st_mode) && !sameFile(named, held)
                             && namesRunningCopy(found, named, &other);
        ::close(found);
        const bool otherFirst = other.claimedAt == 0 || other.claimedAt < m_claimedAt
                                || (other.claimedAt == m_claimedAt && other.holder.pid < qint64(::getpid()));
        if (running && otherFirst) {
            m_refusedBy = other.holder;
            release();
            return Renewal::GivenUp;
        }
    }
    // Without the file a start elsewhere would not see this copy: a file of its own takes the
    // name again.
    QByteArray ownName;
    const int fd = writeOwnFile(m_path, &ownName);
    if (fd < 0)
        return Renewal::Failed;
    if (::rename(ownName.constData(), m_path.constData()) != 0) {
        m_writeError = errno;
        ::unlink(ownName.constData());
        ::close(fd);
        return Renewal::Failed;
    }
    noteFreed(held);
    ::close(m_fd);
    holdFile(fd);
    return Renewal::Renewed;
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

void SingleInstanceLock::setLinkCall(LinkCall call)
{
    g_linkCall = call;
}
