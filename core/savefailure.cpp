/*
 * Builds the German box texts for files that could not be written and runs the write-and-ask loop.
 * f_SaveOrAskAgain calls write, and for what remains unwritten shows f_FilesNotSavedText with the
 * retry hint. That text names the files through f_FileNamesText and checks on disk which of them
 * still exist.
 */
#include "core/savefailure.h"

#include "common/files.h"
#include "platform/endsignals.h"
#include "platform/messagebox.h"

#include <QDir>
#include <QFileInfo>

QString f_FileNamesText(const QStringList& files)
{
    QStringList names;
    for (const QString& f : files)
        names << QDir::toNativeSeparators(f);
    if (names.size() == 1)
        return names.first();
    // For ["a","b","c"], "c" is taken off, the rest joins to "a, b", giving "a, b und c".
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
}

QString f_FilesNotSavedText(const QStringList& files, bool withRetry)
{
    // Only a file that is there is kept: a first save, or a folder in the file's place, leaves
    // nothing behind to fall back on.
    QStringList kept;
    for (const QString& f : files)
        if (QFileInfo(f).isFile())
            kept << f;

    // Singular or plural follows the failed files, not the kept ones.
    const bool one = files.size() == 1;
    QString text = (one ? QStringLiteral("Die Datei ") : QStringLiteral("Die Dateien ")) + f_FileNamesText(files)
                   + (one ? QStringLiteral(" konnte nicht gespeichert werden.")
                          : QStringLiteral(" konnten nicht gespeichert werden."));
    // With all existing one general sentence is enough; otherwise only the existing ones are
    // named. Three failed, two existing: "Die bisherigen Dateien a und b bleiben erhalten." None
    // existing adds no sentence.
    if (kept.size() == files.size() && !kept.isEmpty())
        text += one ? QStringLiteral(" Die bisherige Datei bleibt erhalten.")
                    : QStringLiteral(" Die bisherigen Dateien bleiben erhalten.");
    else if (kept.size() == 1)
        text += QStringLiteral(" Die bisherige Datei ") + f_FileNamesText(kept) + QStringLiteral(" bleibt erhalten.");
    else if (kept.size() > 1)
        text += QStringLiteral(" Die bisherigen Dateien ") + f_FileNamesText(kept) + QStringLiteral(" bleiben erhalten.");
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
    // Counts only failures after the end signal. With the limit 2 and the signal already set,
    // write runs three times and two boxes show before false.
    int triesAfterEndSignal = 0;
    for (;;) {
        const QStringList unwritten = write();
        if (unwritten.isEmpty())
            return true;
        // After an end signal nobody answers, and the box's default tries again: a few times,
        // as the session ends meanwhile; the previous file stays.
        if (endSignalReceived() && ++triesAfterEndSignal > kSaveTriesAfterEndSignal)
            return false;
        // Any answer but Retry gives up.
        if (MsgBox(f_FilesNotSavedText(unwritten, true), vbExclamation | vbRetryCancel) != vbRetry)
            return false;
    }
}
