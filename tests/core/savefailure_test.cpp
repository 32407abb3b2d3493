#include "core/savefailure.h"

#include "platform/clock.h"
#include "support/FileBytes.h"
#include "support/RecordingMessageService.h"
#include "support/UnreadableFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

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
    writeBytes(old, "|a=1|\r\n");
    writeBytes(old2, "|a=1|\r\n");
    ASSERT_TRUE(QDir().mkpath(folder));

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
    s_ShowFilesNotSaved({});
    EXPECT_TRUE(boxes.boxes.isEmpty());
    s_ShowFilesNotSaved({missing});
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Die Datei %1 konnte nicht gespeichert werden.").arg(missing));
}

// A list file that could not be read is never written over, told once while it stays so, and
// what the program writes of it goes beside it, only once there is something to keep; read
// again while still unreadable, it gives what went beside it. Readable again, it is the list's
// file once more; the file beside it stays.
TEST(FilesNotRead, AnUnreadListFileIsWrittenBesideItUntilItReadsAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Clock::setFixedUtc(QDateTime(QDate(2026, 3, 2), QTime(9, 30, 5), Qt::UTC));
    s_ForgetUnreadFiles();
    RecordingMessageService boxes;
    const QString list = dir.filePath(QStringLiteral("watch.dat"));
    const QString beside = dir.filePath(QStringLiteral("watch_20260302103005.dat"));
    const QByteArray kept = "|article_no=1|\r\n|article_no=2|\r\n";
    writeBytes(list, kept);
    const QString changed = QStringLiteral("|article_no=3|\r\n");
    {
        UnreadableFile locked(list);
        EXPECT_EQ(f_ReadListFile(list), QString());
        EXPECT_TRUE(f_FileUnread(list));
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].prompt,
                  QStringLiteral("Die Datei %1 konnte nicht gelesen werden.\r\n\r\nKobrinta überschreibt sie nicht. "
                                 "Änderungen dieser Sitzung speichert Kobrinta stattdessen in der neuen Datei %2.")
                      .arg(list, beside));
        EXPECT_EQ(boxes.boxes[0].style, vbExclamation | vbOKOnly);
        EXPECT_EQ(f_ListFileTarget(list), beside);

        EXPECT_TRUE(f_WriteListFile(list, QString()));
        EXPECT_FALSE(QFile::exists(beside));
        EXPECT_TRUE(f_WriteListFile(list, changed));
        // Read again meanwhile, the list is what this run kept beside it, so that a further
        // write adds to it instead of dropping it.
        EXPECT_EQ(f_ReadListFile(list), changed);
        EXPECT_EQ(boxes.boxes.size(), 1);
        // Emptied in this run: the file beside follows.
        EXPECT_TRUE(f_WriteListFile(list, QString()));
        EXPECT_EQ(readBytes(beside), QByteArray());
        EXPECT_TRUE(f_WriteListFile(list, changed));
    }
    EXPECT_EQ(readBytes(list), kept);
    EXPECT_EQ(readBytes(beside), changed.toLatin1());

    EXPECT_EQ(f_ReadListFile(list), QString::fromLatin1(kept));
    EXPECT_FALSE(f_FileUnread(list));
    EXPECT_EQ(f_ListFileTarget(list), list);
    EXPECT_TRUE(f_WriteListFile(list, QString::fromLatin1(kept) + changed));
    EXPECT_EQ(readBytes(list), kept + changed.toLatin1());
    EXPECT_EQ(readBytes(beside), changed.toLatin1());
    EXPECT_EQ(boxes.boxes.size(), 1);

    // A file that the list's writer replaces whole is told with what follows, and nothing
    // goes beside it.
    const QString cat = dir.filePath(QStringLiteral("cat.dat"));
    writeBytes(cat, "1;01.01.2026\r\n");
    {
        UnreadableFile locked(cat);
        EXPECT_EQ(f_ReadFileOrTell(cat, QStringLiteral(" Bitte aktualisieren.")), QString());
        EXPECT_EQ(f_ReadFileOrTell(cat, QStringLiteral(" Bitte aktualisieren.")), QString());
    }
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(boxes.boxes[1].prompt, QStringLiteral("Die Datei %1 konnte nicht gelesen werden. Bitte aktualisieren.").arg(cat));
    EXPECT_EQ(f_ListFileTarget(cat), cat);
    s_ForgetUnreadFiles();
    Clock::clearFixed();
}

} // namespace
