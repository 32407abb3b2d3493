#include "common/files.h"

#include "common/IniFile.h"
#include "common/cp1252.h"
#include "common/numbers.h"
#include "common/text.h"
#include "common/errorhook.h"
#include "platform/clock.h"
#include "platform/versionrecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include <unistd.h>

namespace {

constexpr int kBackupsKept = 10;

bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QFileDevice buffers small writes, and commit() renames even when its own final flush
    // failed; so every byte must have reached the temporary file, and the disk, before the
    // rename may replace the old file.
    const bool written = file.write(bytes) == bytes.size() && file.flush()
                         && file.error() == QFileDevice::NoError && ::fsync(file.handle()) == 0;
    if (!written) {
        // Not committed: the temporary file goes, the old file stays.
        file.cancelWriting();
        return false;
    }
    return file.commit();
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
    if (!f_FileExists(path))
        return QString();
    const auto failed = [&](const RuntimeError& error) {
        if (readFailed)
            *readFailed = true;
        else
            s_HandleRuntimeError(QStringLiteral("f_ReadFile"), QString(), error);
        return QString();
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return failed(rterr::pathAccess(path));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return failed(rterr::deviceIO(path));
    return cp1252::decode(bytes);
}

bool f_WriteFile(const QString& path, const QString& text)
{
    if (path.isEmpty())
        return false;
    return writeAtomically(path, cp1252::encode(text));
}

void s_RemoveInterruptedWrites(const QString& folder, const QStringList& fileNames)
{
    if (folder.isEmpty() || fileNames.isEmpty())
        return;
    // QSaveFile names its temporary file after the file it replaces, with six random letters.
    QStringList names;
    for (const QString& n : fileNames)
        names << QRegularExpression::escape(n);
    const QRegularExpression leftover(QStringLiteral("^(?:%1)\\.[A-Za-z]{6}$").arg(names.join(QLatin1Char('|'))));
    const QDir dir(folder);
    for (const QString& n : dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::NoSort)) {
        if (leftover.match(n).hasMatch())
            s_KillFile(dir.filePath(n));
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

QString f_TimeStampedName(const QString& path)
{
    const QString name = f_GetFileName(path);
    const QString folder = f_GetFolder(path);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1);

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

void s_BackupFileWithTimeStamp(const QString& path)
{
    if (!f_FileExists(path))
        return;
    const QString candidate = f_TimeStampedName(path);
    // rename never replaces an existing file, so a copy made meanwhile is kept.
    if (candidate.isEmpty() || !QFile::rename(path, candidate))
        return;
    const QString name = f_GetFileName(path);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1);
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
    const QRegularExpression exact(QLatin1Char('^') + QRegularExpression::escape(namePattern.left(star))
                                   + QStringLiteral("[0-9]{14}(_[0-9A-F]{2})?")
                                   + QRegularExpression::escape(namePattern.mid(star + 1)) + QLatin1Char('$'));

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
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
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
