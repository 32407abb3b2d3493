/*
 * Classifies what stands at a path and opens only regular files. standOf looks with lstat and, for
 * a symbolic link, with stat at its target, and turns each failure into Empty, LinkToNothing or
 * Unknown by its errno. f_PlaceOf folds those kinds into four places. openRegularFile checks the
 * place first, opens with O_NONBLOCK so that nothing can block, checks the opened descriptor with
 * fstat, and only then clears O_NONBLOCK.
 */
#include "platform/regularfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileStand kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileStand::Regular;
    if (S_ISDIR(mode))
        return FileStand::Folder;
    if (S_ISFIFO(mode))
        return FileStand::Pipe;
    if (S_ISSOCK(mode))
        return FileStand::Socket;
    // Anything that is not a file, folder, FIFO or socket counts as a device: character and block
    // devices, and any other type.
    return FileStand::Device;
}

FileStand standOf(const QByteArray& native)
{
    struct stat own {};
    if (::lstat(native.constData(), &own) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileStand::Empty : FileStand::Unknown;
    if (!S_ISLNK(own.st_mode))
        return kindOf(own.st_mode);
    // The link's name is there; what it leads to decides. To nothing, or round in a loop,
    // it leads to no file.
    struct stat target {};
    if (::stat(native.constData(), &target) != 0)
        return errno == ENOENT || errno == ELOOP || errno == ENOTDIR ? FileStand::LinkToNothing : FileStand::Unknown;
    return kindOf(target.st_mode);
}

FilePlace placeOf(const QByteArray& native)
{
    return f_PlaceOf(standOf(native));
}

} // namespace

FilePlace f_PlaceOf(FileStand stand)
{
    switch (stand) {
    case FileStand::Empty:
        return FilePlace::Empty;
    case FileStand::Regular:
        return FilePlace::Regular;
    case FileStand::Unknown:
        return FilePlace::Unknown;
    case FileStand::Folder:
    case FileStand::Pipe:
    case FileStand::Socket:
    case FileStand::Device:
    case FileStand::LinkToNothing:
        break;
    }
    return FilePlace::Other;
}

FileStand f_WhatStands(const QString& path)
{
    if (path.isEmpty())
        return FileStand::Empty;
    return standOf(QFile::encodeName(path));
}

FilePlace f_FilePlace(const QString& path)
{
    if (path.isEmpty())
        return FilePlace::Empty;
    return placeOf(QFile::encodeName(path));
}

int openRegularFile(const QString& path, int flags, bool* empty, mode_t mode)
{
    if (empty)
        *empty = false;
    if (path.isEmpty()) {
        errno = ENOENT;
        if (empty)
            *empty = true;
        return -1;
    }
    const QByteArray native = QFile::encodeName(path);
    const bool create = (flags & O_CREAT) != 0;
    // Only Regular, or Empty with O_CREAT, reaches the open. Other is refused with EINVAL, and
    // Unknown keeps the errno of the failed lstat or stat.
    switch (placeOf(native)) {
    case FilePlace::Regular:
        break;
    case FilePlace::Empty:
        if (create)
            break;
        if (empty)
            *empty = true;
        errno = ENOENT;
        return -1;
    case FilePlace::Other:
        errno = EINVAL;
        return -1;
    case FilePlace::Unknown:
        return -1;
    }
    int fd;
    // Retried while a signal interrupts the open.
    do
        fd = ::open(native.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Gone since the look: as if it had never been there.
        if (errno == ENOENT && !create && empty)
            *empty = placeOf(native) == FilePlace::Empty;
        return -1;
    }
    // What was swapped in between the look and the open is seen here.
    struct stat opened {};
    // fstat looks at the object that was actually opened. A FIFO or device found here is closed,
    // and the call fails with EINVAL, as for Other.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK only kept the open from waiting, so reads and writes on the returned descriptor
    // block as usual. If F_GETFL fails, the flag stays set.
    const int status = ::fcntl(fd, F_GETFL);
    if (status != -1)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}
