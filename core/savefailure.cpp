#include "core/savefailure.h"

#include "common/files.h"
#include "platform/messagebox.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

QString fileList(const QStringList& files)
{
    QStringList names;
    for (const QString& f : files)
        names << QDir::toNativeSeparators(f);
    if (names.size() == 1)
        return names.first();
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
}

// A file whose last reading failed, and where the writes of its list go meanwhile.
struct UnreadFile {
    QString beside;
    bool besideWritten = false;
};

QHash<QString, UnreadFile>& unreadFiles()
{
    static QHash<QString, UnreadFile> files;
    return files;
}

// Reads the file; a failure is told once, until a reading succeeds again.
QString readOrTell(const QString& path, bool keepBeside, const QString& consequence)
{
    bool failed = false;
    const QString text = f_ReadFile(path, &failed);
    if (!failed) {
        unreadFiles().remove(path);
        return text;
    }
    // Read again while it still cannot be read (the saved searches are read at every opening
    // of their manager), the list is what this run has written beside it: the next write there
    // must not drop what an earlier one kept.
    if (const auto it = unreadFiles().constFind(path); it != unreadFiles().cend())
        return it->besideWritten ? f_ReadFile(it->beside) : QString();
    UnreadFile unread;
    if (keepBeside)
        unread.beside = f_TimeStampedName(path);
    unreadFiles().insert(path, unread);
    MsgBox(f_FileNotReadText(path, unread.beside) + consequence, vbExclamation | vbOKOnly);
    return QString();
}

} // namespace

QString f_FilesNotSavedText(const QStringList& files, bool withRetry)
{
    // Only a file that is there is kept: a first save, or a folder in the file's place, leaves
    // nothing behind to fall back on.
    QStringList kept;
    for (const QString& f : files)
        if (QFileInfo(f).isFile())
            kept << f;

    const bool one = files.size() == 1;
    QString text = (one ? QStringLiteral("Die Datei ") : QStringLiteral("Die Dateien ")) + fileList(files)
                   + (one ? QStringLiteral(" konnte nicht gespeichert werden.")
                          : QStringLiteral(" konnten nicht gespeichert werden."));
    if (kept.size() == files.size() && !kept.isEmpty())
        text += one ? QStringLiteral(" Die bisherige Datei bleibt erhalten.")
                    : QStringLiteral(" Die bisherigen Dateien bleiben erhalten.");
    else if (kept.size() == 1)
        text += QStringLiteral(" Die bisherige Datei ") + fileList(kept) + QStringLiteral(" bleibt erhalten.");
    else if (kept.size() > 1)
        text += QStringLiteral(" Die bisherigen Dateien ") + fileList(kept) + QStringLiteral(" bleiben erhalten.");
    if (withRetry)
        text += QStringLiteral("\r\n\r\n\"Wiederholen\" speichert erneut, zum Beispiel nachdem auf dem Datenträger "
                               "Platz geschaffen wurde. \"Abbrechen\" beendet Kobrinta ohne die Änderungen, "
                               "die nicht gespeichert werden konnten.");
    return text;
}

void s_ShowFilesNotSaved(const QStringList& files)
{
    if (files.isEmpty())
        return;
    MsgBox(f_FilesNotSavedText(files, false), vbExclamation | vbOKOnly);
}

bool f_SaveOrAskAgain(const std::function<QStringList()>& write)
{
    for (;;) {
        const QStringList unwritten = write();
        if (unwritten.isEmpty())
            return true;
        if (MsgBox(f_FilesNotSavedText(unwritten, true), vbExclamation | vbRetryCancel) != vbRetry)
            return false;
    }
}

QString f_FileNotReadText(const QString& path, const QString& besidePath)
{
    QString text = QStringLiteral("Die Datei ") + QDir::toNativeSeparators(path)
                   + QStringLiteral(" konnte nicht gelesen werden.");
    if (!besidePath.isEmpty())
        text += QStringLiteral("\r\n\r\nKobrinta überschreibt sie nicht. Änderungen dieser Sitzung speichert Kobrinta "
                               "stattdessen in der neuen Datei ")
                + QDir::toNativeSeparators(besidePath) + QLatin1Char('.');
    return text;
}

QString f_ReadListFile(const QString& path)
{
    return readOrTell(path, true, QString());
}

QString f_ReadFileOrTell(const QString& path, const QString& consequence)
{
    return readOrTell(path, false, consequence);
}

bool f_FileUnread(const QString& path)
{
    return unreadFiles().contains(path);
}

QString f_ListFileTarget(const QString& path)
{
    const auto it = unreadFiles().constFind(path);
    return it == unreadFiles().cend() || it->beside.isEmpty() ? path : it->beside;
}

bool f_WriteListFile(const QString& path, const QString& text)
{
    const auto it = unreadFiles().find(path);
    if (it == unreadFiles().end())
        return f_WriteFile(path, text);
    // Nothing of this run to keep yet: no file beside it.
    if (text.isEmpty() && !it->besideWritten)
        return true;
    if (it->beside.isEmpty())
        it->beside = f_TimeStampedName(path);
    if (it->beside.isEmpty() || !f_WriteFile(it->beside, text))
        return false;
    it->besideWritten = true;
    return true;
}

void s_ForgetUnreadFiles()
{
    unreadFiles().clear();
}
