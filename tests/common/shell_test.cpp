/*
 * Tests the shell helpers. It checks which addresses count as browser addresses and how ShellExDoc
 * hands URLs and local documents to the opener. It also checks that programs and other schemes are
 * refused, that failures are reported in a box with an error number, and that a document with no
 * program leads to a program choice. Special folders and the OS name text are checked as well.
 * ShellTest records opener calls and boxes instead of acting, while DesktopOpenerTest puts a
 * scripted xdg-open first on PATH and pumps events until the opener process answers.
 */
#include "common/shell.h"
#include "support/RecordingMessageService.h"
#include "support/EventPump.h"
#include "support/RecordingOpener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The fixed end of every failure message, after the error number. The tests build each expected
// prompt around it.
const QString kFailureTail = QStringLiteral(
    ").\r\n\r\nUm die Datei zu öffnen muß ein Programm installiert sein, welches standardmäßig Dateien "
    "des genannten Typen automatisch öffnen kann.");

// Returns the path, or an empty string when the file cannot be opened for writing. The executable
// flag adds the owner's execute bit, which the script cases need.
QString writeFile(const QString& path, const QByteArray& content, bool executable = false)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(content);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

class ShellTest : public ::testing::Test {
protected:
    // g_BrowserIE is global, so resetting it keeps one test's browser choice from reaching the
    // next.
    void TearDown() override { g_BrowserIE = false; }
    RecordingOpener opener;
    RecordingMessageService boxes;
};

} // namespace

TEST(BrowserAddress, OnlyHttpHttpsAndMailto)
{
    struct Case { const char* address; bool allowed; };
    // Only http, https and mailto with something after the scheme pass. Scheme case is ignored and
    // surrounding spaces are allowed, while a bare host, a path, another scheme or an empty string
    // fail.
    const Case cases[] = {
        {"https://www.ebay.de/itm/123456789012", true},
        {"http://www.ebay.de/sch/i.html?_nkw=lampe&_sacat=0", true},
        {"HTTPS://WWW.EBAY.DE/", true},
        {"  https://www.ebay.de/  ", true},
        {"mailto:hilfe@kobrinta.invalid", true},
        {"http://", false},
        {"mailto:", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://ftp.example.invalid/x", false},
        {"data:text/html,<script>x</script>", false},
        {"/usr/bin/xterm", false},
        {"www.ebay.de", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f_IsBrowserAddress(QString::fromLatin1(c.address)), c.allowed) << c.address;
}

TEST_F(ShellTest, OpensBrowserAddresses)
{
    ShellExDoc(QStringLiteral("https://www.ebay.de/itm/123456789012"));
    // The call with an explicit show mode and null third argument is handled like the plain one.
    ShellExDoc(QStringLiteral("mailto:hilfe@kobrinta.invalid"), SW_SHOWNORMAL, nullptr);
    EXPECT_EQ(opener.urls, (QStringList{QStringLiteral("https://www.ebay.de/itm/123456789012"),
                                        QStringLiteral("mailto:hilfe@kobrinta.invalid")}));
    EXPECT_TRUE(opener.paths.isEmpty());
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(ShellTest, RefusesOtherSchemesAndReportsThem)
{
    // Each refused scheme must open nothing and raise exactly one box, titled kShellOpenTitle and
    // naming the address. Boxes are cleared per address, so the count is per call.
    for (const char* address : {"javascript:alert(1)", "file:///etc/passwd", "ftp://x.invalid/y", "smb://host/share"}) {
        boxes.boxes.clear();
        ShellExDoc(QString::fromLatin1(address));
        EXPECT_TRUE(opener.urls.isEmpty()) << address;
        EXPECT_TRUE(opener.paths.isEmpty()) << address;
        ASSERT_EQ(boxes.boxes.size(), 1) << address;
        EXPECT_EQ(boxes.boxes[0].title, kShellOpenTitle);
        EXPECT_TRUE(boxes.boxes[0].prompt.contains(QString::fromLatin1(address)));
    }
}

TEST_F(ShellTest, OpensLocalDocumentsButNeverPrograms)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = writeFile(dir.filePath(QStringLiteral("debug.txt")), "Bericht\r\n");
    // An executable script and a .desktop launcher must be refused even though they exist. A plain
    // text file is passed on as its absolute path.
    const QString script = writeFile(dir.filePath(QStringLiteral("tool.sh")), "#!/bin/sh\ntouch x\n", true);
    const QString launcher = writeFile(dir.filePath(QStringLiteral("start.desktop")), "[Desktop Entry]\n");
    ASSERT_FALSE(text.isEmpty());

    ShellExDoc(text);
    EXPECT_EQ(opener.paths, QStringList{QFileInfo(text).absoluteFilePath()});
    EXPECT_TRUE(boxes.boxes.isEmpty());

    opener.paths.clear();
    ShellExDoc(script);
    ShellExDoc(launcher);
    EXPECT_TRUE(opener.paths.isEmpty());
    EXPECT_TRUE(opener.urls.isEmpty());
    // One box per refused file, in call order, each naming its path.
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_TRUE(boxes.boxes[0].prompt.contains(script));
    EXPECT_TRUE(boxes.boxes[1].prompt.contains(launcher));
}

TEST_F(ShellTest, FailuresShowTheBoxWithTheirNumber)
{
    // A path that does not exist is expected to give error number 2. An opener returning false for
    // a URL gives 31. Both use the same message, title and information style.
    const QString missing = QDir::tempPath() + QStringLiteral("/kobrinta-no-such-file.txt");
    ShellExDoc(missing);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Die Verknüpfung zur Datei '") + missing
                                         + QStringLiteral("' konnte nicht geöffnet werden (Fehlernummer 2")
                                         + kFailureTail);
    EXPECT_EQ(boxes.boxes[0].style, int(vbInformation));
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Verknüpfung kann nicht geöffnet werden"));

    opener.result = false;
    const QString url = QStringLiteral("https://www.ebay.de/");
    ShellExDoc(url);
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(boxes.boxes[1].prompt, QStringLiteral("Die Verknüpfung zur Datei '") + url
                                         + QStringLiteral("' konnte nicht geöffnet werden (Fehlernummer 31")
                                         + kFailureTail);
}

TEST_F(ShellTest, AFileWithoutProgramOffersAProgramChoice)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = QFileInfo(writeFile(dir.filePath(QStringLiteral("liste.xyz")), "x")).absoluteFilePath();
    opener.result = false; // the desktop knows no program for it
    struct Case {
        const char* name;
        QString chosen;
        bool started;
        QList<QStringList> starts;
        int boxes;
    };
    const QString viewer = QStringLiteral("/usr/bin/viewer");
    // A chosen program is started with the file as its argument. An empty choice counts as
    // cancelled and starts nothing without a box. A program that fails to start raises one box.
    const Case cases[] = {
        {"program chosen", viewer, true, {QStringList{viewer, file}}, 0},
        {"choice cancelled", QString(), true, {}, 0},
        {"program does not start", viewer, false, {QStringList{viewer, file}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opener.choices.clear();
        opener.starts.clear();
        boxes.boxes.clear();
        opener.chosenProgram = c.chosen;
        opener.startResult = c.started;
        ShellExDoc(file);
        // The choice is offered once per call, for the file's absolute path.
        EXPECT_EQ(opener.choices, QStringList{file});
        EXPECT_EQ(opener.starts, c.starts);
        EXPECT_EQ(boxes.boxes.size(), c.boxes);
    }
}

TEST_F(ShellTest, RequestedPagesOpenOnlyAddressesBeforeTheHookIsInstalled)
{
    // f_OpenInInternetExplorer opens nothing and reports false here. So s_RequestBrowser sends the
    // address to the default opener whether or not g_BrowserIE is set.
    EXPECT_FALSE(f_OpenInInternetExplorer(QStringLiteral("https://www.ebay.de/")));
    for (bool ie : {false, true}) {
        g_BrowserIE = ie;
        opener.urls.clear();
        s_RequestBrowser(QStringLiteral("https://www.ebay.de/itm/1"));
        EXPECT_EQ(opener.urls, QStringList{QStringLiteral("https://www.ebay.de/itm/1")}) << ie;
    }

    // An existing local file is a document for ShellExDoc, but never a browser address.
    boxes.boxes.clear();
    opener.urls.clear();
    QTemporaryDir dir;
    const QString local = writeFile(dir.filePath(QStringLiteral("page.html")), "<html></html>");
    // A local path, a file: URL, a javascript: address and an empty string are each refused with
    // their own box, and none reaches the opener.
    for (const QString& address : {local, QStringLiteral("file://") + local, QStringLiteral("javascript:void(0)"),
                                   QString()}) {
        s_RequestBrowser(address);
    }
    EXPECT_TRUE(opener.urls.isEmpty());
    EXPECT_TRUE(opener.paths.isEmpty());
    EXPECT_EQ(boxes.boxes.size(), 4);
}

TEST(SpecialFolder, ApplicationDataFollowsXdg)
{
    // Saves XDG_DATA_HOME, so the end of the test can restore it.
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fresh = dir.filePath(QStringLiteral("new/data"));
    qputenv("XDG_DATA_HOME", fresh.toLocal8Bit());

    // Without the create flag, the path is returned but the folder is not made. CSIDL_FLAG_CREATE,
    // or true as the second argument, creates it.
    EXPECT_EQ(f_GetSpecialFolder(CSIDL_APPDATA, false), fresh);
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(f_GetSpecialFolder(CSIDL_APPDATA | CSIDL_FLAG_CREATE, false), fresh);
    EXPECT_TRUE(QFileInfo(fresh).isDir());
    QDir(fresh).removeRecursively();
    EXPECT_EQ(f_GetSpecialFolder(CSIDL_APPDATA, true), fresh);
    EXPECT_TRUE(QFileInfo(fresh).isDir());

    qputenv("XDG_DATA_HOME", old);
    // After restoring, the data folder must equal the restored value as given, and the profile
    // folder must equal the home directory.
    EXPECT_EQ(f_GetSpecialFolder(CSIDL_APPDATA, false), QString::fromLocal8Bit(old));
    EXPECT_EQ(f_GetSpecialFolder(CSIDL_PROFILE, false), QDir::homePath());
}

TEST(SpecialFolder, UnknownIdsGiveEmpty)
{
    // Ids with no mapping, including negative and large ones, give an empty string.
    for (int id : {0x24 /* windows */, 0x25 /* system */, 0x26 /* program files */, 0x7FFF, -1})
        EXPECT_EQ(f_GetSpecialFolder(id, false), QString()) << id;
}

TEST(OsName, NameBuildAndNoServicePack)
{
    const OSVersionText v = f_GetOSVersionInfo();
    EXPECT_FALSE(v.Name.isEmpty());
    EXPECT_EQ(v.ServicePack, QStringLiteral("Kein Servicepack"));
    // The OS name is the name, a space, the build and the fixed service pack text.
    EXPECT_EQ(f_GetOSName(), v.Name + u' ' + v.Build + QStringLiteral(" Kein Servicepack"));
}

namespace {

// The desktop's own opener, with an xdg-open of the test's making first on PATH: it notes what
// it was given and exits with the code the test chose.
class DesktopOpenerTest : public ::testing::Test {
protected:
    // Putting the temporary directory first on PATH makes the fake xdg-open the one that is found.
    void SetUp() override
    {
        ASSERT_TRUE(bin.isValid());
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + m_path);
    }
    void TearDown() override
    {
        qputenv("PATH", m_path);
        // Lets objects queued for deferred deletion be destroyed before the next test starts.
        flushDeferredDeletes();
    }
    void fakeOpener(int exitCode)
    {
        // The script writes its first argument, with no newline, to a file named opened beside
        // itself, then exits with the given code.
        ASSERT_FALSE(writeFile(bin.filePath(QStringLiteral("xdg-open")),
                               "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\nexit "
                                   + QByteArray::number(exitCode) + "\n",
                               true)
                         .isEmpty());
    }
    QString opened() const
    {
        QFile f(bin.filePath(QStringLiteral("opened")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The opener has answered: what it started has ended and been looked at.
    static bool openersDone()
    {
        // Opener processes are found as children of the application object. Any that is still
        // running means the answer has not arrived yet.
        for (const QProcess* p : QCoreApplication::instance()->findChildren<QProcess*>())
            if (p->state() != QProcess::NotRunning)
                return false;
        return true;
    }

    QTemporaryDir bin;
    RecordingMessageService boxes;

private:
    QByteArray m_path;
};

} // namespace

TEST_F(DesktopOpenerTest, AnAddressTheDesktopCannotOpenIsToldInTheBox)
{
    fakeOpener(3);  // xdg-open's "no method available"
    const QString url = QStringLiteral("https://www.ebay.de/itm/334455015978");
    ShellExDoc(url);
    // The box depends on the opener's exit code, which arrives later, so events are pumped until
    // the box appears or the timeout ends.
    ASSERT_TRUE(pumpUntil([&] { return !boxes.boxes.isEmpty(); }, 20000));
    EXPECT_EQ(opened(), url);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Die Verknüpfung zur Datei '") + url
                                         + QStringLiteral("' konnte nicht geöffnet werden (Fehlernummer 31")
                                         + kFailureTail);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Verknüpfung kann nicht geöffnet werden"));
}

TEST_F(DesktopOpenerTest, AnAddressTheDesktopOpensShowsNoBox)
{
    fakeOpener(0);
    const QString url = QStringLiteral("https://www.ebay.de/itm/1");
    ShellExDoc(url);
    // Waits until the script has run and every opener process has ended. Pumping a little longer
    // gives a late box the chance to show up.
    ASSERT_TRUE(pumpUntil([&] { return opened() == url && openersDone(); }, 20000));
    pumpFor(50);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(DesktopOpenerTest, AMissingOpenerProgramIsTold)
{
    // An xdg-open that cannot be started (no interpreter behind its first line).
    ASSERT_FALSE(writeFile(bin.filePath(QStringLiteral("xdg-open")), "#!/kobrinta/nowhere/sh\n", true).isEmpty());
    // The opener process cannot start with its interpreter missing, and this must still raise the
    // failure box naming the address.
    ShellExDoc(QStringLiteral("https://www.ebay.de/"));
    ASSERT_TRUE(pumpUntil([&] { return !boxes.boxes.isEmpty(); }, 20000));
    EXPECT_TRUE(boxes.boxes[0].prompt.startsWith(QStringLiteral("Die Verknüpfung zur Datei 'https://www.ebay.de/'")));
}
