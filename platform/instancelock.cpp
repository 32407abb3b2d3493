#include "platform/instancelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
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

// False when the file could not take it (a full disk, a file opened for reading only); the
// kernel's lock alone decides, so that changes nothing for this build.
bool writeHolder(int fd)
{
    const QByteArray text = holderText();
    return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.constData(), size_t(text.size()), 0) == text.size();
}

int openLockFile(const QByteArray& path)
{
    // Never through a symbolic link: no copy of ours makes one, and a link to nowhere would
    // create its target somewhere else. A lock file the user may read but not write (left by
    // a start under another account) still carries a lock.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EACCES)
        return fd;
    return ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

SingleInstanceLock::KernelLockCall g_kernelLockCall = nullptr;

int kernelLock(int fd, int operation)
{
    return g_kernelLockCall ? g_kernelLockCall(fd, operation) : ::flock(fd, operation);
}

// --- without the kernel's lock ------------------------------------------------------------
//
// Only what the file system does in one step decides: a hard link that gives a name fails
// when the name is taken (also over NFS), and a rename moves one file away whole. A file
// that holds the lock is made complete under a name of its own and then linked to the lock
// file's name, so a starter never sees the name on an empty or half-written holder.
//
// Taking over a dead holder's file is the dangerous step: two starters that both judged it
// dead must not both remove "it", as the second would remove the file the first has just
// made. So a lock file is removed only under the take-over claim, by a start taking over a
// dead holder's file or by a holder that ends. The claims are "kobrinta.lock.claim-1", "-2",
// ..., each made like the lock file and naming its holder; a start takes the lowest one that
// is free, passing only claims whose holders are dead (killed in the middle of a take-over).
// So no claim is made above a live one, and the lowest claim whose holder lives is the only
// one that counts. Holding it, the start judges the lock file anew (nobody else can remove it
// now, and a start without a claim only makes one where none is), keeps the judged file open
// so that no new file can take its inode, moves it away by a rename and checks that it moved
// that very file (else it gives it back), and makes its own. Then it frees the claims it
// passed and its own. While dead claims are freed, a newcomer may take a low claim beside a
// higher one that is still being freed; both then meet the lock file as the finished
// take-over left it, held by a live start, unless that start too was killed in those moments.
//
// A file whose holder has ended counts as left behind only while it still has its name: a
// holder removes its name before it ends, so one found nameless was given up, and a claim
// given up that way is taken again rather than passed.
//
// Threads of one process name the same process: a file naming this process counts as held
// while an object of this process holds that very file.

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

// Whether the holder a file names runs: a process of this machine's present boot (a boot id
// is never the same on two machines, so no host name is needed, which may change while a copy
// runs), still there, and still the program that wrote the file (a process id is given anew
// after its process ended).
bool holderLives(const QByteArray& text, const struct stat& st)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 5)
        return false;
    bool ok = false;
    const qint64 pid = lines[0].toLongLong(&ok);
    if (!ok || pid <= 0 || pid > 0x7FFFFFFF || lines[4] != QSysInfo::bootUniqueId())
        return false;
    if (pid == qint64(::getpid()))
        return heldHere(st);
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    QString program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))).fileName();
    // A program replaced by an update while it runs is still the one that runs.
    program.remove(QStringLiteral(" (deleted)"));
    return !program.isEmpty() && program.toUtf8() == lines[1];
}

enum class Found { Nothing, Live, Dead, Unusable };

// What stands under the name: nothing, a file whose holder runs, a file that holds nothing,
// or something no start may take (a folder, a file it may not read). With kept, a file found
// is left open there: while it is open, no file made after it can have its inode, so a later
// comparison with the file under the name cannot mistake a new file for it.
Found judge(const QByteArray& path, struct stat* seen, int* kept = nullptr)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? Found::Nothing : Found::Unusable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Found::Unusable;
    }
    QByteArray text(4096, '\0');
    const ssize_t n = ::pread(fd, text.data(), size_t(text.size()), 0);
    text.truncate(n > 0 ? qsizetype(n) : 0);
    Found found = holderLives(text, st) ? Found::Live : Found::Dead;
    // A holder that ends removes the name before it is gone: a file found without a holder
    // that has no name any more was given up, not left behind, and nothing stands there now.
    struct stat after {};
    if (found == Found::Dead && (::fstat(fd, &after) != 0 || after.st_nlink == 0))
        found = Found::Nothing;
    if (kept && found != Found::Nothing) {
        *kept = fd;
    } else {
        ::close(fd);
    }
    if (seen)
        *seen = st;
    return found;
}

// What a file found decides by itself: a running holder refuses the start, and something that
// is no lock file cannot hold one.
std::optional<SingleInstanceLock::Result> refusal(Found found)
{
    if (found == Found::Live)
        return SingleInstanceLock::Result::HeldElsewhere;
    if (found == Found::Unusable)
        return SingleInstanceLock::Result::CannotCreate;
    return std::nullopt;
}

enum class Made { Made, Taken, Failed };

// Gives the name to a new file that names this process, only where no file has it. The fd of
// the made file is kept open for its holder.
Made makeExclusively(const QByteArray& path, int* fd, struct stat* st)
{
    static std::atomic<unsigned> counter{0};
    const QByteArray own = path + ".new-" + QByteArray::number(qint64(::getpid())) + '-'
                           + QByteArray::number(counter.fetch_add(1));
    const int made = ::open(own.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (made < 0)
        return Made::Failed;
    const QByteArray text = holderText();
    if (::pwrite(made, text.constData(), size_t(text.size()), 0) != text.size() || ::fstat(made, st) != 0) {
        ::unlink(own.constData());
        ::close(made);
        return Made::Failed;
    }
    // Held from before it has the name: a thread of this process that reads it then sees it held.
    noteHeld(*st);
    const int linked = ::link(own.constData(), path.constData());
    const int linkError = errno;
    ::unlink(own.constData());
    if (linked == 0) {
        *fd = made;
        return Made::Made;
    }
    noteFreed(*st);
    ::close(made);
    if (linkError == EEXIST)
        return Made::Taken;
    if (linkError != EPERM && linkError != EOPNOTSUPP && linkError != ENOSYS)
        return Made::Failed;
    // A file system without hard links: an exclusive create, written at once. A starter that
    // reads it in the moment before the text is in may judge it empty; that it is still the
    // one under the name once it is written is checked.
    const int direct = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (direct < 0)
        return errno == EEXIST ? Made::Taken : Made::Failed;
    struct stat named {};
    if (::fstat(direct, st) != 0) {
        ::close(direct);
        return Made::Failed;
    }
    noteHeld(*st);
    const bool written = ::pwrite(direct, text.constData(), size_t(text.size()), 0) == text.size();
    if (!written || ::lstat(path.constData(), &named) != 0 || !sameFile(named, *st)) {
        if (!written)
            ::unlink(path.constData());
        noteFreed(*st);
        ::close(direct);
        return written ? Made::Taken : Made::Failed;
    }
    *fd = direct;
    return Made::Made;
}

// A file this process holds, given up: its name goes when it still is this file.
void giveUp(const QByteArray& path, int fd, const struct stat& st)
{
    struct stat named {};
    if (::lstat(path.constData(), &named) == 0 && sameFile(named, st))
        ::unlink(path.constData());
    noteFreed(st);
    ::close(fd);
}

// The take-over claim a start holds, and the dead claims it passed on the way to it.
struct Passed {
    QByteArray path;
    struct stat st {};
    int fd = -1; // kept open until the claim is freed
};

struct Claim {
    QByteArray path;
    int fd = -1;
    struct stat st {};
    QList<Passed> passed;
};

constexpr int kClaims = 64;

void closePassed(Claim& claim)
{
    for (const Passed& p : claim.passed)
        ::close(p.fd);
    claim.passed.clear();
}

enum class Claimed { Held, Busy, Failed };

Claimed claimTakeOverOrPass(const QByteArray& lockPath, Claim& claim)
{
    int tries = 0;
    for (int level = 1; level <= kClaims && tries < 4 * kClaims; ++tries) {
        const QByteArray path = lockPath + ".claim-" + QByteArray::number(level);
        struct stat seen {};
        int kept = -1;
        switch (makeExclusively(path, &claim.fd, &claim.st)) {
        case Made::Made:
            claim.path = path;
            return Claimed::Held;
        case Made::Failed:
            return Claimed::Failed;
        case Made::Taken:
            break;
        }
        const Found found = judge(path, &seen, &kept);
        if (found == Found::Dead) {
            claim.passed.append({path, seen, kept});
            ++level;
            continue;
        }
        if (kept >= 0)
            ::close(kept);
        if (found == Found::Live)
            return Claimed::Busy;
        if (found == Found::Unusable)
            return Claimed::Failed;
        // Nothing: freed meanwhile, the same level again.
    }
    return Claimed::Busy;
}

Claimed claimTakeOver(const QByteArray& lockPath, Claim& claim)
{
    claim = Claim();
    const Claimed claimed = claimTakeOverOrPass(lockPath, claim);
    if (claimed != Claimed::Held)
        closePassed(claim);
    return claimed;
}


void freeClaim(Claim& claim)
{
    for (const Passed& p : claim.passed) {
        struct stat named {};
        if (::lstat(p.path.constData(), &named) == 0 && sameFile(named, p.st))
            ::unlink(p.path.constData());
    }
    closePassed(claim);
    giveUp(claim.path, claim.fd, claim.st);
    claim = Claim();
}

// Removes, while the take-over claim is held, the lock file that was judged dead, and only
// that one: it is moved away by a rename, and a file that turns out to be another one (which
// no start of this build makes while the claim is held) is given back.
bool removeDeadLock(const QByteArray& path, const struct stat& judged)
{
    const QByteArray away = path + ".dead-" + QByteArray::number(qint64(::getpid()));
    if (::rename(path.constData(), away.constData()) != 0)
        return errno == ENOENT;
    struct stat moved {};
    const bool same = ::lstat(away.constData(), &moved) == 0 && sameFile(moved, judged);
    if (!same)
        ::link(away.constData(), path.constData());
    ::unlink(away.constData());
    return same;
}

// Leftovers of starts killed between making a file and naming it: only their own, and only of
// processes that have ended.
void removeLeftoversOfDeadStarts(const QByteArray& lockPath)
{
    const QFileInfo lock(QFile::decodeName(lockPath));
    const QDir folder = lock.absoluteDir();
    for (const char* kind : {".new-", ".dead-"}) {
        const QString prefix = lock.fileName() + QLatin1String(kind);
        for (const QString& name : folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)) {
            bool ok = false;
            const qint64 pid = name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
            if (ok && pid > 0 && pid != qint64(::getpid()) && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
                ::unlink(QFile::encodeName(folder.filePath(name)).constData());
        }
    }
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
    const QByteArray path = QFile::encodeName(dataPath + fileName());
    // A copy that ends removes the file while it still holds the lock. A start that opened
    // the file just before gets the lock of a file that no longer has the name, so it checks
    // that the name still leads to the file it locked, and else starts over with the new one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = openLockFile(path);
        if (fd < 0)
            return Result::CannotCreate;
        struct stat locked {};
        if (::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
            ::close(fd);
            return Result::CannotCreate;
        }
        if (kernelLock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            ::close(fd);
            // Any other failure (ENOLCK, ENOSYS, EOPNOTSUPP, ...) means a file system without
            // the kernel's locks: the file alone has to do.
            return held ? Result::HeldElsewhere : acquireWithoutKernelLock(path);
        }
        struct stat named {};
        if (::lstat(path.constData(), &named) == 0 && sameFile(named, locked)) {
            m_fd = fd;
            m_path = path;
            writeHolder(fd);
            return Result::Acquired;
        }
        ::close(fd);
    }
    return Result::HeldElsewhere;
}

void SingleInstanceLock::release()
{
    if (m_fd < 0)
        return;
    // The name goes first, while the lock is still held, so no other start can have locked
    // the file under it meanwhile; and only when it still is this file.
    // Without the kernel's lock the name goes under the take-over claim, so that a start
    // holding the claim never sees the file change under its eyes; a claim that cannot be
    // had in time does not keep the file.
    Claim claim;
    bool claimed = false;
    for (int attempt = 0; m_withoutKernelLock && attempt < 2000; ++attempt) {
        const Claimed c = claimTakeOver(m_path, claim);
        claimed = c == Claimed::Held;
        if (c != Claimed::Busy)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    struct stat locked {};
    struct stat named {};
    if (::fstat(m_fd, &locked) == 0) {
        if (::lstat(m_path.constData(), &named) == 0 && sameFile(named, locked))
            ::unlink(m_path.constData());
        noteFreed(locked);
    }
    ::close(m_fd);
    if (claimed)
        freeClaim(claim);
    m_fd = -1;
    m_path.clear();
    m_withoutKernelLock = false;
}

bool SingleInstanceLock::held() const
{
    return m_fd >= 0;
}

void SingleInstanceLock::holdWithoutKernelLock(int fd, const QByteArray& path)
{
    m_fd = fd;
    m_path = path;
    m_withoutKernelLock = true;
    removeLeftoversOfDeadStarts(path);
}

void SingleInstanceLock::setKernelLockCall(KernelLockCall call)
{
    g_kernelLockCall = call;
}

SingleInstanceLock::Result SingleInstanceLock::acquireWithoutKernelLock(const QByteArray& path)
{
    // A start that waits for another's take-over waits a few milliseconds at a time; one that
    // never ends within seconds (a starter stopped in a debugger) is taken as a running copy.
    for (int attempt = 0; attempt < 2000; ++attempt) {
        int fd = -1;
        struct stat made {};
        switch (makeExclusively(path, &fd, &made)) {
        case Made::Made:
            holdWithoutKernelLock(fd, path);
            return Result::Acquired;
        case Made::Failed:
            return Result::CannotCreate;
        case Made::Taken:
            break;
        }
        const Found found = judge(path, nullptr);
        if (const std::optional<Result> refused = refusal(found))
            return *refused;
        if (found == Found::Nothing)
            continue; // its holder ended meanwhile

        Claim claim;
        const Claimed claimed = claimTakeOver(path, claim);
        if (claimed == Claimed::Failed)
            return Result::CannotCreate;
        if (claimed == Claimed::Busy) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // Holding the claim, nobody else removes the lock file: judged anew, it is the one to go.
        std::optional<Result> result;
        for (int step = 0; step < 16 && !result; ++step) {
            struct stat judged {};
            int kept = -1;
            const Found now = judge(path, &judged, &kept);
            if (now == Found::Dead && !removeDeadLock(path, judged))
                result = Result::HeldElsewhere;
            if (kept >= 0)
                ::close(kept);
            if (const std::optional<Result> refused = refusal(now)) {
                result = refused;
            } else if (now == Found::Nothing) {
                const Made m = makeExclusively(path, &fd, &made);
                if (m == Made::Made)
                    result = Result::Acquired;
                else if (m == Made::Failed)
                    result = Result::CannotCreate;
                // Taken: judged again, a start that found no file made its own.
            }
        }
        freeClaim(claim);
        if (result == Result::Acquired)
            holdWithoutKernelLock(fd, path);
        return result.value_or(Result::HeldElsewhere);
    }
    return Result::HeldElsewhere;
}
