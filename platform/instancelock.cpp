#include "platform/instancelock.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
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
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            return Result::HeldElsewhere;
        }
        // Any other failure means a file system without locks: one copy that starts is
        // better than none that ever can.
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
    struct stat locked {};
    struct stat named {};
    if (::fstat(m_fd, &locked) == 0 && ::lstat(m_path.constData(), &named) == 0 && sameFile(named, locked))
        ::unlink(m_path.constData());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

bool SingleInstanceLock::held() const
{
    return m_fd >= 0;
}
