#include "core/DataFile.h"

#include "common/IniFile.h"
#include "common/files.h"
#include "platform/clock.h"
#include "support/FileBytes.h"
#include "support/RecordingMessageService.h"
#include "support/OrdinaryRights.h"
#include "support/UnreadableFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Clock::setFixedUtc(QDateTime(QDate(2026, 3, 2), QTime(9, 30, 5), Qt::UTC));
        s_ForgetDataFiles();
        // The notes shown as the program frame shows them, each in its box.
        setDataFileNotesTeller(tell);
    }
    void TearDown() override
    {
        setDataFileNotesTeller(nullptr);
        s_ForgetDataFiles();
        Clock::clearFixed();
    }
    static void tell()
    {
        for (const DataFileNote& note : s_TakeDataFileNotes())
            MsgBox(note.text, note.style);
    }
    QString at(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The name a file beside the list gets now, in the folder.
    QString besideNow(const char* base, const char* ext) const
    {
        return at(base) + QLatin1Char('_') + Clock::now().toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('.')
               + QString::fromLatin1(ext);
    }
    void later(int seconds) { Clock::setFixedUtc(Clock::now().toUTC().addSecs(seconds)); }

    QTemporaryDir dir;
    RecordingMessageService boxes;
};

QString notReadEarlier(const QString& path, const QString& beside)
{
    return f_FileNotReadText(path, beside, true);
}

// The mark an earlier build gave the images it kept beside the file (Windows-1252, which for
// the mark's "ü" is Latin-1).
QByteArray imageMark(const DataFile& file)
{
    return "; Kobrinta: aufbewahrt f\xfcr " + f_GetFileName(file.path()).toLatin1();
}

// A kept image of an earlier build: its mark, then the text.
QByteArray keptBytes(const DataFile& file, const QByteArray& text)
{
    return imageMark(file) + "\r\n" + text;
}

// A kept image of the build before this one: the mark, then the session that wrote it.
QByteArray keptBytesOf(const DataFile& file, qint64 session, const QByteArray& text)
{
    return imageMark(file) + "; Sitzung " + QByteArray::number(session) + "\r\n" + text;
}

// A journal as this build writes it: the mark, the session, the acts.
QByteArray journalBytes(const DataFile& file, qint64 session, const QByteArray& acts)
{
    return file.keptMark().toLatin1() + "; Sitzung " + QByteArray::number(session) + "\r\n" + acts;
}

// Files that cannot be read, each given back its rights in the reverse order: every one holds
// the rights it took away.
class LockedFiles {
public:
    LockedFiles() = default;
    LockedFiles(const LockedFiles&) = delete;
    LockedFiles& operator=(const LockedFiles&) = delete;
    ~LockedFiles()
    {
        while (!m_files.empty())
            m_files.pop_back();
    }
    void add(const QString& path) { m_files.push_back(std::make_unique<UnreadableFile>(path)); }

private:
    std::vector<std::unique_ptr<UnreadableFile>> m_files;
};

// What a kept file this build wrote holds after its mark line, which must name a session.
QByteArray writtenKept(const DataFile& file, const QString& kept)
{
    const QByteArray bytes = readBytes(kept);
    const QByteArray mark = file.keptMark().toLatin1() + "; Sitzung ";
    const qsizetype end = bytes.indexOf("\r\n");
    if (!bytes.startsWith(mark) || end < 0)
        return "<no mark line>";
    bool number = false;
    if (bytes.mid(mark.size(), end - mark.size()).toLongLong(&number) <= 0 || !number)
        return "<no session>";
    return bytes.mid(end + 2);
}

// A list that cannot be read is never written over and is told once while it stays so; what
// the session writes goes beside it, only once there is something to keep; read again while
// still unreadable, it gives what went beside it. Readable again, it takes that back in,
// writes it into the file, tells how much came back, and the file beside it is gone.
TEST_F(DataFileTest, AnUnreadListIsKeptBesideItAndTakenBackWhenItReadsAgain)
{
    QString path = at("watch.dat");
    DataFile list(&path, DataFile::Kind::Records, QStringLiteral("article_no"), QStringLiteral("Artikel"),
                  QStringLiteral("Artikel"));
    const QString beside = besideNow("watch", "dat");
    const QByteArray kept = "|article_no=1|\r\n|article_no=2|\r\n";
    writeBytes(path, kept);
    const QString changed = QStringLiteral("|article_no=3|\r\n");
    {
        UnreadableFile locked(path);
        EXPECT_EQ(list.readAndTell(), QString());
        EXPECT_TRUE(list.unreadable());
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].prompt,
                  QStringLiteral("Die Datei %1 konnte nicht gelesen werden.\r\n\r\nKobrinta überschreibt sie nicht. "
                                 "Änderungen dieser Sitzung speichert Kobrinta stattdessen in der neuen Datei %2.")
                      .arg(path, beside));
        EXPECT_EQ(boxes.boxes[0].style, vbExclamation | vbOKOnly);
        EXPECT_EQ(list.writeTarget(), beside);

        EXPECT_TRUE(list.write(QString()));
        EXPECT_FALSE(QFile::exists(beside));
        EXPECT_TRUE(list.write(changed));
        EXPECT_EQ(list.readAndTell(), changed);
        EXPECT_EQ(boxes.boxes.size(), 1);
        // What the user did, in order: the record added, removed and added again.
        EXPECT_TRUE(list.write(QString()));
        EXPECT_EQ(writtenKept(list, beside), QByteArray("*|article_no=3|\r\n-3\r\n"));
        EXPECT_TRUE(list.write(changed));
    }
    EXPECT_EQ(readBytes(path), kept);
    EXPECT_EQ(writtenKept(list, beside), QByteArray("*|article_no=3|\r\n-3\r\n*|article_no=3|\r\n"));

    const QByteArray all = kept + changed.toLatin1();
    EXPECT_EQ(list.readAndTell(), QString::fromLatin1(all));
    EXPECT_FALSE(list.unreadable());
    EXPECT_EQ(list.writeTarget(), path);
    EXPECT_EQ(readBytes(path), all);
    EXPECT_FALSE(QFile::exists(beside));
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(boxes.boxes[1].prompt, QStringLiteral("Die Datei %1 ist wieder lesbar. Kobrinta hat 1 Artikel aus %2 "
                                                    "in sie übernommen und diese Datei gelöscht.")
                                         .arg(path, beside));
    EXPECT_EQ(boxes.boxes[1].style, vbInformation | vbOKOnly);
    // Told once: a further reading finds nothing beside it.
    EXPECT_EQ(list.readAndTell(), QString::fromLatin1(all));
    EXPECT_EQ(boxes.boxes.size(), 2);
}

// Each start that still cannot read the list shows what the earlier ones kept and goes on in
// the same file beside it: one such file, not one a start. The start that reads the list again
// takes in every record kept, the kept one replacing the list's record of its key where it
// stands, and counts each that came in.
TEST_F(DataFileTest, StartsWhileUnreadableGoOnInOneFileBesideIt)
{
    QString path = at("search.dat");
    DataFile list(&path, DataFile::Kind::Records, QStringLiteral("key"), QStringLiteral("gespeicherte Suche"),
                  QStringLiteral("gespeicherte Suchen"));
    const QByteArray kept = "|key=k1|name=Lego|\r\n";
    writeBytes(path, kept);
    const QString beside = besideNow("search", "dat");
    const QString first = QStringLiteral("|key=k2|name=Puppe|\r\n");
    const QString second = first + QStringLiteral("|key=k3|name=Lampe|\r\n|key=k1|name=anders|\r\n");
    {
        UnreadableFile locked(path);
        EXPECT_EQ(list.readAndTell(), QString());
        EXPECT_TRUE(list.write(first));

        list.forget();
        later(3600);
        EXPECT_EQ(list.readAndTell(), first);
        ASSERT_EQ(boxes.boxes.size(), 2);
        EXPECT_EQ(boxes.boxes[1].prompt, notReadEarlier(path, beside));
        EXPECT_EQ(list.writeTarget(), beside);
        EXPECT_TRUE(list.write(second));
        EXPECT_EQ(list.besideFiles(), QStringList{beside});
    }
    list.forget();
    const QString all = QStringLiteral("|key=k1|name=anders|\r\n|key=k2|name=Puppe|\r\n|key=k3|name=Lampe|\r\n");
    EXPECT_EQ(list.readAndTell(), all);
    EXPECT_EQ(readBytes(path), all.toLatin1());
    EXPECT_TRUE(list.besideFiles().isEmpty());
    ASSERT_EQ(boxes.boxes.size(), 3);
    EXPECT_TRUE(boxes.boxes[2].prompt.contains(QStringLiteral("Kobrinta hat 3 gespeicherte Suchen aus ")))
        << boxes.boxes[2].prompt.toStdString();
}

// Only the exact name form of the list's own files beside it counts; a user's copies, the
// reports of runtime errors, links and folders are never taken in or removed.
TEST_F(DataFileTest, OnlyTheExactNameFormIsAFileBesideTheList)
{
    QString path = at("watch.dat");
    DataFile list(&path, DataFile::Kind::Records, QStringLiteral("article_no"), QStringLiteral("Artikel"),
                  QStringLiteral("Artikel"));
    writeBytes(path, "|article_no=1|\r\n");
    const struct {
        const char* name;
        bool counts;
        bool marked = true;
    } cases[] = {
        {"watch_20260302103005.dat", true},
        {"watch_20260302103005_01.dat", true},
        {"watch_20251231235959_FF.dat", true},
        {"watch.dat.bak", false},
        {"watch_alt.dat", false},
        {"watch_20260302103005 (Kopie).dat", false},
        {"watch_20260302103005.dat.alt", false},
        {"watch_20261302103005.dat", false},   // no month 13
        {"watch_20260302103005_0a.dat", false}, // the clash suffix is upper case
        {"watch_2026030210300.dat", false},     // 13 digits
        {"watch_20260302103005_001.dat", false},
        {"Watch_20260302103005.dat", false},
        {"runtime_20260302103005.txt", false},
        {"search_20260302103005.dat", false},
        {"watch_20260302103008.dat", false, false}, // the form, but not the program's mark
        {"watch_20260302103009.dat\n", false},       // a line feed after the form
    };
    QStringList counted;
    int n = 10;
    for (const auto& c : cases) {
        const QByteArray record = QByteArray("|article_no=") + QByteArray::number(++n) + "|\r\n";
        writeBytes(at(c.name), c.marked ? keptBytes(list, record) : record);
        if (c.counts)
            counted << at(c.name);
    }
    ASSERT_TRUE(QFile::link(at("watch_20260302103005.dat"), at("watch_20260302103006.dat")));
    ASSERT_TRUE(QDir().mkpath(at("watch_20260302103007.dat")));
    std::sort(counted.begin(), counted.end());
    EXPECT_EQ(list.besideFiles(), counted);

    const QString merged = list.readAndTell();
    EXPECT_EQ(merged, QStringLiteral("|article_no=1|\r\n|article_no=13|\r\n|article_no=11|\r\n|article_no=12|\r\n"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFile::exists(at(c.name)), !c.counts);
    }
    EXPECT_TRUE(QFileInfo(at("watch_20260302103006.dat")).isSymLink());
    EXPECT_TRUE(QFileInfo(at("watch_20260302103007.dat")).isDir());
}

// The file beside the list is made at the first write, never over a file that took its name
// since the start chose it; the user is told which file then keeps the changes.
TEST_F(DataFileTest, TheFileBesideIsNeverWrittenOverAFileThatTookItsName)
{
    QString path = at("watch.dat");
    DataFile list(&path, DataFile::Kind::Records, QStringLiteral("article_no"), QStringLiteral("Artikel"),
                  QStringLiteral("Artikel"));
    writeBytes(path, "|article_no=1|\r\n");
    const QString chosen = besideNow("watch", "dat");
    UnreadableFile locked(path);
    EXPECT_EQ(list.readAndTell(), QString());
    EXPECT_EQ(list.writeTarget(), chosen);
    writeBytes(chosen, "fremd");
    EXPECT_TRUE(list.write(QStringLiteral("|article_no=2|\r\n")));
    EXPECT_EQ(readBytes(chosen), QByteArray("fremd"));
    EXPECT_NE(list.writeTarget(), chosen);
    EXPECT_EQ(writtenKept(list, list.writeTarget()), QByteArray("*|article_no=2|\r\n"));
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(boxes.boxes[1].prompt,
              QStringLiteral("Die Datei %1 gab es inzwischen schon. Kobrinta speichert die Änderungen dieser Sitzung "
                             "an %2 stattdessen in der neuen Datei %3.")
                  .arg(chosen, path, list.writeTarget()));
}

// When the list that reads again cannot be written, the files beside it stay and the user is
// told so; the list in memory holds what they keep.
TEST_F(DataFileTest, AFailedWriteOfTheTakenBackListKeepsTheFilesBesideIt)
{
    QString path = at("watch.dat");
    DataFile list(&path, DataFile::Kind::Records, QStringLiteral("article_no"), QStringLiteral("Artikel"),
                  QStringLiteral("Artikel"));
    writeBytes(path, "|article_no=1|\r\n");
    const QString beside = at("watch_20260301080000.dat");
    writeBytes(beside, keptBytes(list, "|article_no=2|\r\n"));
    writeBytes(at("schalter"), "");
    {
        // The folder refuses new entries, as it does for an ordinary user without the right.
        UnreadableFile withoutRights(at("schalter"));
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        EXPECT_EQ(list.readAndTell(), QStringLiteral("|article_no=1|\r\n|article_no=2|\r\n"));
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    EXPECT_EQ(readBytes(path), QByteArray("|article_no=1|\r\n"));
    EXPECT_EQ(readBytes(beside), keptBytes(list, "|article_no=2|\r\n"));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Die Datei %1 ist wieder lesbar. Kobrinta zeigt 1 Artikel aus %2, "
                                                    "konnte sie aber nicht in %1 speichern. Diese Datei bleibt erhalten.")
                                         .arg(path, beside));
    EXPECT_EQ(boxes.boxes[0].style, vbExclamation | vbOKOnly);
}

// A take-back that keeps failing is told once a session: the file is read again and again (the
// saved-search manager at each opening, a window's settings key by key), and each reading shows
// what the files beside it hold without another box.
TEST_F(DataFileTest, ATakeBackThatKeepsFailingIsToldOnce)
{
    QString path = at("kobrinta.ini");
    DataFile settings(&path, DataFile::Kind::Settings, QString(), QStringLiteral("Einstellung"),
                      QStringLiteral("Einstellungen"));
    writeBytes(path, "[general]\r\na=1\r\n");
    const QString beside = at("kobrinta_20260301080000.ini");
    writeBytes(beside, keptBytes(settings, "[monitor]\r\nform_top=5\r\n"));
    writeBytes(at("schalter"), "");
    {
        UnreadableFile withoutRights(at("schalter"));
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        for (int reading = 0; reading < 3; ++reading)
            EXPECT_EQ(settings.value(QStringLiteral("monitor"), QStringLiteral("form_top")), QStringLiteral("5"));
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    EXPECT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(readBytes(beside), keptBytes(settings, "[monitor]\r\nform_top=5\r\n"));
}

// The settings kept beside the file win key by key when it reads again, the later session's
// over the earlier one's; keys only the file holds stay.
TEST_F(DataFileTest, KeptSettingsWinKeyByKey)
{
    QString path = at("kobrinta.ini");
    DataFile settings(&path, DataFile::Kind::Settings, QString(), QStringLiteral("Einstellung"),
                      QStringLiteral("Einstellungen"));
    writeBytes(path, "[general]\r\na=1\r\nb=2\r\n[screen]\r\nx=5\r\n");
    writeBytes(at("kobrinta_20260301080000.ini"), keptBytes(settings, "[general]\r\nb=3\r\nc=4\r\n"));
    writeBytes(at("kobrinta_20260301090000.ini"), keptBytes(settings, "[general]\r\nc=6\r\n[grid]\r\ny=7\r\n"));
    EXPECT_EQ(settings.readAndTell(),
              QStringLiteral("[general]\r\na=1\r\nb=3\r\nc=6\r\n[screen]\r\nx=5\r\n[grid]\r\ny=7\r\n"));
    EXPECT_EQ(readBytes(path), QByteArray("[general]\r\na=1\r\nb=3\r\nc=6\r\n[screen]\r\nx=5\r\n[grid]\r\ny=7\r\n"));
    EXPECT_TRUE(settings.besideFiles().isEmpty());
    ASSERT_EQ(boxes.boxes.size(), 1);
}

// A window's own keys (the transfer monitor's place, the e-mail address of the debug report)
// change one line of a readable file and keep the rest; while the file cannot be read they go
// beside it with the session's other settings, are read back from there, and leave the file as
// it was.
TEST_F(DataFileTest, AWindowsOwnKeysGoWhereTheSettingsGo)
{
    QString path = at("kobrinta.ini");
    DataFile settings(&path, DataFile::Kind::Settings, QString(), QStringLiteral("Einstellung"),
                      QStringLiteral("Einstellungen"));
    const QByteArray before = "[general]\r\na=1\r\n[monitor]\r\nform_top=10\r\n";
    writeBytes(path, before);
    EXPECT_TRUE(settings.setValues(QStringLiteral("monitor"), {{QStringLiteral("form_top"), QStringLiteral("20")},
                                                               {QStringLiteral("form_left"), QStringLiteral("30")}}));
    EXPECT_EQ(readBytes(path), QByteArray("[general]\r\na=1\r\n[monitor]\r\nform_top=20\r\nform_left=30\r\n"));
    EXPECT_EQ(settings.value(QStringLiteral("monitor"), QStringLiteral("form_left")), QStringLiteral("30"));

    writeBytes(path, before);
    const QString beside = besideNow("kobrinta", "ini");
    {
        UnreadableFile locked(path);
        EXPECT_EQ(settings.value(QStringLiteral("user"), QStringLiteral("email")), QString());
        EXPECT_TRUE(settings.setValues(QStringLiteral("user"), {{QStringLiteral("email"), QStringLiteral("a@b.de")}}));
        EXPECT_EQ(settings.value(QStringLiteral("user"), QStringLiteral("email")), QStringLiteral("a@b.de"));
        EXPECT_EQ(writtenKept(settings, beside), QByteArray("=user|email|a@b.de\r\n"));
        EXPECT_EQ(boxes.boxes.size(), 1);
    }
    EXPECT_EQ(readBytes(path), before);
    // The next start that reads the file takes the address in.
    settings.forget();
    EXPECT_EQ(settings.value(QStringLiteral("user"), QStringLiteral("email")), QStringLiteral("a@b.de"));
    EXPECT_EQ(readBytes(path), before + "[user]\r\nemail=a@b.de\r\n");
    EXPECT_FALSE(QFile::exists(beside));
}

// At a start, what the files tell comes in one box once all are read.
TEST_F(DataFileTest, AStartTellsTheUnreadFilesInOneBox)
{
    QString watch = at("watch.dat");
    QString ini = at("kobrinta.ini");
    DataFile list(&watch, DataFile::Kind::Records, QStringLiteral("article_no"), QStringLiteral("Artikel"),
                  QStringLiteral("Artikel"));
    DataFile settings(&ini, DataFile::Kind::Settings, QString(), QStringLiteral("Einstellung"),
                      QStringLiteral("Einstellungen"));
    writeBytes(watch, "|article_no=1|\r\n");
    writeBytes(ini, "[general]\r\na=1\r\n");
    UnreadableFile lockedList(watch);
    UnreadableFile lockedSettings(ini);
    s_HoldDataFileNotes();
    settings.readAndTell();
    list.readAndTell();
    EXPECT_TRUE(boxes.boxes.isEmpty());
    tell();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, f_FileNotReadText(ini, besideNow("kobrinta", "ini")) + QStringLiteral("\r\n\r\n")
                                         + f_FileNotReadText(watch, besideNow("watch", "dat")));
}

// A user's own copies in the form of the kept files (a backup script's), beside files that
// read, are not the program's: not shown, not taken in, not removed, and no box names them.
// Beside a file that cannot be read they are not shown either.
TEST_F(DataFileTest, AUsersCopyInTheKeptFormIsNeverTakenIn)
{
    QString watch = at("watch.dat");
    QString ini = at("kobrinta.ini");
    DataFile list(&watch, DataFile::Kind::Records, QStringLiteral("article_no"), QStringLiteral("Artikel"),
                  QStringLiteral("Artikel"));
    DataFile settings(&ini, DataFile::Kind::Settings, QString(), QStringLiteral("Einstellung"),
                      QStringLiteral("Einstellungen"));
    const QByteArray watchText = "|article_no=1|\r\n";
    const QByteArray iniText = "[internet]\r\ninet_timeout=77\r\n";
    writeBytes(watch, watchText);
    writeBytes(ini, iniText);
    const QByteArray watchCopy = "|article_no=1|\r\n|article_no=2|\r\n";
    const QByteArray iniCopy = "[internet]\r\ninet_timeout=30\r\n";
    writeBytes(at("watch_20260302103005.dat"), watchCopy);
    writeBytes(at("kobrinta_20260302103005.ini"), iniCopy);

    EXPECT_EQ(list.readAndTell(), QString::fromLatin1(watchText));
    EXPECT_EQ(settings.value(QStringLiteral("internet"), QStringLiteral("inet_timeout")), QStringLiteral("77"));
    EXPECT_TRUE(list.besideFiles().isEmpty());
    EXPECT_TRUE(settings.besideFiles().isEmpty());
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(readBytes(watch), watchText);
    EXPECT_EQ(readBytes(ini), iniText);
    EXPECT_EQ(readBytes(at("watch_20260302103005.dat")), watchCopy);
    EXPECT_EQ(readBytes(at("kobrinta_20260302103005.ini")), iniCopy);

    list.forget();
    UnreadableFile locked(watch);
    EXPECT_EQ(list.readAndTell(), QString());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, f_FileNotReadText(watch, list.writeTarget()));
    EXPECT_NE(list.writeTarget(), at("watch_20260302103005.dat"));
}

// When the newest journal cannot be read, the session says so, shows and goes on in an older
// one that reads; no third file is made.
TEST_F(DataFileTest, AnOlderKeptFileThatReadsIsUsedWhenTheNewestCannotBeRead)
{
    QString path = at("watch.dat");
    DataFile list(&path, DataFile::Kind::Records, QStringLiteral("article_no"), QStringLiteral("Artikel"),
                  QStringLiteral("Artikel"));
    writeBytes(path, "|article_no=1|\r\n");
    const QString older = at("watch_20260301080000.dat");
    const QString newest = at("watch_20260301090000.dat");
    writeBytes(older, journalBytes(list, 1000, "*|article_no=2|\r\n"));
    writeBytes(newest, journalBytes(list, 2000, "*|article_no=3|\r\n"));
    UnreadableFile lockedNewest(newest);
    UnreadableFile locked(path);
    EXPECT_EQ(list.readAndTell(), QStringLiteral("|article_no=2|\r\n"));
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Kobrinta kann die Datei %1 neben %2 nicht lesen. Darin können "
                                                    "Änderungen einer früheren Sitzung stehen; Kobrinta übernimmt sie, "
                                                    "sobald sie lesbar ist.")
                                         .arg(newest, path));
    EXPECT_EQ(boxes.boxes[1].prompt, notReadEarlier(path, older));
    EXPECT_EQ(list.writeTarget(), older);
    EXPECT_TRUE(list.write(QStringLiteral("|article_no=2|\r\n|article_no=4|\r\n")));
    EXPECT_EQ(writtenKept(list, older), QByteArray("*|article_no=2|\r\n*|article_no=4|\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("watch_*")}).size(), 2);
}

// A kept file written in the hour that the change to summer time skips is still one: its
// name is a calendar date and a time of day, not a moment of this zone's clock.
TEST_F(DataFileTest, AKeptFileOfTheSkippedHourIsFound)
{
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    QString path = at("watch.dat");
    DataFile list(&path, DataFile::Kind::Records, QStringLiteral("article_no"), QStringLiteral("Artikel"),
                  QStringLiteral("Artikel"));
    writeBytes(path, "|article_no=1|\r\n");
    // 29 March 2026: the clocks in Berlin go from 02:00 to 03:00.
    const QString skipped = at("watch_20260329023000.dat");
    writeBytes(skipped, keptBytes(list, "|article_no=2|\r\n"));
    EXPECT_EQ(list.besideFiles(), QStringList{skipped});
    EXPECT_EQ(list.readAndTell(), QStringLiteral("|article_no=1|\r\n|article_no=2|\r\n"));
    EXPECT_FALSE(QFile::exists(skipped));
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    ::tzset();
}

// A record read without a key of its own gets a made-up key ("k0"); a kept record that brings
// that key as its own still comes back, and the keyless record stays as well.
TEST_F(DataFileTest, AMadeUpKeyNeverHidesAKeptRecord)
{
    QString path = at("search.dat");
    DataFile list(&path, DataFile::Kind::Records, QStringLiteral("key"), QStringLiteral("gespeicherte Suche"),
                  QStringLiteral("gespeicherte Suchen"));
    writeBytes(path, "|name=ohne Nummer|\r\n|key=k1|name=Lego|\r\n");
    writeBytes(at("search_20260301080000.dat"), keptBytes(list, "|key=k0|name=Puppe|\r\n"));
    const QString merged = list.readAndTell();
    EXPECT_TRUE(merged.contains(QStringLiteral("|key=k0|name=Puppe|"))) << merged.toStdString();
    EXPECT_TRUE(merged.contains(QStringLiteral("|name=ohne Nummer|"))) << merged.toStdString();
    EXPECT_TRUE(merged.contains(QStringLiteral("|key=k1|name=Lego|"))) << merged.toStdString();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("Kobrinta hat 1 gespeicherte Suche aus ")));
}

// The take-back writes the file first and removes the kept files only then; the box says
// "gelöscht" only of what was removed, and of one that stays that it comes again. Each fixture lets one of the two fail and the other
// work: watch.dat a link into a folder without the right to write (the write fails, a removal
// would work), or a link out of a data folder without that right (the write works, the
// removal fails).
TEST_F(DataFileTest, TheTakeBackWritesBeforeItRemovesAndTellsWhatItRemoved)
{
    const struct {
        const char* name;
        bool writeWorks;
    } cases[] = {
        {"the file's folder refuses the write", false},
        {"the data folder refuses the removal", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir data, elsewhere;
        QString path = data.filePath(QStringLiteral("watch.dat"));
        const QString target = elsewhere.filePath(QStringLiteral("watch.dat"));
        DataFile list(&path, DataFile::Kind::Records, QStringLiteral("article_no"), QStringLiteral("Artikel"),
                      QStringLiteral("Artikel"));
        writeBytes(target, "|article_no=1|\r\n");
        ASSERT_TRUE(QFile::link(target, path));
        const QString beside = data.filePath(QStringLiteral("watch_20260301080000.dat"));
        writeBytes(beside, keptBytes(list, "|article_no=2|\r\n"));
        const QString refusing = c.writeWorks ? data.path() : elsewhere.path();
        ASSERT_TRUE(QFile::setPermissions(refusing, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        boxes.boxes.clear();
        {
            OrdinaryRights rights;
            EXPECT_EQ(list.readAndTell(), QStringLiteral("|article_no=1|\r\n|article_no=2|\r\n"));
        }
        ASSERT_TRUE(QFile::setPermissions(refusing, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ExeOwner));
        EXPECT_TRUE(QFile::exists(beside));
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].style, vbExclamation | vbOKOnly);
        if (c.writeWorks) {
            EXPECT_EQ(readBytes(target), QByteArray("|article_no=1|\r\n|article_no=2|\r\n"));
            // Neither removed nor noted beside the file (the folder takes no new file): it stays
            // whole, and the box says that the next start applies it again, and why.
            const QString again = QStringLiteral(
                "Die Datei %1 ist wieder lesbar. Kobrinta hat 1 Artikel aus %2 in sie übernommen, konnte diese "
                "Datei aber nicht löschen. Auch vermerken, dass sie übernommen ist, konnte Kobrinta nicht (keine "
                "Berechtigung). Beim nächsten Start übernimmt Kobrinta sie deshalb noch einmal, und was Sie seitdem "
                "an denselben Einträgen geändert haben, wird dann wieder überschrieben. Löschen Sie sie nach dem "
                "Beenden von Kobrinta selbst.");
            EXPECT_EQ(boxes.boxes[0].prompt, again.arg(path, beside));
            EXPECT_EQ(readBytes(beside), keptBytes(list, "|article_no=2|\r\n"));
            // Not again in this start: what the session writes now stays.
            EXPECT_TRUE(list.write(QStringLiteral("|article_no=1|\r\n")));
            EXPECT_EQ(list.readAndTell(), QStringLiteral("|article_no=1|\r\n"));
            EXPECT_EQ(boxes.boxes.size(), 1);
        } else {
            EXPECT_EQ(readBytes(target), QByteArray("|article_no=1|\r\n"));
            EXPECT_EQ(readBytes(beside), keptBytes(list, "|article_no=2|\r\n"));
            EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("Diese Datei bleibt erhalten.")));
        }
    }
}

// Settings of a session that could not read the file at its start: only the keys it changed
// from what it started on go beside the file, and only those go into the file when it reads
// again; search texts it added go in front of the file's history; the box counts what came back.
TEST_F(DataFileTest, AnUnreadSessionKeepsOnlyTheSettingsItChanged)
{
    QString path = at("kobrinta.ini");
    DataFile settings(&path, DataFile::Kind::Settings, QString(), QStringLiteral("Einstellung"),
                      QStringLiteral("Einstellungen"));
    const QByteArray before = "[internet]\r\ninet_timeout=77\r\n[grid]\r\ngrid_row_height=44\r\n"
                              "[search]\r\nquery_1=lego\r\nquery_2=puppe\r\n";
    writeBytes(path, before);
    // What the session starts on without the file: the defaults.
    IniFile defaults;
    defaults.setText(QStringLiteral("[internet]\r\ninet_timeout=30\r\n[grid]\r\ngrid_row_height=30\r\n"
                                    "[screen]\r\nmain_width=12000\r\n"));
    const QString beside = besideNow("kobrinta", "ini");
    {
        UnreadableFile locked(path);
        IniFile ini;
        ini.setText(settings.readAndTell());
        settings.noteStartValues(defaults);
        // The close writes every key; unchanged, nothing is kept.
        EXPECT_TRUE(settings.write(defaults.text()));
        EXPECT_FALSE(QFile::exists(beside));
        // The window's width changed, a search text was added.
        IniFile changed = defaults;
        changed.setValue(QStringLiteral("screen"), QStringLiteral("main_width"), QStringLiteral("15000"));
        changed.setValue(QStringLiteral("search"), QStringLiteral("query_1"), QStringLiteral("lampe"));
        EXPECT_TRUE(settings.write(changed.text()));
        EXPECT_EQ(writtenKept(settings, beside), QByteArray("=screen|main_width|15000\r\n+lampe\r\n"));
    }
    settings.forget();
    EXPECT_EQ(settings.readAndTell(),
              QStringLiteral("[internet]\r\ninet_timeout=77\r\n[grid]\r\ngrid_row_height=44\r\n"
                             "[search]\r\nquery_1=lampe\r\nquery_2=lego\r\nquery_3=puppe\r\n"
                             "[screen]\r\nmain_width=15000\r\n"));
    EXPECT_FALSE(QFile::exists(beside));
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_TRUE(boxes.boxes[1].prompt.contains(QStringLiteral("Kobrinta hat 2 Einstellungen aus ")))
        << boxes.boxes[1].prompt.toStdString();

    // The file reads again during the session: the close puts only the changes into it.
    writeBytes(path, before);
    settings.forget();
    {
        UnreadableFile locked(path);
        settings.readAndTell();
        settings.noteStartValues(defaults);
    }
    IniFile image;
    image.setText(settings.readAndTell());
    for (const IniFile::Entry& e : defaults.entries())
        image.setValue(e.section, e.key, e.value);
    image.setValue(QStringLiteral("grid"), QStringLiteral("grid_row_height"), QStringLiteral("50"));
    EXPECT_TRUE(settings.write(image.text()));
    EXPECT_EQ(readBytes(path), QByteArray("[internet]\r\ninet_timeout=77\r\n[grid]\r\ngrid_row_height=50\r\n"
                                          "[search]\r\nquery_1=lego\r\nquery_2=puppe\r\n"));
    EXPECT_TRUE(settings.besideFiles().isEmpty());
}

// A kept file is newer than the list by construction: its records replace the list's records
// of the same key where they stand, those of keys the list lacks are added, of two kept files
// the later session's stands; the box counts each record that came in once, an unchanged one not.
TEST_F(DataFileTest, KeptRecordsReplaceTheListsRecordsOfTheirKey)
{
    const struct {
        const char* name;
        const char* file;
        const char* keyField;
        QList<QByteArray> kept;  // in the order of their sessions
        const char* merged;
        const char* told;
    } cases[] = {
        {"the search form a session left", "search.dat", "key",
         {"|key=search_form_save|pricemax=40|\r\n"},
         "|key=k1|name=Lego|\r\n|key=search_form_save|pricemax=40|\r\n", "1 gespeicherte Suche"},
        {"a changed mask, an unchanged one and a new one", "search.dat", "key",
         {"|key=k1|name=Technik|\r\n|key=search_form_save|pricemax=25|\r\n|key=k9|name=Neu|\r\n"},
         "|key=k1|name=Technik|\r\n|key=search_form_save|pricemax=25|\r\n|key=k9|name=Neu|\r\n",
         "2 gespeicherte Suchen"},
        {"the later session's record stands", "search.dat", "key",
         {"|key=k1|name=Erst|\r\n", "|key=k1|name=Zuletzt|\r\n|key=search_form_save|pricemax=45|\r\n"},
         "|key=k1|name=Zuletzt|\r\n|key=search_form_save|pricemax=45|\r\n", "2 gespeicherte Suchen"},
        {"an article watched again with a new note", "watch.dat", "article_no",
         {"|article_no=2|memo=neu|remind=1|\r\n"}, "|article_no=1|memo=eins|\r\n|article_no=2|memo=neu|remind=1|\r\n",
         "1 Artikel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        QString path = folder.filePath(QString::fromLatin1(c.file));
        const bool watch = QByteArray(c.file) == "watch.dat";
        DataFile list(&path, DataFile::Kind::Records, QString::fromLatin1(c.keyField),
                      watch ? QStringLiteral("Artikel") : QStringLiteral("gespeicherte Suche"),
                      watch ? QStringLiteral("Artikel") : QStringLiteral("gespeicherte Suchen"));
        writeBytes(path, watch ? "|article_no=1|memo=eins|\r\n|article_no=2|memo=alt|\r\n"
                               : "|key=k1|name=Lego|\r\n|key=search_form_save|pricemax=25|\r\n");
        QStringList kept;
        for (qsizetype i = 0; i < c.kept.size(); ++i) {
            // Named against their order, so that only the sessions can order them.
            kept << folder.filePath(QString::fromLatin1(c.file).replace(u'.', QStringLiteral("_2026030") + QString::number(9 - i) + QStringLiteral("080000.")));
            writeBytes(kept.last(), keptBytesOf(list, 1000 + i, c.kept[i]));
        }
        boxes.boxes.clear();
        EXPECT_EQ(list.readAndTell(), QString::fromLatin1(c.merged));
        EXPECT_EQ(readBytes(path), QByteArray(c.merged));
        for (const QString& k : kept)
            EXPECT_FALSE(QFile::exists(k)) << k.toStdString();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("Kobrinta hat %1 aus ").arg(QString::fromLatin1(c.told))))
            << boxes.boxes[0].prompt.toStdString();
        s_ForgetDataFiles();
    }
}

// Kept files come in in the order of the sessions that wrote them last, whatever their names
// say: a session that could not read the newest kept file goes on in an older one and its
// choice wins over the one it could not read; a session in the hour a change back from summer
// time repeats gets a name that sorts before the earlier one's; a kept file of an earlier
// build, whose mark names no session, comes before every one that names one.
TEST_F(DataFileTest, KeptFilesComeInInTheOrderOfTheirSessions)
{
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    struct Session {
        QDateTime utc;
        QList<int> unreadable;  // the sessions whose kept files this one cannot read (-1: the earlier build's)
        const char* price;
    };
    const struct {
        const char* name;
        QList<Session> sessions;
        const char* earlierBuild;  // a kept file of an earlier build, named after all of them
    } cases[] = {
        {"the last session went on in the oldest file",
         {{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC), {}, "30"},
          {QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC), {0}, "45"},
          {QDateTime(QDate(2026, 3, 2), QTime(11, 0), Qt::UTC), {1}, "60"}},
         nullptr},
        // 25 October 2026: the clocks in Berlin go back from 03:00 to 02:00.
        {"the hour the clock change repeats",
         {{QDateTime(QDate(2026, 10, 25), QTime(0, 40), Qt::UTC), {}, "45"},
          {QDateTime(QDate(2026, 10, 25), QTime(1, 20), Qt::UTC), {0}, "60"}},
         nullptr},
        {"an earlier build's file",
         {{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC), {-1}, "60"}},
         "search_20261231235959.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        QString path = folder.filePath(QStringLiteral("search.dat"));
        DataFile list(&path, DataFile::Kind::Records, QStringLiteral("key"), QStringLiteral("gespeicherte Suche"),
                      QStringLiteral("gespeicherte Suchen"));
        writeBytes(path, "|key=k1|name=Lego|\r\n|key=search_form_save|pricemax=25|\r\n");
        const QString earlier = c.earlierBuild ? folder.filePath(QString::fromLatin1(c.earlierBuild)) : QString();
        if (c.earlierBuild)
            writeBytes(earlier, keptBytes(list, "|key=search_form_save|pricemax=45|\r\n"));
        QStringList keptBy;  // the file each session wrote
        for (const Session& s : c.sessions) {
            list.forget();
            Clock::setFixedUtc(s.utc);
            LockedFiles locked;
            locked.add(path);
            for (int i : s.unreadable)
                locked.add(i < 0 ? earlier : keptBy[i]);
            list.readAndTell();
            ASSERT_TRUE(list.write(QStringLiteral("|key=search_form_save|pricemax=%1|\r\n").arg(QString::fromLatin1(s.price))));
            keptBy << list.writeTarget();
        }
        list.forget();
        Clock::setFixedUtc(c.sessions.last().utc.addSecs(3600));
        EXPECT_EQ(list.readAndTell(), QStringLiteral("|key=k1|name=Lego|\r\n|key=search_form_save|pricemax=60|\r\n"));
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("search_*")}), QStringList());
        s_ForgetDataFiles();
    }
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    ::tzset();
}

// A kept file that can be neither removed nor emptied (another owner's, in a folder with the
// sticky bit) is taken in once: neither a later reading of the session nor a later start takes
// it in again over what the user set since, and the box says so. Lists and settings alike.
TEST_F(DataFileTest, AKeptFileThatCannotBeRemovedNorEmptiedIsTakenInOnce)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another owner needs root";
    const struct {
        const char* file;
        const char* keptName;
        DataFile::Kind kind;
        const char* keyField;
        const char* one;
        const char* many;
        const char* before;
        const char* kept;   // what the kept file holds, and what the take-back gives
        const char* later;  // what the user sets after it
    } cases[] = {
        {"search.dat", "search_20260301080000.dat", DataFile::Kind::Records, "key", "gespeicherte Suche",
         "gespeicherte Suchen", "|key=search_form_save|pricemax=25|\r\n", "|key=search_form_save|pricemax=40|\r\n",
         "|key=search_form_save|pricemax=50|\r\n"},
        {"kobrinta.ini", "kobrinta_20260301080000.ini", DataFile::Kind::Settings, "", "Einstellung", "Einstellungen",
         "[general]\r\nremind_default=25\r\n", "[general]\r\nremind_default=40\r\n", "[general]\r\nremind_default=50\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir folder;
        // Neither the folder nor the kept file is this user's.
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 01777), 0);
        ASSERT_EQ(::chown(QFile::encodeName(folder.path()).constData(), 65534, 65534), 0);
        QString path = folder.filePath(QString::fromLatin1(c.file));
        DataFile data(&path, c.kind, QString::fromLatin1(c.keyField), QString::fromUtf8(c.one), QString::fromUtf8(c.many));
        writeBytes(path, c.before);
        const QString kept = folder.filePath(QString::fromLatin1(c.keptName));
        writeBytes(kept, keptBytesOf(data, 1000, c.kept));
        ASSERT_EQ(::chown(QFile::encodeName(kept).constData(), 65534, 65534), 0);
        boxes.boxes.clear();
        {
            OrdinaryRights rights;
            EXPECT_EQ(data.readAndTell(), QString::fromLatin1(c.kept));
            ASSERT_EQ(boxes.boxes.size(), 1);
            EXPECT_EQ(boxes.boxes[0].prompt,
                      QStringLiteral("Die Datei %1 ist wieder lesbar. Kobrinta hat 1 %2 aus %3 in sie übernommen, "
                                     "konnte diese Datei aber nicht löschen. Sie wird nicht noch einmal übernommen.")
                          .arg(path, QString::fromUtf8(c.one), kept));
            // Read again in the session (the manager at each opening, a window's keys).
            EXPECT_EQ(data.readAndTell(), QString::fromLatin1(c.kept));
            EXPECT_TRUE(data.write(QString::fromLatin1(c.later)));
            data.forget();
            EXPECT_EQ(data.readAndTell(), QString::fromLatin1(c.later));
            EXPECT_EQ(boxes.boxes.size(), 1);
        }
        EXPECT_EQ(readBytes(kept), keptBytesOf(data, 1000, c.kept));
        EXPECT_EQ(::unlink(QFile::encodeName(kept).constData()), 0) << strerror(errno);
        s_ForgetDataFiles();
    }
}

// Kept settings come in in the order of the sessions that wrote them, an earlier build's file
// (its mark names no session) first, whatever the names say.
TEST_F(DataFileTest, KeptSettingsComeInInTheOrderOfTheirSessions)
{
    QString path = at("kobrinta.ini");
    DataFile settings(&path, DataFile::Kind::Settings, QString(), QStringLiteral("Einstellung"),
                      QStringLiteral("Einstellungen"));
    writeBytes(path, "[general]\r\nremind_default=25\r\n");
    writeBytes(at("kobrinta_20261231235959.ini"), keptBytes(settings, "[general]\r\nremind_default=30\r\n"));
    writeBytes(at("kobrinta_20260309080000.ini"), keptBytesOf(settings, 1000, "[general]\r\nremind_default=45\r\n"));
    writeBytes(at("kobrinta_20260308080000.ini"), keptBytesOf(settings, 2000, "[general]\r\nremind_default=60\r\n"));
    EXPECT_EQ(settings.besideFiles(), QStringList({at("kobrinta_20261231235959.ini"), at("kobrinta_20260309080000.ini"),
                                                   at("kobrinta_20260308080000.ini")}));
    EXPECT_EQ(settings.value(QStringLiteral("general"), QStringLiteral("remind_default")), QStringLiteral("60"));
    EXPECT_EQ(readBytes(path), QByteArray("[general]\r\nremind_default=60\r\n"));
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("kobrinta_*")}).isEmpty());
}

// What a session that could not read the settings set is what the next start takes in: per key
// the value it set last (a value changed and set back is set back, a value set and emptied is
// empty), the search texts it added in front of the history, compared as the history reader
// compares them (without case), and the texts it removed gone, also from a history it wrote
// earlier in the session or read from the file before the file became unreadable.
TEST_F(DataFileTest, WhatAnUnreadSessionSetLastIsWhatTheNextStartTakesIn)
{
    QString path = at("kobrinta.ini");
    // A full history: a text that doubles pushes the last one off.
    QByteArray history = "[search]\r\nquery_1=lego\r\nquery_2=puppe\r\n";
    for (int i = 3; i <= 100; ++i)
        history += "query_" + QByteArray::number(i) + "=text " + QByteArray::number(i) + "\r\n";
    const QByteArray file = "[searchcontrol]\r\ngrid_sorting=1;0\r\n[textsearch]\r\nsearchtext=alt\r\n" + history;
    // What the windows and the program's writer start on without the file.
    const QString start = QStringLiteral("[searchcontrol]\r\ngrid_sorting=1;0\r\n[textsearch]\r\nsearchtext=\r\n");
    const auto search = [](const QString& text) { return QStringLiteral("[search]\r\n") + text; };
    const auto set = [](DataFile& f, const char* section, const char* key, const char* value) {
        EXPECT_TRUE(f.setValues(QString::fromLatin1(section), {{QString::fromLatin1(key), QString::fromLatin1(value)}}));
    };
    const struct {
        const char* name;
        bool readableAtStart;  // the file becomes unreadable during the session
        std::function<void(DataFile&)> session;
        const char* section;
        const char* key;
        const char* value;      // what the next start reads of the key ...
        QStringList front;      // ... and the first texts of its history
        qsizetype historySize;
        const char* gone;       // a text the history no longer holds ("" none)
        int cameBack;           // what the box counts
    } cases[] = {
        {"sorting changed and set back at the next unload", false,
         [&](DataFile& f) {
             set(f, "searchcontrol", "grid_sorting", "2;1");
             set(f, "searchcontrol", "grid_sorting", "1;0");
         },
         "searchcontrol", "grid_sorting", "1;0", {QStringLiteral("lego")}, 100, "", 0},
        {"find text set and cleared", false,
         [&](DataFile& f) {
             set(f, "textsearch", "searchtext", "lampe");
             set(f, "textsearch", "searchtext", "");
         },
         "textsearch", "searchtext", "", {QStringLiteral("lego")}, 100, "", 1},
        {"the file's find text emptied after the file became unreadable", true,
         [&](DataFile& f) { set(f, "textsearch", "searchtext", ""); },
         "textsearch", "searchtext", "", {QStringLiteral("lego")}, 100, "", 1},
        {"an upper-case text beside its lower-case one", false,
         [&](DataFile& f) { EXPECT_TRUE(f.write(start + search(QStringLiteral("query_1=LEGO\r\n")))); },
         "textsearch", "searchtext", "alt", {QStringLiteral("LEGO"), QStringLiteral("puppe")}, 100, "", 1},
        {"a text written at one write and deleted before the next", false,
         [&](DataFile& f) {
             EXPECT_TRUE(f.write(start + search(QStringLiteral("query_1=lampe\r\n"))));
             EXPECT_TRUE(f.write(start));
         },
         "textsearch", "searchtext", "alt", {QStringLiteral("lego")}, 100, "lampe", 0},
        {"a text of the file deleted after the file became unreadable", true,
         [&](DataFile& f) {
             IniFile image;
             image.setText(QString::fromLatin1(file));
             image.setValue(QStringLiteral("search"), QStringLiteral("query_1"), QStringLiteral("puppe"));
             image.setValue(QStringLiteral("search"), QStringLiteral("query_2"), QStringLiteral("text 3"));
             for (int i = 3; i <= 99; ++i)
                 image.setValue(QStringLiteral("search"), QStringLiteral("query_%1").arg(i), QStringLiteral("text %1").arg(i + 1));
             image.setValue(QStringLiteral("search"), QStringLiteral("query_100"), QString());
             EXPECT_TRUE(f.write(image.text()));
         },
         "textsearch", "searchtext", "alt", {QStringLiteral("puppe"), QStringLiteral("text 3")}, 99, "lego", 1},
        {"a text the history holds further back, and nothing else", false,
         [&](DataFile& f) { EXPECT_TRUE(f.write(start + search(QStringLiteral("query_1=puppe\r\n")))); },
         "textsearch", "searchtext", "alt", {QStringLiteral("puppe"), QStringLiteral("lego")}, 100, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s_ForgetDataFiles();
        boxes.boxes.clear();
        for (const QString& kept : QDir(dir.path()).entryList({QStringLiteral("kobrinta_*")}))
            QFile::remove(dir.filePath(kept));
        writeBytes(path, file);
        DataFile settings(&path, DataFile::Kind::Settings, QString(), QStringLiteral("Einstellung"),
                          QStringLiteral("Einstellungen"));
        {
            std::optional<UnreadableFile> locked;
            if (!c.readableAtStart)
                locked.emplace(path);
            IniFile started;
            started.setText(settings.readAndTell());
            if (c.readableAtStart) {
                locked.emplace(path);
                EXPECT_EQ(settings.value(QStringLiteral("textsearch"), QStringLiteral("searchtext")), QString());
            } else {
                started.setText(start);
            }
            settings.noteStartValues(started);
            c.session(settings);
        }
        EXPECT_EQ(readBytes(path), file);
        settings.forget();
        IniFile next;
        next.setText(settings.readAndTell());
        EXPECT_EQ(next.value(QString::fromLatin1(c.section), QString::fromLatin1(c.key)), QString::fromLatin1(c.value));
        QStringList texts;
        for (int i = 1; !next.value(QStringLiteral("search"), QStringLiteral("query_%1").arg(i)).isEmpty(); ++i)
            texts << next.value(QStringLiteral("search"), QStringLiteral("query_%1").arg(i));
        EXPECT_EQ(texts.mid(0, c.front.size()), c.front);
        EXPECT_EQ(texts.size(), c.historySize);
        if (*c.gone) {
            EXPECT_FALSE(texts.contains(QString::fromLatin1(c.gone), Qt::CaseInsensitive));
        }
        if (c.historySize == 100) {
            EXPECT_EQ(texts.value(99), QStringLiteral("text 100"));
        }
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("kobrinta_*")}).isEmpty());
        const QString told = boxes.boxes.isEmpty() ? QString() : boxes.boxes.last().prompt;
        EXPECT_TRUE(told.contains(QStringLiteral("Kobrinta hat %1 Einstellung").arg(c.cameBack))) << told.toStdString();
    }
}

// A session that read the file and wrote into it (a window's place) before the file became
// unreadable keeps beside it only what it set after that: the main window's place, fitted to
// this screen at the start and never changed, is not the user's change, nor is the window's
// place written into the file already.
TEST_F(DataFileTest, WhatWentIntoTheFileIsNotKeptAgainNorIsAStartNeverChanged)
{
    QString path = at("kobrinta.ini");
    DataFile settings(&path, DataFile::Kind::Settings, QString(), QStringLiteral("Einstellung"),
                      QStringLiteral("Einstellungen"));
    writeBytes(path, "[screen]\r\nmain_width=20000\r\n[monitor]\r\nform_top=10\r\n");
    IniFile started;
    started.setText(settings.readAndTell());
    // The place as the window took it on this smaller screen.
    started.setValue(QStringLiteral("screen"), QStringLiteral("main_width"), QStringLiteral("15000"));
    settings.noteStartValues(started);
    EXPECT_TRUE(settings.setValues(QStringLiteral("monitor"), {{QStringLiteral("form_top"), QStringLiteral("20")}}));
    const QByteArray written = readBytes(path);
    {
        UnreadableFile locked(path);
        IniFile image;
        image.setText(settings.readAndTell());
        image.setValue(QStringLiteral("screen"), QStringLiteral("main_width"), QStringLiteral("15000"));
        image.setValue(QStringLiteral("monitor"), QStringLiteral("form_top"), QStringLiteral("20"));
        EXPECT_TRUE(settings.write(image.text()));
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("kobrinta_*")}).isEmpty());
        image.setValue(QStringLiteral("monitor"), QStringLiteral("form_top"), QStringLiteral("30"));
        EXPECT_TRUE(settings.write(image.text()));
        EXPECT_EQ(writtenKept(settings, besideNow("kobrinta", "ini")), QByteArray("=monitor|form_top|30\r\n"));
    }
    EXPECT_EQ(readBytes(path), written);
}


// What the user did comes back, not what a session held: each case is a run of starts on a file
// that cannot be read or cannot be written, in each of which the user changes something; the
// next start that can write the file must end with what the user did last, and with every field
// nobody touched as the file has it.
TEST_F(DataFileTest, WhatTheUserDidComesBackOnWhatTheFileHolds)
{
    enum class Stand { Unreadable, ReadOnly, WritableAgain };
    struct Session {
        Stand stand;
        const char* shown;    // what the start shows
        const char* written;  // what the session holds after the user's act
    };
    const struct {
        const char* name;
        DataFile::Kind kind;
        const char* file;
        std::vector<Session> sessions;
        const char* result;  // what the next start finds and writes
    } cases[] = {
        // A deletion in a session after a take-back that could not be written comes back as one.
        {"deleted after a failed take-back", DataFile::Kind::MarkedRecords, "|article_no=1|\r\n|article_no=2|\r\n",
         {{Stand::Unreadable, "", "|article_no=3|\r\n"},
          {Stand::ReadOnly, "|article_no=1|\r\n|article_no=2|\r\n|article_no=3|\r\n", "|article_no=1|\r\n|article_no=3|\r\n"}},
         "|article_no=1|\r\n|article_no=3|\r\n"},
        // A mask renamed after a take-back that could not be written is not renamed back by it ...
        {"renamed after a failed take-back", DataFile::Kind::Records, "|article_no=0|name=da|\r\n",
         {{Stand::Unreadable, "", "|article_no=1|name=alt|\r\n"},
          {Stand::ReadOnly, "|article_no=0|name=da|\r\n|article_no=1|name=alt|\r\n",
           "|article_no=0|name=da|\r\n|article_no=1|name=neu|\r\n"}},
         "|article_no=0|name=da|\r\n|article_no=1|name=neu|\r\n"},
        // ... nor when the file could be written again before the rename.
        {"renamed once the file could be written", DataFile::Kind::Records, "|article_no=0|name=da|\r\n",
         {{Stand::Unreadable, "", "|article_no=1|name=alt|\r\n"},
          {Stand::WritableAgain, "|article_no=0|name=da|\r\n|article_no=1|name=alt|\r\n",
           "|article_no=0|name=da|\r\n|article_no=1|name=neu|\r\n"}},
         "|article_no=0|name=da|\r\n|article_no=1|name=neu|\r\n"},
        // An article marked again that the file holds keeps the note the file gives it; what the
        // user set after the mark is set.
        {"marked again", DataFile::Kind::MarkedRecords, "|article_no=1|title=alt|note=a|remind=0|\r\n",
         {{Stand::Unreadable, "", "|article_no=1|title=neu|note=|remind=-1|\r\n"},
          {Stand::Unreadable, "|article_no=1|title=neu|note=|remind=-1|\r\n", "|article_no=1|title=neu|note=|remind=0|\r\n"}},
         "|article_no=1|title=alt|note=a|remind=0|\r\n"},
        // A saved mask of the same key replaces the file's whole.
        {"mask saved anew", DataFile::Kind::Records, "|article_no=1|name=alt|pricemax=25|\r\n",
         {{Stand::Unreadable, "", "|article_no=1|name=neu|\r\n"}}, "|article_no=1|name=neu|\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // watch.dat a link into a folder that may refuse the write, so that the data folder
        // still takes the journal.
        QTemporaryDir folder, elsewhere;
        QString path = folder.filePath(QStringLiteral("watch.dat"));
        const QString target = elsewhere.filePath(QStringLiteral("watch.dat"));
        DataFile list(&path, c.kind, QStringLiteral("article_no"), QStringLiteral("Artikel"), QStringLiteral("Artikel"));
        writeBytes(target, c.file);
        ASSERT_TRUE(QFile::link(target, path));
        const auto refuseWrites = [&](bool refuse) {
            return QFile::setPermissions(elsewhere.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                               | (refuse ? QFileDevice::Permissions() : QFileDevice::WriteOwner));
        };
        for (const Session& session : c.sessions) {
            later(60);
            list.forget();
            std::optional<UnreadableFile> locked;
            if (session.stand == Stand::Unreadable) {
                locked.emplace(target);
            } else {
                ASSERT_TRUE(refuseWrites(true));
            }
            {
                OrdinaryRights rights;
                EXPECT_EQ(list.readAndTell(), QString::fromLatin1(session.shown));
                if (session.stand == Stand::WritableAgain) {
                    ASSERT_TRUE(refuseWrites(false));
                }
                EXPECT_EQ(list.write(QString::fromLatin1(session.written)), session.stand != Stand::ReadOnly);
            }
            locked.reset();
            ASSERT_TRUE(refuseWrites(false));
        }
        list.forget();
        EXPECT_EQ(list.readAndTell(), QString::fromLatin1(c.result));
        EXPECT_EQ(readBytes(target), QByteArray(c.result));
        EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("watch_*")}).isEmpty());
        s_ForgetDataFiles();
        boxes.boxes.clear();
    }
}

// A journal is never left empty: at a full disk (a file-size limit of 0 here) the name it
// claimed goes again, and the write says it failed.
TEST_F(DataFileTest, AJournalThatCannotBeWrittenLeavesNoEmptyFile)
{
    QString path = at("watch.dat");
    DataFile list(&path, DataFile::Kind::MarkedRecords, QStringLiteral("article_no"), QStringLiteral("Artikel"),
                  QStringLiteral("Artikel"));
    writeBytes(path, "|article_no=1|\r\n");
    UnreadableFile locked(path);
    EXPECT_EQ(list.readAndTell(), QString());
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = before;
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    const bool written = list.write(QStringLiteral("|article_no=2|\r\n"));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("watch_*")}).isEmpty());
    // With room again, the same act is kept.
    EXPECT_TRUE(list.write(QStringLiteral("|article_no=2|\r\n")));
    EXPECT_EQ(writtenKept(list, list.writeTarget()), QByteArray("+|article_no=2|\r\n"));
}

// A journal that cannot be read is told: it may hold what an earlier session did.
TEST_F(DataFileTest, AJournalThatCannotBeReadIsTold)
{
    QString path = at("watch.dat");
    DataFile list(&path, DataFile::Kind::MarkedRecords, QStringLiteral("article_no"), QStringLiteral("Artikel"),
                  QStringLiteral("Artikel"));
    writeBytes(path, "|article_no=1|\r\n");
    const QString journal = at("watch_20260301080000.dat");
    writeBytes(journal, journalBytes(list, 1000, "+|article_no=2|\r\n"));
    {
        UnreadableFile locked(journal);
        EXPECT_EQ(list.readAndTell(), QStringLiteral("|article_no=1|\r\n"));
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].prompt,
                  QStringLiteral("Kobrinta kann die Datei %1 neben %2 nicht lesen. Darin können Änderungen einer "
                                 "früheren Sitzung stehen; Kobrinta übernimmt sie, sobald sie lesbar ist.")
                      .arg(journal, path));
    }
    list.forget();
    EXPECT_EQ(list.readAndTell(), QStringLiteral("|article_no=1|\r\n|article_no=2|\r\n"));
}

// A search text with a line break in it, which no line of the file can hold, is left out of the
// history the take-back writes; no other text comes twice in its place.
TEST_F(DataFileTest, ASearchTextTheFileCannotHoldLeavesNoTextTwice)
{
    QString path = at("kobrinta.ini");
    DataFile settings(&path, DataFile::Kind::Settings, QString(), QStringLiteral("Einstellung"),
                      QStringLiteral("Einstellungen"));
    writeBytes(path, "[search]\r\nquery_1=lego\r\nquery_2=puppe\r\n");
    writeBytes(at("kobrinta_20260301080000.ini"), journalBytes(settings, 1000, "+lampe\x1B" "0Dalt\r\n+kamera\r\n"));
    EXPECT_EQ(settings.readAndTell(), QStringLiteral("[search]\r\nquery_1=kamera\r\nquery_2=lego\r\nquery_3=puppe\r\n"));
}

} // namespace
