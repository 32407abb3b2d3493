#include "frame/datafolder.h"

#include "platform/messagebox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kCRLF2 = QStringLiteral("\r\n\r\n");

// The path without the trailing "/", which would make a file where a folder belongs read as
// missing.
QString withoutSlash(const QString& path)
{
    return path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
}

// Something of that name is there, be it a link that leads nowhere.
bool takes(const QFileInfo& fi)
{
    return fi.exists() || fi.isSymLink();
}

// Whether a file can be made and written in the folder. Asked of the file system itself, as
// what stands in the folder (a lock file left by a killed copy opens for writing in a folder
// that takes no new file) tells nothing. The file has no name and goes when it is closed; a
// file system that makes no such file is asked for the folder's rights instead. A full disk
// is no reason to refuse the start: the saves tell it themselves.
bool mayWriteIn(const QFileInfo& folder)
{
    const QByteArray path = QFile::encodeName(folder.absoluteFilePath());
    const int fd = ::open(path.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return folder.isWritable();
        return errno != EACCES && errno != EPERM && errno != EROFS;
    }
    const bool written = ::write(fd, "k", 1) == 1 || (errno != EACCES && errno != EPERM && errno != EROFS);
    ::close(fd);
    return written;
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

SingleInstanceLock::Names f_InstanceLockNames()
{
    return {QStringLiteral("kobrinta.lock"), QStringLiteral("kobrinta-")};
}

QString f_DataFolderFault(const QString& dataPath)
{
    const QFileInfo folder(withoutSlash(dataPath));
    if (folder.isDir()) {
        if (!mayWriteIn(folder))
            return QStringLiteral("Kobrinta darf in diesen Ordner nicht schreiben (keine Schreibrechte oder ein "
                                  "schreibgeschützter Datenträger).");
        return QString();
    }
    if (takes(folder))
        return QStringLiteral("An seiner Stelle liegt eine Datei gleichen Namens, kein Ordner.");

    // The folder is missing because it could not be created: the nearest part of its path
    // that exists tells why.
    QString parent = folder.absolutePath();
    while (!takes(QFileInfo(parent)) && QFileInfo(parent).absolutePath() != parent)
        parent = QFileInfo(parent).absolutePath();
    const QFileInfo above(parent);
    if (!above.isDir())
        return QStringLiteral("Der Ordner kann nicht angelegt werden, weil %1 eine Datei ist und kein Ordner.")
            .arg(quoted(QDir::toNativeSeparators(parent)));
    if (!above.isWritable())
        return QStringLiteral("Der Ordner kann nicht angelegt werden, weil Kobrinta in %1 nicht schreiben darf.")
            .arg(quoted(QDir::toNativeSeparators(parent)));
    return QStringLiteral("Der Ordner kann nicht angelegt werden.");
}

QString f_InstanceLockFault(const QString& dataPath)
{
    const QString folderFault = f_DataFolderFault(dataPath);
    if (!folderFault.isEmpty())
        return folderFault;
    const QString name = f_InstanceLockNames().lockFile;
    const QFileInfo lock(QDir(dataPath).filePath(name));
    if (lock.isDir())
        return QStringLiteral("Dort liegt ein Ordner namens %1, wo Kobrinta seine Sperrdatei anlegt, die einen "
                              "zweiten Start verhindert. Bitte entferne oder verschiebe diesen Ordner.")
            .arg(quoted(name));
    if (lock.isSymLink() || (takes(lock) && !lock.isFile()))
        return QStringLiteral("Dort liegt unter dem Namen %1 etwas anderes als eine Datei, wo Kobrinta seine "
                              "Sperrdatei anlegt, die einen zweiten Start verhindert.")
            .arg(quoted(name));
    if (takes(lock) && !lock.isReadable())
        return QStringLiteral("Die Sperrdatei %1 darin darf Kobrinta nicht lesen.").arg(quoted(name));
    return QStringLiteral("Die Sperrdatei %1, die einen zweiten Start verhindert, kann darin nicht angelegt werden.")
        .arg(quoted(name));
}

QString f_LockFileWriteFault(int error)
{
    const QString start = QStringLiteral("Kobrinta kann sich nicht in seine Sperrdatei %1 eintragen, die einen "
                                         "zweiten Start verhindert: ")
                              .arg(quoted(f_InstanceLockNames().lockFile));
    if (error == ENOSPC || error == EDQUOT || error == EFBIG)
        return start + QStringLiteral("Auf dem Datenträger ist kein Platz mehr frei, oder dein Speicherplatz ist "
                                      "ausgeschöpft.");
    if (error == EACCES || error == EPERM || error == EROFS)
        return start + QStringLiteral("Kobrinta darf in diesen Ordner nicht schreiben.");
    return start + QStringLiteral("Das System meldet den Fehler %1.").arg(error);
}

QString f_LockNotRenewedText(const QString& dataPath, const QString& fault)
{
    return QStringLiteral("Kobrinta kann seine Sperrdatei im Datenordner nicht erneuern:") + kCRLF2
           + QDir::toNativeSeparators(dataPath) + kCRLF2 + fault + kCRLF2
           + QStringLiteral("Solange das so bleibt, bemerkt ein weiterer Start von Kobrinta mit diesem Datenordner "
                            "womöglich nicht, dass Kobrinta hier schon läuft.");
}

namespace {

// A running copy renews its lock file every minute: one renewed within this time runs.
constexpr qint64 kRenewedLatelySeconds = 5 * 60;

// Where a holder runs, as the boxes name it: a machine of this one's name that is not this
// one is told as such, or the user would look on the wrong one.
QString whereItRuns(const SingleInstanceLock::Holder& holder)
{
    if (holder.thisMachine)
        return QStringLiteral("auf diesem Rechner");
    if (holder.hostOfThisName)
        return QStringLiteral("auf einem anderen Rechner gleichen Namens (%1)").arg(quoted(holder.host));
    return QStringLiteral("auf dem Rechner %1").arg(quoted(holder.host));
}

QString untouchedFor(qint64 seconds)
{
    const qint64 minutes = seconds / 60;
    if (minutes < 120)
        return QStringLiteral("%1 Minuten").arg(minutes);
    return QStringLiteral("%1 Stunden").arg(minutes / 60);
}

} // namespace

QString f_RunningOnOtherHostText(const QString& dataPath, const SingleInstanceLock::Holder& holder)
{
    const QString lockFile = quoted(f_InstanceLockNames().lockFile);
    const QString there = holder.hostOfThisName ? QStringLiteral("auf jenem Rechner") : QStringLiteral("auf ") + quoted(holder.host);
    QString text = QStringLiteral("Kobrinta ist bereits %1 gestartet, der denselben Datenordner benutzt:").arg(whereItRuns(holder))
                   + kCRLF2 + QDir::toNativeSeparators(dataPath) + kCRLF2;
    if (holder.untouchedSeconds < kRenewedLatelySeconds)
        return text
               + QStringLiteral("Es hat seine Sperrdatei %1 vor weniger als %2 Minuten erneuert und läuft dort also noch. "
                                "Beende Kobrinta %3 und starte es dann hier noch einmal.")
                     .arg(lockFile)
                     .arg(kRenewedLatelySeconds / 60)
                     .arg(there);
    return text
           + QStringLiteral("Seine Sperrdatei %1 wurde seit %2 nicht mehr erneuert. Sieh %3 nach, ob Kobrinta dort noch "
                            "läuft, und beende es dort. Läuft es dort nicht mehr (etwa weil der Rechner ausgeschaltet "
                            "wurde, ohne Kobrinta zu beenden), lösche in diesem Ordner die Datei %1 und starte Kobrinta "
                            "noch einmal.")
                 .arg(lockFile, untouchedFor(holder.untouchedSeconds), there);
}

QString f_DataFolderGivenUpText(const QString& dataPath, const SingleInstanceLock::Holder& first)
{
    return QStringLiteral("Kobrinta läuft mit diesem Datenordner schon %1:").arg(whereItRuns(first))
           + kCRLF2 + QDir::toNativeSeparators(dataPath) + kCRLF2
           + QStringLiteral("Dieses Kobrinta wurde später gestartet. Damit nicht beide dieselben Dateien überschreiben, "
                            "speichert es nichts mehr und wird jetzt beendet.");
}

QString f_DataFolderUnusableText(const QString& dataPath, const QString& fault)
{
    return QStringLiteral("Kobrinta kann seinen Datenordner nicht benutzen:") + kCRLF2
           + QDir::toNativeSeparators(dataPath) + kCRLF2 + fault + kCRLF2
           + QStringLiteral("Ohne einen benutzbaren Datenordner kann Kobrinta weder Einstellungen noch "
                            "Sprachmodul noch Merkliste speichern und wird deshalb beendet.");
}

void s_ShowDataFolderUnusable(const QString& dataPath, const QString& fault)
{
    MsgBox(f_DataFolderUnusableText(dataPath, fault), vbCritical | vbOKOnly);
}
