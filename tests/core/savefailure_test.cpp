/*
 * Tests the message built when files could not be saved. f_FilesNotSavedText names each file and
 * claims a kept previous file only for paths that exist as regular files, and when its second
 * argument is true it appends kRetry. s_ShowFilesNotSaved shows that text in a box, which the
 * RecordingMessageService instance in scope collects so the test can inspect it.
 */
#include "core/savefailure.h"

#include "support/FileBytes.h"
#include "support/RecordingMessageService.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>


namespace {

// Retry explanation that follows the message after a blank line when the retry flag is set.
const QString kRetry = QStringLiteral("\r\n\r\n\"Wiederholen\" speichert erneut, zum Beispiel nachdem auf dem "
                                      "Datenträger Platz geschaffen wurde. \"Abbrechen\" beendet Kobrinta ohne die "
                                      "Änderungen, die nicht gespeichert werden konnten.");

// The box promises a kept previous file only of the files that are there: not of one never
// written, nor of a folder standing in a file's place.
TEST(FilesNotSaved, AKeptFileIsClaimedOnlyWhereOneExists)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString old = dir.filePath(QStringLiteral("watch.dat"));
    const QString old2 = dir.filePath(QStringLiteral("search.dat"));
    const QString folder = dir.filePath(QStringLiteral("kobrinta.ini"));
    const QString missing = dir.filePath(QStringLiteral("neu.dat"));
    // Two real files, a directory standing at a file's path, and a path that is never written
    // together cover every kind of entry the kept-file sentence must tell apart.
    writeBytes(old, "|a=1|\r\n");
    writeBytes(old2, "|a=1|\r\n");
    ASSERT_TRUE(QDir().mkpath(folder));

    // Wording switches between singular and plural with the number of files. When only some paths
    // exist, the kept-file sentence names just those, as in the folder-and-old case.
    const struct {
        QStringList files;
        QString text;
    } cases[] = {
        {{old}, QStringLiteral("Die Datei %1 konnte nicht gespeichert werden. Die bisherige Datei bleibt erhalten.").arg(old)},
        {{folder}, QStringLiteral("Die Datei %1 konnte nicht gespeichert werden.").arg(folder)},
        {{missing}, QStringLiteral("Die Datei %1 konnte nicht gespeichert werden.").arg(missing)},
        {{old, old2},
         QStringLiteral("Die Dateien %1 und %2 konnten nicht gespeichert werden. Die bisherigen Dateien bleiben erhalten.")
             .arg(old, old2)},
        {{folder, missing}, QStringLiteral("Die Dateien %1 und %2 konnten nicht gespeichert werden.").arg(folder, missing)},
        {{folder, old},
         QStringLiteral("Die Dateien %1 und %2 konnten nicht gespeichert werden. Die bisherige Datei %2 bleibt erhalten.")
             .arg(folder, old)},
        {{old, missing, old2},
         QStringLiteral("Die Dateien %1, %2 und %3 konnten nicht gespeichert werden. Die bisherigen Dateien %1 und %3 "
                        "bleiben erhalten.")
             .arg(old, missing, old2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files.join(u' ').toStdString());
        EXPECT_EQ(f_FilesNotSavedText(c.files, false), c.text);
        EXPECT_EQ(f_FilesNotSavedText(c.files, true), c.text + kRetry);
    }
}

TEST(FilesNotSaved, TheOkBoxTellsTheSame)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RecordingMessageService boxes;
    const QString missing = dir.filePath(QStringLiteral("watch.dat"));
    // An empty list shows no box at all.
    s_ShowFilesNotSaved({});
    EXPECT_TRUE(boxes.boxes.isEmpty());
    s_ShowFilesNotSaved({missing});
    ASSERT_EQ(boxes.boxes.size(), 1);
    // The box text carries no retry tail, matching f_FilesNotSavedText called with false.
    EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Die Datei %1 konnte nicht gespeichert werden.").arg(missing));
}

} // namespace
