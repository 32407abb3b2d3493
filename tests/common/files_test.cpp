/*
 * Exercises the file layer: ini values kept as single-byte code-page text with CR LF lines,
 * whole-file reads and writes that replace a file by renaming a temporary copy over it, existence,
 * deletion, folder creation and path splitting, timestamped backups with pruning, file times and
 * version records. FilesTest gives each test its own temporary folder and fixes the clock in SetUp
 * so backup stamps are predictable; TearDown releases the clock again. Support helpers write and
 * read raw bytes, cap the file size, make a file unreadable and catch runtime-error reports. Two
 * tests start this same test program again as a child that is killed mid-write, then check what is
 * left on disk and that the clean-up removes it.
 */
#include "common/files.h"

#include "common/IniFile.h"

#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/RecordingMessageService.h"
#include "support/UnreadableFile.h"
#include "common/errorhook.h"
#include "platform/clock.h"
#include "platform/versionrecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

// Lists plain files, hidden ones included, sorted by name; folders are left out, so two listings
// compared show exactly the files added or left behind.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Fixture that gives each test a fresh temporary folder and a fixed clock.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The root keeps a trailing slash so path() can append a bare file name.
        m_root = m_dir.path() + QLatin1Char('/');
        // The backup stamps below read 12 o'clock because this fixed UTC time of 10:00 is shown in
        // summer local time, two hours ahead.
        Clock::setFixedUtc(QDateTime(QDate(2024, 7, 15), QTime(10, 0, 0), Qt::UTC));
    }
    void TearDown() override
    {
        // The fixed clock is released so no other test inherits it.
        Clock::clearFixed();
    }
    QString path(const QString& name) const { return m_root + name; }

    // QTemporaryDir removes the folder with everything in it when the fixture is destroyed.
    QTemporaryDir m_dir;
    QString m_root;
};

// --- ini layer ------------------------------------------------------------------------

TEST_F(FilesTest, IniRoundTripKeepsUmlautsAsCp1252BytesWithCrLf)
{
    const QString ini = path(QStringLiteral("k.ini"));
    ASSERT_TRUE(f_WriteINIValue(QStringLiteral("general"), QStringLiteral("name"), QStringLiteral("Müller € Straße"), ini));
    ASSERT_TRUE(f_WriteINIValue(QStringLiteral("general"), QStringLiteral("city"), QStringLiteral("Köln"), ini));
    // The bytes are single-byte code page, not UTF-8, with no marker at the start, and every line
    // ends in CR LF; keys stay in the order first written.
    EXPECT_EQ(readBytes(ini), QByteArray("[general]\r\nname=M\xFCller \x80 Stra\xDF" "e\r\ncity=K\xF6ln\r\n"));
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("general"), QStringLiteral("name")), QStringLiteral("Müller € Straße"));
    // Section and key names are matched without regard to case.
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("GENERAL"), QStringLiteral("City")), QStringLiteral("Köln"));
}

TEST_F(FilesTest, IniMissingFileSectionKeyOrEmptyValueReadsEmpty)
{
    const QString ini = path(QStringLiteral("m.ini"));
    writeBytes(ini, "[a]\r\nx=1\r\nempty=\r\n[b]\r\ny=2\r\n");
    struct Case { QString file, section, key; };
    // Each case must read as an empty string: no file, no section, a key only in another section,
    // an empty value, and an empty path.
    const Case cases[] = {
        {path(QStringLiteral("nope.ini")), QStringLiteral("a"), QStringLiteral("x")},
        {ini, QStringLiteral("c"), QStringLiteral("x")},
        {ini, QStringLiteral("a"), QStringLiteral("y")},  // y lives in another section
        {ini, QStringLiteral("a"), QStringLiteral("empty")},
        {QString(), QStringLiteral("a"), QStringLiteral("x")},
    };
    for (const Case& c : cases) {
        const QString v = f_ReadINIValue(c.file, c.section, c.key);
        EXPECT_TRUE(v.isEmpty()) << c.section.toStdString() << "/" << c.key.toStdString() << " -> " << v.toStdString();
    }
    // Spaces around the section name are ignored, and the key matches without regard to case.
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral(" b "), QStringLiteral("Y")), QStringLiteral("2"));
}

TEST_F(FilesTest, IniRewriteChangesOneLineAndKeepsEveryOtherInOrder)
{
    const QString ini = path(QStringLiteral("r.ini"));
    // The file holds a comment line, a key with spaces around '=', a blank line and a line without
    // '='; all of them must survive a rewrite.
    writeBytes(ini, "; made by hand\r\n[General]\r\nAlpha=1\r\nbeta = 2\r\n\r\n[screen]\r\nbeta=9\r\nodd line\r\n");
    // The matching line is replaced whole, with the key spelled as passed and no spaces around
    // '='; the beta in the screen section is a different key and stays.
    ASSERT_TRUE(f_WriteINIValue(QStringLiteral("general"), QStringLiteral("BETA"), QStringLiteral("3"), ini));
    EXPECT_EQ(readBytes(ini),
              QByteArray("; made by hand\r\n[General]\r\nAlpha=1\r\nBETA=3\r\n\r\n[screen]\r\nbeta=9\r\nodd line\r\n"));

    // A new key goes to the end of its section (before the blank line), a new section to the end.
    ASSERT_TRUE(f_WriteINIValue(QStringLiteral("general"), QStringLiteral("gamma"), QStringLiteral("4"), ini));
    // A section not yet in the file is appended after its last line.
    ASSERT_TRUE(f_WriteINIValue(QStringLiteral("grid"), QStringLiteral("cols"), QStringLiteral("a,b"), ini));
    EXPECT_EQ(readBytes(ini), QByteArray("; made by hand\r\n[General]\r\nAlpha=1\r\nBETA=3\r\ngamma=4\r\n\r\n"
                                         "[screen]\r\nbeta=9\r\nodd line\r\n[grid]\r\ncols=a,b\r\n"));
    // Reading the screen section proves the general-section write did not reach past its own
    // section.
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("screen"), QStringLiteral("beta")), QStringLiteral("9"));
}

TEST_F(FilesTest, IniNullValueRemovesTheKeyAndKeepsTheRest)
{
    const QString ini = path(QStringLiteral("d.ini"));
    writeBytes(ini, "[search]\r\nquery_1=a\r\nquery_2=b\r\n[grid]\r\nx=1\r\n");
    // A null QString deletes the key; the section is found without regard to case.
    ASSERT_TRUE(f_WriteINIValue(QStringLiteral("SEARCH"), QStringLiteral("query_1"), QString(), ini));
    // Removing a key that is not there, or one in a section that is not there, still succeeds and
    // adds nothing.
    ASSERT_TRUE(f_WriteINIValue(QStringLiteral("search"), QStringLiteral("query_9"), QString(), ini));
    ASSERT_TRUE(f_WriteINIValue(QStringLiteral("nosection"), QStringLiteral("k"), QString(), ini));
    // An empty but non-null string writes the key with an empty value, unlike the null string
    // above.
    ASSERT_TRUE(f_WriteINIValue(QStringLiteral("grid"), QStringLiteral("y"), QStringLiteral(""), ini));
    EXPECT_EQ(readBytes(ini), QByteArray("[search]\r\nquery_2=b\r\n[grid]\r\nx=1\r\ny=\r\n"));
}

TEST_F(FilesTest, IniValuesKeepTheirQuotesAndEqualsSigns)
{
    const QString ini = path(QStringLiteral("q.ini"));
    // Quotes at either end are kept as part of the value, and only the first '=' on a line splits
    // key from value.
    const QString phrase = QStringLiteral("\"lego technik\" -defekt");
    ASSERT_TRUE(f_WriteINIValue(QStringLiteral("search"), QStringLiteral("query_1"), phrase, ini));
    ASSERT_TRUE(f_WriteINIValue(QStringLiteral("search"), QStringLiteral("query_2"), QStringLiteral("\"a\""), ini));
    ASSERT_TRUE(f_WriteINIValue(QStringLiteral("search"), QStringLiteral("query_3"), QStringLiteral("a=b"), ini));
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("search"), QStringLiteral("query_1")), phrase);
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("search"), QStringLiteral("query_2")), QStringLiteral("\"a\""));
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("search"), QStringLiteral("query_3")), QStringLiteral("a=b"));
}

TEST_F(FilesTest, IniRefusesTextThatWouldBreakTheLineStructure)
{
    const QString ini = path(QStringLiteral("x.ini"));
    writeBytes(ini, "[a]\r\nk=1\r\n");
    // CR LF in a value would start a new section line, so the write is refused.
    EXPECT_FALSE(f_WriteINIValue(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("2\r\n[evil]\r\nz=1"), ini));
    // An '=' in the key would move the split point on reading.
    EXPECT_FALSE(f_WriteINIValue(QStringLiteral("a"), QStringLiteral("k=j"), QStringLiteral("2"), ini));
    // A ']' in the section name would end the header early.
    EXPECT_FALSE(f_WriteINIValue(QStringLiteral("a]x"), QStringLiteral("k"), QStringLiteral("2"), ini));
    // A folder that does not exist makes the write fail instead of creating it.
    EXPECT_FALSE(f_WriteINIValue(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("2"),
                                 path(QStringLiteral("no/such/folder.ini"))));
    // After every refusal the file still holds exactly its first bytes.
    EXPECT_EQ(readBytes(ini), QByteArray("[a]\r\nk=1\r\n"));
}

// A name that would not read back is refused like one that breaks the line structure: nothing
// is written and the caller hears of it. Names that do read back are written and found.
TEST_F(FilesTest, IniRefusesNamesThatWouldNotReadBack)
{
    struct Case {
        const char* section;
        const char* key;
        bool written;
    };
    // '[' or ';' at the start of a key, even after spaces, would read back as a header or a
    // comment line; the same characters later in a name are harmless. A character the code page
    // lacks would come back changed, so such names are refused as well.
    const Case cases[] = {
        {"a", "[k", false},
        {"a", " [k]", false},
        {"a", ";k", false},
        {"a", "  ;k", false},
        {"a", "k\u20AC\u4E00", false},   // a character the file's code page has not
        {"a\u4E00", "k", false},
        {"a", "k;[x", true},
        {"a", "k\u20AC", true},
        {"[a", "k", true},
        {"a;b", "k", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.key);
        const QString ini = path(QStringLiteral("names.ini"));
        // The file is written fresh for each case, so a refused name can be checked against
        // untouched bytes.
        writeBytes(ini, "[a]\r\nk=1\r\n");
        const QString section = QString::fromUtf8(c.section);
        const QString key = QString::fromUtf8(c.key);
        EXPECT_EQ(f_WriteINIValue(section, key, QStringLiteral("2"), ini), c.written);
        if (c.written) {
            EXPECT_EQ(f_ReadINIValue(ini, section, key), QStringLiteral("2"));
        } else {
            EXPECT_EQ(readBytes(ini), QByteArray("[a]\r\nk=1\r\n"));
        }
    }
}

TEST_F(FilesTest, IniCutsLongValues)
{
    const QString ini = path(QStringLiteral("l.ini"));
    ASSERT_TRUE(f_WriteINIValue(QStringLiteral("a"), QStringLiteral("k"), QString(9000, QLatin1Char('x')), ini));
    // 9000 characters go in and 8191 come out; the test fixes only the length seen on reading, not
    // whether writing or reading does the cutting.
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("a"), QStringLiteral("k")).size(), 8191);
}

// --- whole files ----------------------------------------------------------------------

TEST_F(FilesTest, WriteFileAndReadFileRoundTripCp1252Bytes)
{
    const QString p = path(QStringLiteral("w.txt"));
    ASSERT_TRUE(f_WriteFile(p, QStringLiteral("äöü€\r\nzwei")));
    // The text is stored as code-page bytes with its CR LF kept as written.
    EXPECT_EQ(readBytes(p), QByteArray("\xE4\xF6\xFC\x80\r\nzwei"));
    EXPECT_EQ(f_ReadFile(p), QStringLiteral("äöü€\r\nzwei"));
    // A missing file reads as a null QString.
    EXPECT_EQ(f_ReadFile(path(QStringLiteral("missing.txt"))), QString());
    // An empty path and a path into a missing folder both fail.
    EXPECT_FALSE(f_WriteFile(QString(), QStringLiteral("x")));
    EXPECT_FALSE(f_WriteFile(path(QStringLiteral("no/such/dir.txt")), QStringLiteral("x")));
}

// A file that is there but cannot be read is no empty file: the caller that asks learns it
// (and tells the user itself); one that does not ask gets the report naming the file.
TEST_F(FilesTest, ReadFileTellsAFileThatIsThereButCannotBeRead)
{
    QStringList reports;
    // Each report is collected as the reporting function's name, a space and the description, so
    // the checks below can look at both ends.
    setRuntimeErrorHandler([&reports](const QString& proc, const QString&, const RuntimeError& e) {
        reports << proc + QLatin1Char(' ') + e.description;
    });
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        bool unreadable;  // mode 200, for root as well
        QString text;
        bool failed;
    } cases[] = {
        {"missing", [](const QString&) {}, false, QString(), false},
        {"empty", [](const QString& p) { writeBytes(p, ""); }, false, QString(), false},
        {"readable", [](const QString& p) { writeBytes(p, "|a=1|\r\n"); }, false, QStringLiteral("|a=1|\r\n"), false},
        {"no right to read", [](const QString& p) { writeBytes(p, "|a=1|\r\n"); }, true, QString(), true},
        {"folder", [](const QString& p) { QDir().mkpath(p); }, false, QString(), true},
        // Opens, and the reading fails as on a bad sector.
        {"read error",
         [](const QString& p) { QFile::link(QStringLiteral("/proc/self/mem"), p); }, false, QString(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = path(QString::fromLatin1(c.name));
        c.make(p);
        // The optional lives in the loop body, so the lock made here ends with each pass.
        std::optional<UnreadableFile> locked;
        if (c.unreadable)
            locked.emplace(p);
        // The flag starts at the opposite of the expected result, which proves f_ReadFile sets it
        // in both directions.
        bool failed = !c.failed;
        reports.clear();
        // Asked through the flag, f_ReadFile leaves reporting to the caller.
        EXPECT_EQ(f_ReadFile(p, &failed), c.text);
        EXPECT_EQ(failed, c.failed);
        EXPECT_TRUE(reports.isEmpty());
        // Not asked, it reports each failure itself, exactly once, naming the function and ending
        // with the path.
        EXPECT_EQ(f_ReadFile(p), c.text);
        ASSERT_EQ(reports.size(), c.failed ? 1 : 0);
        if (c.failed) {
            EXPECT_TRUE(reports[0].startsWith(QStringLiteral("f_ReadFile ")) && reports[0].endsWith(p)) << reports[0].toStdString();
        }
    }
    // The handler captures a local list, so it is removed before the list goes out of scope.
    setRuntimeErrorHandler(nullptr);
}

namespace {

// A read or write that waits for ever fails the test program, with the case named, instead of
// holding up the whole run.
char g_hangingCase[128];

// The handler uses only write and _exit, which may be called from a signal handler; what write
// returns is ignored, as nothing more can be done at that point.
extern "C" void onHang(int)
{
    const char head[] = "\nHUNG: ";
    [[maybe_unused]] ssize_t n = ::write(2, head, sizeof head - 1);
    n = ::write(2, g_hangingCase, ::strlen(g_hangingCase));
    n = ::write(2, "\n", 1);
    ::_exit(1);
}

// Arms a 60-second alarm for one case and, when destroyed, disarms it and puts back the previous
// SIGALRM handler. With one global buffer and one process alarm, only one guard may be alive at a
// time.
class HangGuard {
public:
    explicit HangGuard(const char* name)
    {
        ::snprintf(g_hangingCase, sizeof g_hangingCase, "%s", name);
        // The struct starts zeroed, so no flags are set and only the handler and an empty mask are
        // filled in.
        struct sigaction action {};
        action.sa_handler = onHang;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, &m_previous);
        ::alarm(60);
    }
    ~HangGuard()
    {
        ::alarm(0);
        ::sigaction(SIGALRM, &m_previous, nullptr);
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    // The handler in place before the guard, restored by the destructor.
    struct sigaction m_previous {};
};

// What stands at the path, in words: the thing itself, and for a link what it leads to.
QString whatStands(const QString& path)
{
    struct stat st {};
    // lstat does not follow links, so a link is described as itself and not as what it leads to.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("nothing");
    if (S_ISLNK(st.st_mode)) {
        const QString target = QFile::symLinkTarget(path);
        QString text = QStringLiteral("link to ") + QFileInfo(target).fileName();
        // isFile follows the link, so the contents are read only when the link leads to a regular
        // file.
        if (QFileInfo(path).isFile())
            text += QStringLiteral(" holding ") + QString::fromLatin1(readBytes(target));
        return text;
    }
    if (S_ISREG(st.st_mode))
        return QStringLiteral("file holding ") + QString::fromLatin1(readBytes(path));
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("FIFO");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("socket");
    return QStringLiteral("other");
}

// A socket bound at the path, as a program that listens there leaves it.
void makeSocket(const QString& path)
{
    // The socket is only bound, never listened on; binding alone leaves the socket file at the
    // path, and closing the descriptor does not remove it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // The strict comparison keeps room in the zeroed sun_path for the terminating zero.
    ASSERT_LT(size_t(native.size()), sizeof address.sun_path);
    ::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

} // namespace

// Whatever stands in a data file's place, reading and writing it come back: what is no regular
// file (and a link that leads to none) reads as unreadable, is never opened, never written
// through and never replaced by a file; a link to a regular file works as that file.
TEST_F(FilesTest, WhatStandsInADataFilesPlace)
{
    // Contents that read as an ini file with section a and key b set to 1.
    const QByteArray old = "[a]\r\nb=1\r\n";
    const struct {
        const char* name;
        std::function<void(const QString& place, const QString& folder)> make;
        bool unreadable;  // mode 200, for root as well
        QString text;
        bool failed;
        QString iniValue;
        bool written;
        QString after;
    } cases[] = {
        {"regular", [&](const QString& p, const QString&) { writeBytes(p, old); }, false, QString::fromLatin1(old),
         false, QStringLiteral("1"), true, QStringLiteral("file holding neu")},
        {"missing", [](const QString&, const QString&) {}, false, QString(), false, QString(), true,
         QStringLiteral("file holding neu")},
        // The one writer that replaces an unreadable file on purpose (the category update)
        // still can.
        {"mode 200", [&](const QString& p, const QString&) { writeBytes(p, old); }, true, QString(), true, QString(),
         true, QStringLiteral("file holding neu")},
        {"folder", [](const QString& p, const QString&) { QDir().mkpath(p); }, false, QString(), true, QString(),
         false, QStringLiteral("folder")},
        {"FIFO", [](const QString& p, const QString&) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         false, QString(), true, QString(), false, QStringLiteral("FIFO")},
        {"socket", [](const QString& p, const QString&) { makeSocket(p); }, false, QString(), true, QString(), false,
         QStringLiteral("socket")},
        // A synced folder not filled yet.
        {"link to nothing",
         [](const QString& p, const QString& folder) { ASSERT_TRUE(QFile::link(folder + QStringLiteral("nirgends.dat"), p)); },
         false, QString(), true, QString(), false, QStringLiteral("link to nirgends.dat")},
        {"loop of links",
         [](const QString& p, const QString& folder) {
             // Each link points at the other, so following either never reaches a file.
             ASSERT_TRUE(QFile::link(folder + QStringLiteral("zurueck.dat"), p));
             ASSERT_TRUE(QFile::link(p, folder + QStringLiteral("zurueck.dat")));
         },
         false, QString(), true, QString(), false, QStringLiteral("link to zurueck.dat")},
        {"link to a regular file",
         [&](const QString& p, const QString& folder) {
             // The real file lives in a subfolder, so a write through the link must land beside
             // the target, not beside the link.
             QDir().mkpath(folder + QStringLiteral("ziel"));
             writeBytes(folder + QStringLiteral("ziel/echt.dat"), old);
             ASSERT_TRUE(QFile::link(folder + QStringLiteral("ziel/echt.dat"), p));
         },
         false, QString::fromLatin1(old), false, QStringLiteral("1"), true, QStringLiteral("link to echt.dat holding neu")},
    };
    // Each case gets its own numbered folder, so nothing one case leaves behind is seen by the
    // next.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = path(QStringLiteral("fall%1/").arg(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString p = folder + QStringLiteral("watch.dat");
        c.make(p, folder);
        {
            std::optional<UnreadableFile> locked;
            if (c.unreadable)
                locked.emplace(p);
            // A FIFO opened for reading blocks until a writer comes, so a wrong open would hang
            // here; the guard turns that into a failure naming the case.
            const HangGuard guard(c.name);
            bool failed = !c.failed;
            EXPECT_EQ(f_ReadFile(p, &failed), c.text);
            EXPECT_EQ(failed, c.failed);
            IniFile ini;
            // IniFile::load succeeds exactly where the plain read does not fail.
            EXPECT_EQ(ini.load(p), !c.failed);
            EXPECT_EQ(f_ReadINIValue(p, QStringLiteral("a"), QStringLiteral("b")), c.iniValue);
            DateValue created, accessed, written;
            // File times come back only where the read gave text: from a regular file, or through
            // a link to one.
            EXPECT_EQ(ReadFileTime(p, created, accessed, written), !c.text.isEmpty());
            EXPECT_EQ(f_WriteFile(p, QStringLiteral("neu")), c.written);
        }
        // The check runs after the block, once the lock has ended, and compares what stands at the
        // path with what the case expects.
        EXPECT_EQ(whatStands(p).toStdString(), c.after.toStdString());
        // The whole case folder, subfolders and hidden entries included, must hold no leftover
        // temporary file.
        QDirIterator all(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
        while (all.hasNext())
            EXPECT_FALSE(all.next().contains(QStringLiteral(".kobrinta-tmp-"))) << all.filePath().toStdString();
    }
}

TEST_F(FilesTest, WriteFileReplacesByRenameNotInPlace)
{
    const QString p = path(QStringLiteral("a.txt"));
    const QString link = path(QStringLiteral("old-view.txt"));
    writeBytes(p, "old content");
    // A hard link keeps seeing the old file when the new one is renamed over the name.
    ASSERT_EQ(::link(QFile::encodeName(p).constData(), QFile::encodeName(link).constData()), 0);
    // The hard link still holding the old bytes proves a new file took the name, rather than the
    // old one being overwritten in place.
    ASSERT_TRUE(f_WriteFile(p, QStringLiteral("new")));
    EXPECT_EQ(readBytes(p), QByteArray("new"));
    EXPECT_EQ(readBytes(link), QByteArray("old content"));
}

TEST_F(FilesTest, FailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    // Small texts stay in the write buffer until the commit, large ones fail at once; an
    // ini file is rewritten whole, so it fails the same way.
    struct Case {
        const char* name;
        std::function<bool(const QString&)> write;
    };
    const Case cases[] = {
        {"large text", [](const QString& p) { return f_WriteFile(p, QString(100000, QLatin1Char('n'))); }},
        {"small text", [](const QString& p) { return f_WriteFile(p, QString(200, QLatin1Char('n'))); }},
        {"ini value",
         [](const QString& p) {
             return f_WriteINIValue(QStringLiteral("main"), QStringLiteral("key"), QString(200, QLatin1Char('v')), p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = path(QStringLiteral("settings.dat"));
        writeBytes(p, "[main]\r\nkey=old\r\n");
        const QStringList before = namesIn(m_root);

        // The write runs under a 64-byte file size cap, below both the 200-character texts and the
        // rewritten ini file, so each write must fail.
        const bool ok = underFileSizeLimit(64, [&] { return c.write(p); });

        EXPECT_FALSE(ok);
        EXPECT_EQ(readBytes(p), QByteArray("[main]\r\nkey=old\r\n"));
        // The unchanged listing shows the temporary file was removed after the failure.
        EXPECT_EQ(namesIn(m_root), before);
    }
}

TEST_F(FilesTest, WriteFileKeepsWhatTheReplacedFileWas)
{
    const QString p = path(QStringLiteral("watch.dat"));
    writeBytes(p, "old");
    // Owner read and write plus group read, 0640, an unusual mode the replacement must carry over.
    ASSERT_TRUE(QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    ASSERT_TRUE(f_WriteFile(p, QStringLiteral("new")));
    EXPECT_EQ(readBytes(p), QByteArray("new"));
    struct stat replaced {};
    ASSERT_EQ(::stat(QFile::encodeName(p).constData(), &replaced), 0);
    // The rename put a new file in place, yet it has the old file's mode.
    EXPECT_EQ(replaced.st_mode & 0777, 0640u);

    // A data file kept elsewhere through a link stays a link; its target gets the text.
    QDir().mkpath(path(QStringLiteral("elsewhere")));
    const QString target = path(QStringLiteral("elsewhere/search.dat"));
    const QString link = path(QStringLiteral("search.dat"));
    writeBytes(target, "old");
    ASSERT_TRUE(QFile::link(target, link));
    // The write goes through the link, and the link itself stays a link afterwards.
    ASSERT_TRUE(f_WriteFile(link, QStringLiteral("neu")));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(target), QByteArray("neu"));

    // A new file gets what the user's file mask allows.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(f_WriteFile(path(QStringLiteral("cat.dat")), QStringLiteral("x")));
    struct stat made {};
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("cat.dat"))).constData(), &made), 0);
    // A new file gets 0666 less the mask bits; with a mask of 022 that is 0644.
    EXPECT_EQ(made.st_mode & 0777, 0666 & ~mask);
    // Only the three data files are listed (the folder is not a file), so no temporary file was
    // left by any of the writes.
    EXPECT_EQ(namesIn(m_root), (QStringList{QStringLiteral("cat.dat"), QStringLiteral("search.dat"),
                                            QStringLiteral("watch.dat")}));

    // A folder in the file's place is never replaced.
    QDir().mkpath(path(QStringLiteral("ordner.dat")));
    EXPECT_FALSE(f_WriteFile(path(QStringLiteral("ordner.dat")), QStringLiteral("x")));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("ordner.dat"))).isDir());
}

// Not a test of its own: the process of the test below that is killed in the middle of a write.
TEST(FilesChild, KilledWhileWriting)
{
    // The path to write comes from the parent through the environment; run on its own, this test
    // does nothing.
    const QString file = qEnvironmentVariable("KOB_KILLED_WRITE");
    if (file.isEmpty())
        GTEST_SKIP() << "runs only as the child of the killed-write test";
    // The disk "fills" after 4096 bytes; the process dies right there, as under kill -9.
    std::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });
    struct rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered, to 4096 bytes, far below the 100000-character text.
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    f_WriteFile(file, QString(100000, QLatin1Char('n')));
    // This line is reached only if the kill did not happen, and the parent would then see a normal
    // exit.
    std::printf("NOT KILLED\n");
}

TEST_F(FilesTest, AWriteKilledMidwayLeavesTheOldFileAndALeftoverThatTheCleanUpRemoves)
{
    const QString watch = path(QStringLiteral("watch.dat"));
    writeBytes(watch, "|article_no=1|\r\n");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KOB_KILLED_WRITE"), watch);
    child.setProcessEnvironment(env);
    // The child is this same test program, limited to the child test by the filter.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FilesChild.KilledWhileWriting")});
    ASSERT_TRUE(child.waitForFinished(60000));
    // CrashExit means the child died by a signal, as the SIGKILL arranges.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

    EXPECT_EQ(readBytes(watch), QByteArray("|article_no=1|\r\n"));
    // The leftover is named after the data file with a suffix; exactly one must be there.
    const QStringList left = namesIn(m_root).filter(QRegularExpression(QStringLiteral("^watch\\.dat\\..")));
    ASSERT_EQ(left.size(), 1);
    // Its size equals the 4096-byte limit, so it holds all the child wrote before dying.
    EXPECT_EQ(QFileInfo(path(left[0])).size(), 4096);

    // The clean-up removes the leftover and leaves the data file untouched.
    s_RemoveInterruptedWrites(m_root);
    EXPECT_EQ(namesIn(m_root), QStringList{QStringLiteral("watch.dat")});
    EXPECT_EQ(readBytes(watch), QByteArray("|article_no=1|\r\n"));
}

// A data file kept elsewhere through a link is replaced beside its target; a write killed there
// leaves its temporary file there, and the clean-up of the data folder finds it. Beside the
// target nothing else is touched: the other files there are not the program's.
TEST_F(FilesTest, TheCleanUpRemovesWhatAKilledWriteLeftBesideALinksTarget)
{
    const QString data = path(QStringLiteral("daten/"));
    const QString elsewhere = path(QStringLiteral("sync/"));
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    writeBytes(elsewhere + QStringLiteral("watch-echt.dat"), "|article_no=1|\r\n");
    // The data folder holds only a link; the real file and any leftover live in the other folder.
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("watch-echt.dat"), data + QStringLiteral("watch.dat")));
    // A link that leads nowhere is passed over.
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("fehlt.dat"), data + QStringLiteral("search.dat")));
    // Names close to a leftover that must survive: another file's base name, another suffix, a
    // random part that is too long and one that is too short. A real leftover is the target's
    // name, the marker and exactly six letters or digits, as matched below.
    const QStringList strangers = {QStringLiteral("fremd.dat.kobrinta-tmp-AbC123"),
                                   QStringLiteral("watch-echt.dat.backup"),
                                   QStringLiteral("watch-echt.dat.kobrinta-tmp-zu-lang"),
                                   QStringLiteral("watch-echt.dat.kobrinta-tmp-AbC12")};
    for (const QString& n : strangers)
        writeBytes(elsewhere + n, "fremd");

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KOB_KILLED_WRITE"), data + QStringLiteral("watch.dat"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FilesChild.KilledWhileWriting")});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
    const QStringList left = namesIn(elsewhere).filter(QRegularExpression(QStringLiteral("^watch-echt\\.dat\\.kobrinta-tmp-[A-Za-z0-9]{6}$")));
    ASSERT_EQ(left.size(), 1);

    // The clean-up is given the data folder only and must follow its link to find the leftover
    // beside the target.
    s_RemoveInterruptedWrites(data);

    QStringList expected = strangers;
    expected << QStringLiteral("watch-echt.dat");
    expected.sort();
    // Joined into one string, so a failure shows both listings whole.
    EXPECT_EQ(namesIn(elsewhere).join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(readBytes(elsewhere + QStringLiteral("watch-echt.dat")), QByteArray("|article_no=1|\r\n"));
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("watch.dat")).isSymLink());
    // Both links, the one leading nowhere included, are still links after the clean-up.
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("search.dat")).isSymLink());
}

// --- existence, deletion, folders, names ----------------------------------------------

TEST_F(FilesTest, ExistsKillAndCreateFolder)
{
    const QString f = path(QStringLiteral("f.txt"));
    writeBytes(f, "x");
    EXPECT_TRUE(f_FileExists(f));
    // A folder counts as existing.
    EXPECT_TRUE(f_FileExists(m_root));
    EXPECT_FALSE(f_FileExists(QString()));
    EXPECT_FALSE(f_FileExists(path(QStringLiteral("nope"))));

    // Wildcards are not expanded: a name with '*' or '?' is taken literally, so f.txt survives
    // both calls.
    s_KillFile(path(QStringLiteral("*.txt")));
    s_KillFile(path(QStringLiteral("f.tx?")));
    EXPECT_TRUE(f_FileExists(f));
    // A file without write permission is still deleted, since on POSIX deletion depends on the
    // folder, not the file.
    QFile::setPermissions(f, QFileDevice::ReadOwner);
    s_KillFile(f);
    EXPECT_FALSE(f_FileExists(f));
    s_KillFile(f);  // a missing file is no error

    // A name of spaces only is refused.
    EXPECT_FALSE(f_CreateFolder(QStringLiteral("  ")));
    EXPECT_TRUE(f_CreateFolder(path(QStringLiteral("sub"))));
    EXPECT_FALSE(f_CreateFolder(path(QStringLiteral("sub"))));  // exists
    // Only the last level of a path is created; missing parents make it fail.
    EXPECT_FALSE(f_CreateFolder(path(QStringLiteral("x/y/z"))));  // one level only
}

TEST_F(FilesTest, KillingASymbolicLinkLeavesItsTargetAlone)
{
    const QString target = path(QStringLiteral("target.txt"));
    const QString link = path(QStringLiteral("link.txt"));
    writeBytes(target, "keep");
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadUser;
    ASSERT_TRUE(QFile::setPermissions(target, readOnly));
    ASSERT_TRUE(QFile::link(target, link));

    s_KillFile(link);

    // Nothing is left at the link's path, not even a link.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(target), QByteArray("keep"));
    // The owner's bits are the file's own; the "user" bits tell what the test's user may do.
    const auto ownerBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // The target keeps its read-only bits, so the deletion did not pass through the link to touch
    // it.
    EXPECT_EQ(QFile::permissions(target) & ownerBits, QFileDevice::ReadOwner);
}

TEST_F(FilesTest, FolderAndFileNameOfAPath)
{
    struct Case { const char* path; const char* folder; const char* name; };
    // A name with no slash gives an empty folder and an empty name; a trailing slash gives the
    // folder and an empty name.
    const Case cases[] = {
        {"/home/u/data/run.log", "/home/u/data/", "run.log"},
        {"run.log", "", ""},
        {"/data/", "/data/", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f_GetFolder(QString::fromLatin1(c.path)), QString::fromLatin1(c.folder)) << c.path;
        EXPECT_EQ(f_GetFileName(QString::fromLatin1(c.path)), QString::fromLatin1(c.name)) << c.path;
    }
}

// --- backups --------------------------------------------------------------------------

TEST_F(FilesTest, BackupsWithinOneSecondGetAClashSuffix)
{
    const QString log = path(QStringLiteral("run.log"));
    writeBytes(log, "1");
    s_BackupFileWithTimeStamp(log);
    EXPECT_FALSE(QFile::exists(log));
    writeBytes(log, "2");
    s_BackupFileWithTimeStamp(log);
    // The stamp goes between the base name and the extension; a second backup in the same second
    // gets a two-digit clash suffix.
    EXPECT_EQ(namesIn(m_root), (QStringList{QStringLiteral("run_20240715120000.log"), QStringLiteral("run_20240715120000_01.log")}));
    EXPECT_EQ(readBytes(path(QStringLiteral("run_20240715120000.log"))), QByteArray("1"));
    EXPECT_EQ(readBytes(path(QStringLiteral("run_20240715120000_01.log"))), QByteArray("2"));
    // Backing up a file that is not there makes nothing and fails silently.
    s_BackupFileWithTimeStamp(log);  // gone: nothing happens
    EXPECT_EQ(namesIn(m_root).size(), 2);
}

TEST_F(FilesTest, BackupOfANameWithTwoDotsSplitsAtTheFirst)
{
    const QString p = path(QStringLiteral("a.b.txt"));
    writeBytes(p, "x");
    s_BackupFileWithTimeStamp(p);
    // The stamp goes in before the first dot, so everything after it stays as the extension.
    EXPECT_EQ(namesIn(m_root), QStringList{QStringLiteral("a_20240715120000.b.txt")});
}

TEST_F(FilesTest, PruningKeepsTenAndDeletesOneOldestPerCall)
{
    const QString log = path(QStringLiteral("run.log"));
    // Ten backups one second apart take the stamps 120000 to 120009.
    for (int i = 0; i < 10; ++i) {
        writeBytes(log, QByteArray::number(i));
        s_BackupFileWithTimeStamp(log);
        Clock::advanceSeconds(1);
    }
    ASSERT_EQ(namesIn(m_root).size(), 10);
    writeBytes(log, "new");
    // The eleventh, at 120010, makes eleven copies, and pruning deletes the oldest, leaving ten.
    s_BackupFileWithTimeStamp(log);
    const QStringList names = namesIn(m_root);
    EXPECT_EQ(names.size(), 10);
    EXPECT_FALSE(names.contains(QStringLiteral("run_20240715120000.log")));
    EXPECT_TRUE(names.contains(QStringLiteral("run_20240715120010.log")));

    // With twelve copies already there, one backup adds one and deletes one.
    writeBytes(path(QStringLiteral("run_20230101000000.log")), "a");
    writeBytes(path(QStringLiteral("run_20230101000001.log")), "b");
    writeBytes(log, "newer");
    Clock::advanceSeconds(1);
    s_BackupFileWithTimeStamp(log);
    // Ten copies plus two older ones make twelve; the backup adds one and pruning deletes only the
    // single oldest, so twelve remain.
    EXPECT_EQ(namesIn(m_root).size(), 12);
    EXPECT_FALSE(f_FileExists(path(QStringLiteral("run_20230101000000.log"))));
}

TEST_F(FilesTest, PruningTouchesOnlyNamesOfTheExactBackupForm)
{
    // i + 10 padded to four digits gives 0010 to 0020, which completes the fourteen-digit stamps
    // 20240715120010 to 20240715120020.
    for (int i = 0; i < 11; ++i)
        writeBytes(path(QStringLiteral("runtime_2024071512%1.txt").arg(i + 10, 4, 10, QLatin1Char('0'))), "x");
    // Names that a plain "runtime_*.txt" listing would also match, smaller than every copy.
    const QStringList strangers = {
        QStringLiteral("runtime_.txt"), QStringLiteral("runtime_0.txt"), QStringLiteral("runtime_important.txt"),
        QStringLiteral("runtime_2024071512001.txt"), QStringLiteral("runtime_20240715120010_1.txt"),
        QStringLiteral("runtime_20240715120010_ab.txt"), QStringLiteral("runtime_00000000000000.txt.bak"),
        QStringLiteral("runtime_20240715120000.txt\n"),
    };
    for (const QString& s : strangers)
        writeBytes(path(s), "keep");
    const QString smallestCopy = QStringLiteral("runtime_20240715120010.txt");
    ASSERT_TRUE(f_FileExists(path(smallestCopy)));
    const auto copies = [&] {
        int n = 0;
        for (const QString& name : namesIn(m_root))
            n += QRegularExpression(QStringLiteral("^runtime_[0-9]{14}\\.txt\\z")).match(name).hasMatch();
        return n;
    };
    ASSERT_EQ(copies(), 11);

    // The first call deletes the smallest copy; the next two find ten and delete nothing.
    for (int i = 0; i < 3; ++i)
        s_DeleteOldestRunTime(m_root, m_root + QStringLiteral("runtime_*.txt"));
    for (const QString& s : strangers)
        EXPECT_TRUE(f_FileExists(path(s))) << s.toStdString();
    // Eleven copies become ten; later calls find ten and delete nothing.
    EXPECT_FALSE(f_FileExists(path(smallestCopy)));
    EXPECT_EQ(copies(), 10);

    // One more copy: with "*" standing for the time stamp only, "*" alone or no pattern prunes nothing.
    writeBytes(path(QStringLiteral("runtime_20240715120099.txt")), "x");
    // With no pattern, or a pattern of '*' alone, nothing is pruned even with eleven copies.
    s_DeleteOldestRunTime(m_root, QString());
    s_DeleteOldestRunTime(m_root, m_root + QStringLiteral("*"));
    EXPECT_EQ(copies(), 11);
}

// --- file times, system folder, versions ----------------------------------------------

TEST_F(FilesTest, ReadFileTimeGivesLocalWholeSeconds)
{
    const QString p = path(QStringLiteral("t.txt"));
    writeBytes(p, "x");
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The half second checks that times are cut to whole seconds.
    const QDateTime when(QDate(2023, 3, 26), QTime(1, 30, 15, 500), Qt::UTC);  // 03:30:15 in Berlin
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileAccessTime));
    f.close();
    DateValue created = 0, accessed = 0, written = 0;
    ASSERT_TRUE(ReadFileTime(p, created, accessed, written));
    // The written time is the local time in whole seconds; the half second is dropped, not rounded
    // up to 16.
    EXPECT_DOUBLE_EQ(written, datevalue::make(2023, 3, 26, 3, 30, 15));
    EXPECT_DOUBLE_EQ(accessed, datevalue::make(2023, 3, 26, 3, 30, 15));
    // The creation time is only checked to be set, not compared with a value.
    EXPECT_GT(created, 0.0);
    EXPECT_FALSE(ReadFileTime(path(QStringLiteral("none")), created, accessed, written));
}

TEST_F(FilesTest, SystemDirectoryEndsWithSlash)
{
    const QString dir = f_GetSystemDirectory();
    EXPECT_TRUE(dir.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(dir).isDir()) << dir.toStdString();
}

TEST_F(FilesTest, FileVersionReadsTheEmbeddedRecord)
{
    // The four numbers the build embeds in this program's version record.
    const VersionNumbers v = embeddedVersion();
    const QString expected = QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
    // The record is read from this very test program and printed as four dot-separated numbers.
    EXPECT_EQ(f_GetFileVersion(QCoreApplication::applicationFilePath()), expected);

    const QString plain = path(QStringLiteral("plain.bin"));
    writeBytes(plain, "no record in here");
    EXPECT_EQ(f_GetFileVersion(plain), QString());
    const QString missing = path(QStringLiteral("wodhttp.dll"));
    // A file that is missing gives an empty result, not the error text.
    EXPECT_EQ(f_GetFileVersion(missing), QString());
    // A file that exists but cannot be read is the error case.
    const QString locked = path(QStringLiteral("locked.dll"));
    writeBytes(locked, "x");
    QFile::setPermissions(locked, QFileDevice::Permissions());
    // The error case is checked only when the file really cannot be opened.
    if (!QFile(locked).open(QIODevice::ReadOnly)) { // root reads it anyway
        EXPECT_EQ(f_GetFileVersion(locked), QStringLiteral("Error on GetFileVersion on ") + locked);
    }
    // Three dots mean four parts, and the text starts with the Qt runtime version.
    EXPECT_EQ(f_GetHTTPComponentVersion().count(QLatin1Char('.')), 3);
    EXPECT_TRUE(f_GetHTTPComponentVersion().startsWith(QString::fromLatin1(qVersion())));
}

} // namespace
