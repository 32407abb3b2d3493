#include "common/files.h"

#include "common/IniFile.h"
#include "common/cp1252.h"
#include "common/numbers.h"
#include "common/text.h"
#include "common/errorhook.h"
#include "platform/clock.h"
#include "platform/endsignals.h"
#include "platform/regularfile.h"
#include "platform/versionrecord.h"

#include <QDateTime>
#include <QDirIterator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kBackupsKept = 10;

// The program's own temporary files are named after the file they replace, this marker and
// six random letters or digits: no person picks such a name, so the clean-up at start can
// take every one of them for the program's and leaves the user's own copies alone.
const QString kTemporaryMarker = QStringLiteral(".kobrinta-tmp-");
constexpr int kTemporaryRandomChars = 6;

QString temporaryNameFor(const QString& target)
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = target + kTemporaryMarker;
    for (int i = 0; i < kTemporaryRandomChars; ++i)
        name += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof(kChars) - 1))]);
    return name;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

// The rename is a change of the folder; only the folder's own sync puts it on the disk.
void syncFolderOf(const QByteArray& nativePath)
{
    const qsizetype slash = nativePath.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : nativePath.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The file a replacement of the path writes: the path itself, or for a symbolic link the
// regular file at the end of its links (the link stays a link). Null when there is nothing the
// program may replace: a folder, FIFO, socket or device, a link to nothing or a loop of links
// (a file made through such a link would land where the user never looks; one put in its
// place would end the link), or a name that cannot even be looked at.
QString replacementTarget(const QString& path)
{
    switch (f_FilePlace(path)) {
    case FilePlace::Empty:
        return path;
    case FilePlace::Regular:
        break;
    case FilePlace::Other:
    case FilePlace::Unknown:
        return QString();
    }
    QFileInfo existing(path);
    if (!existing.isSymLink())
        return path;
    // Link by link, so that the temporary file lies beside the file it replaces, in the same
    // file system: the rename can only be atomic there.
    for (int depth = 0; depth < 128 && existing.isSymLink(); ++depth)
        existing.setFile(existing.symLinkTarget());
    return existing.isSymLink() ? QString() : existing.filePath();
}

// The one replace of a whole file: the bytes go to a temporary file beside it, reach the disk,
// and only then is it renamed over the old file, so that the name always stands for either the
// old file or the new one, whole. Any failure removes the temporary file and keeps the old one.
bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return false;
    // The system's request to end waits for it: a slow disk must not leave a cut temporary file.
    const FileWriteInProgress writing;
    const QString target = replacementTarget(path);
    if (target.isEmpty())
        return false;
    // A file the user made read-only is not replaced behind the user's back.
    const QFileInfo existing(target);
    if (existing.exists() && !existing.isWritable())
        return false;
    const QByteArray nativeTarget = QFile::encodeName(target);
    struct stat old {};
    const bool replacing = ::stat(nativeTarget.constData(), &old) == 0;
    // Something that is no regular file came in its place since the look.
    if (replacing && !S_ISREG(old.st_mode))
        return false;

    // Until it has the old file's permissions, a new file is readable by its owner only.
    QByteArray nativeTemporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        nativeTemporary = QFile::encodeName(temporaryNameFor(target));
        fd = ::open(nativeTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    if (replacing)
        ::fchmod(fd, old.st_mode & 0777);

    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(nativeTemporary.constData(), nativeTarget.constData()) == 0;
    if (!ok) {
        ::unlink(nativeTemporary.constData());
        return false;
    }
    syncFolderOf(nativeTarget);
    return true;
}

} // namespace

// --- settings files -------------------------------------------------------------------

QString f_ReadINIValue(const QString& file, const QString& section, const QString& key)
{
    IniFile ini;
    if (file.isEmpty() || !ini.load(file))
        return QString();
    return ini.value(section, key);
}

bool f_WriteINIValue(const QString& section, const QString& key, const QString& value, const QString& file)
{
    IniFile ini;
    if (file.isEmpty() || !ini.load(file) || !ini.setValue(section, key, value))
        return false;
    return !ini.changed() || ini.save(file);
}

// --- whole files ----------------------------------------------------------------------

QString f_ReadFile(const QString& path, bool* readFailed)
{
    if (readFailed)
        *readFailed = false;
    if (path.isEmpty())
        return QString();
    const auto failed = [&](const RuntimeError& error) {
        if (readFailed)
            *readFailed = true;
        else
            s_HandleRuntimeError(QStringLiteral("f_ReadFile"), QString(), error);
        return QString();
    };
    bool empty = false;
    const int fd = openRegularFile(path, O_RDONLY, &empty);
    if (fd < 0)
        return empty ? QString() : failed(rterr::pathAccess(path));
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return failed(rterr::deviceIO(path));
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    return cp1252::decode(bytes);
}

bool f_WriteFile(const QString& path, const QString& text)
{
    if (path.isEmpty())
        return false;
    return writeAtomically(path, cp1252::encode(text));
}

bool f_CreateNewFile(const QString& path)
{
    // Opened as every file the program writes; O_EXCL with O_NOFOLLOW refuses any name that is
    // taken, a link to nothing too.
    const int fd = openRegularFile(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

namespace {
// Removes in the folder the temporary files whose name is the prefix, the marker and the six
// random characters; nothing else, and no symbolic link.
void removeLeftovers(const QDir& dir, const QString& prefix)
{
    // Put together, not through arg(): a "%1" in a file's name must stay what it is.
    const QRegularExpression leftover(QLatin1Char('^') + prefix + QRegularExpression::escape(kTemporaryMarker)
                                      + QStringLiteral("[A-Za-z0-9]{") + QString::number(kTemporaryRandomChars)
                                      + QStringLiteral("}$"));
    for (const QString& n : dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::NoSort)) {
        if (leftover.match(n).hasMatch())
            s_KillFile(dir.filePath(n));
    }
}
} // namespace

void s_RemoveInterruptedWrites(const QString& folder)
{
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    removeLeftovers(dir, QStringLiteral(".+"));
    // A data file kept elsewhere through a link is replaced beside its target, so a write
    // that died there left its temporary file there. In that folder only the target's own
    // leftovers are ours: everything else belongs to whoever keeps files there.
    for (const QString& n : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        const QString link = dir.filePath(n);
        if (!QFileInfo(link).isSymLink())
            continue;
        const QString target = replacementTarget(link);
        if (target.isEmpty() || target == link)
            continue;
        const QFileInfo targetInfo(target);
        removeLeftovers(targetInfo.dir(), QRegularExpression::escape(targetInfo.fileName()));
    }
}

// --- existence, deletion, folders, names ----------------------------------------------

bool f_FileExists(const QString& path)
{
    // Drive letters have no meaning here: a path names a file or folder or nothing.
    if (path.isEmpty())
        return false;
    return QFileInfo::exists(path);
}

void s_KillFile(const QString& path)
{
    if (path.trimmed().isEmpty() || path.contains(QLatin1Char('*')) || path.contains(QLatin1Char('?')))
        return;
    const QFileInfo fi(path);
    if (!fi.exists() && !fi.isSymLink())
        return;
    if (fi.isDir() && !fi.isSymLink())
        return;
    // Permissions follow a symbolic link to its target, which is not ours to change; the
    // link itself goes without them.
    if (!fi.isSymLink())
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    QFile::remove(path);
}

bool f_CreateFolder(const QString& path)
{
    if (path.trimmed().isEmpty())
        return false;
    return QDir().mkdir(path);
}

QString f_GetFolder(const QString& path)
{
    const qsizetype at = path.lastIndexOf(QLatin1Char('/'));
    return at < 0 ? QString() : path.left(at + 1);
}

QString f_GetFileName(const QString& path)
{
    const qsizetype at = path.lastIndexOf(QLatin1Char('/'));
    return at < 0 ? QString() : path.mid(at + 1);
}

// --- backups --------------------------------------------------------------------------

namespace {
// A file name's base and extension as the time-stamped copies split it: at the first dot,
// so that "a.b.txt" has the base "a" and the extension "b.txt".
std::pair<QString, QString> baseAndExtension(const QString& path)
{
    const QString name = f_GetFileName(path);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return {dot < 0 ? name : name.left(dot), dot < 0 ? QString() : name.mid(dot + 1)};
}
} // namespace

QString f_TimeStampedName(const QString& path)
{
    const QString folder = f_GetFolder(path);
    const auto [base, ext] = baseAndExtension(path);

    // Two upper-case hex digits name at most 255 clashes within one second.
    for (int n = 0; n <= 255; ++n) {
        QString candidate = folder + base + QLatin1Char('_')
                            + Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
        if (n > 0)
            candidate += QLatin1Char('_') + f_HexByte(n);
        candidate += QLatin1Char('.') + ext;
        if (!f_FileExists(candidate))
            return candidate;
    }
    return QString();
}

QStringList f_TimeStampedNames(const QString& path)
{
    const QString folder = f_GetFolder(path);
    const auto [base, ext] = baseAndExtension(path);
    // Matched to the name's very end ("\\z"): "$" would also match before a final line feed,
    // and "watch_20260302103005.dat" followed by one is another file.
    const QRegularExpression form(QLatin1Char('^') + QRegularExpression::escape(base)
                                  + QStringLiteral("_([0-9]{14})(_[0-9A-F]{2})?\\.")
                                  + QRegularExpression::escape(ext) + QStringLiteral("\\z"));
    QStringList found;
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    // Names only: what each of a folder's thousands of other entries is, is never asked.
    QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QString start = base + QLatin1Char('_');
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (!name.startsWith(start))
            continue;
        const QRegularExpressionMatch m = form.match(name);
        // A calendar date and a time of day, not a moment of the local clock: a copy made in
        // the hour a change to summer time skips (written under another zone, or by a clock
        // that had not changed yet) is one of them too.
        if (m.hasMatch() && QDate::fromString(m.captured(1).left(8), QStringLiteral("yyyyMMdd")).isValid()
            && QTime::fromString(m.captured(1).mid(8), QStringLiteral("HHmmss")).isValid()
            && QFileInfo(folder + name).isFile())
            found << folder + name;
    }
    // The time stamp, then the clash suffix, orders them: "_20260302103005.dat" before
    // "_20260302103005_01.dat", as "." sorts before "_".
    std::sort(found.begin(), found.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    return found;
}

void s_BackupFileWithTimeStamp(const QString& path)
{
    if (!f_FileExists(path))
        return;
    const QString candidate = f_TimeStampedName(path);
    // rename never replaces an existing file, so a copy made meanwhile is kept.
    if (candidate.isEmpty() || !QFile::rename(path, candidate))
        return;
    const auto [base, ext] = baseAndExtension(path);
    s_DeleteOldestRunTime(f_GetFolder(path), f_GetFolder(path) + base + QStringLiteral("_*") + QLatin1Char('.') + ext);
}

void s_DeleteOldestRunTime(const QString& folder, const QString& pattern)
{
    if (pattern.isEmpty())
        return;
    const QString namePattern = pattern.mid(pattern.lastIndexOf(QLatin1Char('/')) + 1);
    if (namePattern.count(QLatin1Char('*')) != 1 || namePattern.contains(QLatin1Char('?')))
        return;
    const qsizetype star = namePattern.indexOf(QLatin1Char('*'));
    // To the name's very end, as in f_TimeStampedNames: a name with a final line feed is none.
    const QRegularExpression exact(QLatin1Char('^') + QRegularExpression::escape(namePattern.left(star))
                                   + QStringLiteral("[0-9]{14}(_[0-9A-F]{2})?")
                                   + QRegularExpression::escape(namePattern.mid(star + 1)) + QStringLiteral("\\z"));

    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    int count = 0;
    QString smallest;
    for (const QString& n : names) {
        if (!exact.match(n).hasMatch())
            continue;
        ++count;
        if (smallest.isNull() || QString::compare(n, smallest, Qt::CaseSensitive) < 0)
            smallest = n;
    }
    if (count > kBackupsKept)
        s_KillFile(folder + smallest);
}

// --- file times, system folder, versions ----------------------------------------------

bool ReadFileTime(const QString& path, DateValue& created, DateValue& accessed, DateValue& written)
{
    // Opened like every file the program reads: a FIFO in its place must not hold the caller.
    const int fd = openRegularFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    ::close(fd);
    const QFileInfo fi(path);
    const auto toValue = [](const QDateTime& t) {
        QDateTime local = t.toLocalTime();
        local.setTime(QTime(local.time().hour(), local.time().minute(), local.time().second()));
        return datevalue::fromDateTime(local);
    };
    const QDateTime birth = fi.birthTime();
    const QDateTime modified = fi.lastModified();
    const QDateTime read = fi.lastRead();
    if (!modified.isValid() || !read.isValid())
        return false;
    created = toValue(birth.isValid() ? birth : fi.metadataChangeTime());
    accessed = toValue(read);
    written = toValue(modified);
    return true;
}

QString f_GetSystemDirectory()
{
    QString dir = QLibraryInfo::path(QLibraryInfo::LibrariesPath);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString f_GetFileVersion(const QString& path)
{
    // A file that is not there has no version block, like one without a record.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QString();
    VersionNumbers v{};
    switch (readVersionRecord(path, v)) {
    case VersionRecordRead::Found:
        return QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
    case VersionRecordRead::NoRecord:
        return QString();
    case VersionRecordRead::Unreadable:
        break;
    }
    return QStringLiteral("Error on GetFileVersion on ") + path;
}

QString f_GetHTTPComponentVersion()
{
    // Qt's libraries are one release, so the running Qt's version is Qt Network's.
    QStringList parts = QString::fromLatin1(qVersion()).split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    return parts.mid(0, 4).join(QLatin1Char('.'));
}
