#include "common/files.h"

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

constexpr qsizetype kMaxIniValue = 8191;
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

// --- ini ------------------------------------------------------------------------------

QStringList splitLines(const QByteArray& bytes)
{
    QStringList lines = cp1252::decode(bytes).split(QLatin1Char('\n'));
    // A final line end leaves one empty string behind it that is not a line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

// The section name of a header line, or a null string for any other line.
QString sectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return QString();
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    const QString name = close < 0 ? t.mid(1) : t.mid(1, close - 1);
    return name.trimmed().isNull() ? QStringLiteral("") : name.trimmed();
}

// Whether the text comes back unchanged from the file's code page.
bool keepsItsText(const QString& text)
{
    return cp1252::decode(cp1252::encode(text)) == text;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The key of a "key=value" line, or a null string for a blank line, a comment or a line
// without "=".
QString keyOf(const QString& line, QString* value = nullptr)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return QString();
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0)
        return QString();
    if (value)
        *value = t.mid(eq + 1).trimmed();
    const QString k = t.left(eq).trimmed();
    return k.isNull() ? QStringLiteral("") : k;
}

// Line range [first, end) of the body of the first section with this name; first = -1
// when there is none.
void findSection(const QStringList& lines, const QString& section, qsizetype& first, qsizetype& end)
{
    first = -1;
    end = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = sectionOf(lines[i]);
        if (name.isNull())
            continue;
        if (first >= 0) {
            end = i;
            return;
        }
        if (sameName(name, section.trimmed()))
            first = i + 1;
    }
}

} // namespace

// --- settings files -------------------------------------------------------------------

QString f_ReadINIValue(const QString& file, const QString& section, const QString& key)
{
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
        return QString();
    const QStringList lines = splitLines(f.readAll());
    qsizetype first = -1, end = 0;
    findSection(lines, section, first, end);
    if (first < 0)
        return QString();
    for (qsizetype i = first; i < end; ++i) {
        QString value;
        const QString k = keyOf(lines[i], &value);
        if (!k.isNull() && sameName(k, key.trimmed()))
            return f_CutAtNull(value).left(kMaxIniValue);
    }
    return QString();
}

bool f_WriteINIValue(const QString& section, const QString& key, const QString& value, const QString& file)
{
    const auto breaksLine = [](const QString& s) {
        return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0));
    };
    // A line break in a name or value would write keys or sections the caller never meant.
    if (file.isEmpty() || section.trimmed().isEmpty() || key.trimmed().isEmpty() || breaksLine(section)
        || breaksLine(key) || breaksLine(value) || key.contains(QLatin1Char('='))
        || section.contains(QLatin1Char(']')))
        return false;
    // A name is only written when the reader finds it again: a key line that reads as a
    // section header ("[") or a comment (";"), or a name the file's code page cannot hold,
    // would report success for a value nobody can read.
    const QString keyLine = key.trimmed() + QLatin1Char('=');
    const QString header = QLatin1Char('[') + section.trimmed() + QLatin1Char(']');
    if (!sectionOf(keyLine).isNull() || keyOf(keyLine) != key.trimmed() || !keepsItsText(key)
        || sectionOf(header) != section.trimmed() || !keepsItsText(section))
        return false;

    QStringList lines;
    QFile f(file);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            return false;
        lines = splitLines(f.readAll());
        f.close();
    }
    const QString entry = key.trimmed() + QLatin1Char('=') + value;

    qsizetype first = -1, end = 0;
    findSection(lines, section, first, end);
    // A null value removes the key, as the profile API does; there is nothing to remove
    // when the section is missing.
    const bool remove = value.isNull();
    if (first < 0) {
        if (remove)
            return true;
        lines << QLatin1Char('[') + section.trimmed() + QLatin1Char(']') << entry;
    } else {
        qsizetype found = -1;
        qsizetype lastEntry = first - 1;
        for (qsizetype i = first; i < end; ++i) {
            const QString k = keyOf(lines[i]);
            if (!lines[i].trimmed().isEmpty())
                lastEntry = i;
            if (!k.isNull() && sameName(k, key.trimmed())) {
                found = i;
                break;
            }
        }
        if (remove) {
            if (found < 0)
                return true;
            lines.removeAt(found);
        } else if (found >= 0) {
            lines[found] = entry;
        } else {
            lines.insert(lastEntry + 1, entry);
        }
    }

    QByteArray out;
    for (const QString& l : lines) {
        out += cp1252::encode(l);
        out += "\r\n";
    }
    return writeAtomically(file, out);
}

// --- whole files ----------------------------------------------------------------------

QString f_ReadFile(const QString& path)
{
    if (!f_FileExists(path))
        return QString();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        s_HandleRuntimeError(QStringLiteral("f_ReadFile"), QString(),
                             rterr::pathAccess());
        return QString();
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        s_HandleRuntimeError(QStringLiteral("f_ReadFile"), QString(),
                             rterr::deviceIO());
        return QString();
    }
    return cp1252::decode(bytes);
}

bool f_WriteFile(const QString& path, const QString& text)
{
    if (path.isEmpty())
        return false;
    return writeAtomically(path, cp1252::encode(text));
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

void s_BackupFileWithTimeStamp(const QString& path)
{
    if (!f_FileExists(path))
        return;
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
        if (f_FileExists(candidate))
            continue;
        // rename never replaces an existing file, so a copy made meanwhile is kept.
        if (!QFile::rename(path, candidate))
            return;
        s_DeleteOldestRunTime(folder, folder + base + QStringLiteral("_*") + QLatin1Char('.') + ext);
        return;
    }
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
