/*
 * Tests the component tester. It loads each listed library and plugin through a ComponentLoader
 * and reads its version. It compares that version with a padded minimum and checks the version
 * record embedded in the main executable, found through a registry file or a fallback folder. It
 * writes the results to a log. The fixture keeps everything in a temporary folder: an INI file
 * serving as the registry, an install folder, a fallback folder, and a FakeComponentLoader
 * answering from a table. tester() wires these together with a clock that moves three seconds per
 * call and an image-list probe whose error a test can set.
 */
#include "komptest/clsComponentTester.h"
#include "komptest/FakeComponentLoader.h"
#include "komptest/files.h"
#include "komptest/fileversion.h"
#include "komptest/registry.h"
#include "platform/registry.h"
#include "support/FileBytes.h"
#include "buildinfo.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace komptest;

namespace {

// A minimum above the versions most cases install, to show the padded comparison.
const QString kMinimum4307 = QStringLiteral("00004.00003.00000.00007");

class ComponentTester : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // Only paths are chosen here; tests create the folders and files they need.
        inst = tmp.filePath("inst");
        fallback = tmp.filePath("beside");
        registry = tmp.filePath("registry.ini");
        logPath = tmp.filePath("komptest.log");
    }

    void setInstDir(const QString& folder)
    {
        // The tester is given this INI file as its registry, so the key written here is the one it
        // reads.
        QSettings s(registry, QSettings::IniFormat);
        s.setValue("Kobrinta4/settings/InstDir", folder);
    }

    void installMainProgram(const QString& folder, std::array<quint16, 4> v)
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        // The record carries the four version parts that f_CheckMainProgram prints and compares.
        ASSERT_TRUE(writeExecutableWithRecord(folder + "/kobrinta", v));
    }

    clsComponentTester tester(ComponentList list = {})
    {
        return clsComponentTester(
            std::move(list), loader,
            [this] {
                // Start and end of a run are three seconds apart.
                const QDateTime t = QDateTime(QDate(2031, 3, 12), QTime(9, 5, 7)).addSecs(3 * ticks);
                // Worked: the first call returns 09:05:07 and the second returns 09:05:10,
                // matching the start and end lines of the log.
                ++ticks;
                return t;
            },
            [this] { return imageListError; }, {registry, fallback});
    }

    QTemporaryDir tmp;
    QString inst, fallback, registry, logPath;
    FakeComponentLoader loader;
    std::optional<LoadError> imageListError;
    int ticks = 0;
};

TEST_F(ComponentTester, WritesTheLogByteForByte)
{
    // Older than the program the tester ships with.
    installMainProgram(inst, {4, 0, 99, 0});
    setInstDir(inst);
    const QString libDir = tmp.filePath("lib");
    ASSERT_TRUE(QDir().mkpath(libDir));
    ASSERT_TRUE(touchFile(libDir + "/libxml.so.1.13"));
    ASSERT_TRUE(QFile::link(libDir + "/libxml.so.1.13", libDir + "/libxml.so.1"));
    // Version 6.4.2 is at or above the minimum 6.4.0, so this component is OK.
    ASSERT_TRUE(touchFile(libDir + "/libnet.so.6.4.2"));
    ASSERT_TRUE(touchFile(libDir + "/libjpeg.so"));

    ComponentList list;
    // Only libxml.so.1 has the last field set, and only its line shows XML-CHECK PASSED.
    list.before = {
        {"libxml.so.1", ComponentKind::SharedLibrary, VersionSource::LibraryFileName, "00000.00000.00000.00000", true},
        {"libnet.so.6", ComponentKind::SharedLibrary, VersionSource::LibraryFileName, "00006.00004.00000.00000", false},
        {"libold.so.6", ComponentKind::SharedLibrary, VersionSource::LibraryFileName, "00006.00004.00000.00000", false},
        {"libtls.so.2", ComponentKind::SharedLibrary, VersionSource::LibraryFileName, "00002.00000.00000.00000", false},
        {"libgrid.so.3", ComponentKind::SharedLibrary, VersionSource::LibraryFileName, "00003.00000.00000.00000", false},
    };
    // The image-list line comes after the first list, followed by a blank line and then the second
    // list.
    list.imageListName = "libwidgets.so.6";
    list.after = {
        {"imageformats/libjpeg.so", ComponentKind::QtPlugin, VersionSource::PluginMetaData, "", false},
    };
    loader.results["libxml.so.1"] = {std::nullopt, libDir + "/libxml.so.1"};
    loader.results["libnet.so.6"] = {std::nullopt, libDir + "/libnet.so.6.4.2"};
    ASSERT_TRUE(touchFile(libDir + "/libold.so.6.3.9"));
    // Version 6.3.9 is below 6.4.0, so the log says VERSION VERALTET.
    loader.results["libold.so.6"] = {std::nullopt, libDir + "/libold.so.6.3.9"};
    // libtls.so.2 loads, but its file is not where the loader says: all-zero version.
    loader.results["libgrid.so.3"] = {LoadError{QString::fromUtf8("Bibliothek läßt sich nicht laden €"), 48}, {}};
    loader.results["imageformats/libjpeg.so"] = {std::nullopt, libDir + "/libjpeg.so"};
    // The probe error is printed as ERROR: with its code, under the image-list library's name.
    imageListError = LoadError{"Element not found", 35601};

    const clsComponentTester::Report r = tester(list).cmdTest("Kobrinta 4 Komponenten Tester v4.1.0", logPath);

    // The log is written through toCp1252, as AMissingDataFolderIsCreatedForTheLog shows, so
    // non-ASCII characters appear here as single bytes.
    const QByteArray expected =
        "--- Kobrinta 4 Komponenten Tester v4.1.0 ---\r\n"
        "\r\n"
        "Test gestartet: 12.03.2031 09:05:07\r\n"
        ">>>\r\n"
        "kobrinta: (4.0.99.0) " + QFile::encodeName(inst) + " -> PROGRAMM VERALTET!\r\n"
        "libxml.so.1: (XML-CHECK PASSED / 1.13.0.0) OK\r\n"
        "libnet.so.6: (6.4.2.0) OK\r\n"
        "libold.so.6: (6.3.9.0) VERSION VERALTET!\r\n"
        "libtls.so.2: (0.0.0.0) VERSION VERALTET!\r\n"
        "libgrid.so.3: Bibliothek l\xe4\xdft sich nicht laden \x80 (#48)\r\n"
        "libwidgets.so.6/ImageList: ERROR: Element not found (#35601)\r\n"
        "\r\n"
        "imageformats/libjpeg.so: (0.0.0.0) OK\r\n"
        "<<<\r\n"
        "Test beendet: 12.03.2031 09:05:10\r\n";
    EXPECT_TRUE(r.saved);
    EXPECT_EQ(readBytes(logPath), expected);
    // The shown text is the log plus one line saying where it was saved.
    EXPECT_EQ(r.shown, r.logText + "\r\nDieses Protokoll wurde in Datei '" + logPath + "' gespeichert.\r\n");
    // Every component is tried, also after a failing one.
    EXPECT_EQ(loader.loaded, QStringList({"libxml.so.1", "libnet.so.6", "libold.so.6", "libtls.so.2", "libgrid.so.3",
                                          "imageformats/libjpeg.so"}));
}

TEST_F(ComponentTester, EachRunReplacesTheLog)
{
    // An older, longer log; the run must replace it rather than append to it.
    writeBytes(logPath, QByteArray(5000, 'x'));
    tester().cmdTest("T", logPath);
    const QByteArray log = readBytes(logPath);
    EXPECT_TRUE(log.startsWith("--- T ---\r\n\r\nTest gestartet: 12.03.2031 09:05:07\r\n")) << log.constData();
    EXPECT_TRUE(log.endsWith("<<<\r\nTest beendet: 12.03.2031 09:05:10\r\n")) << log.constData();
    // With no probe error, the image-list line reads OK.
    EXPECT_TRUE(log.contains("/ImageList: OK\r\n"));
}

TEST_F(ComponentTester, AnUnwritableLogIsSaidToBeUnsaved)
{
    // A folder stands where the log should be.
    const QString blocked = tmp.filePath("blocked/komptest.log");
    // mkpath creates a folder at the log's own path, so the file cannot be opened for writing.
    ASSERT_TRUE(QDir().mkpath(blocked));
    const clsComponentTester::Report r = tester().cmdTest("T", blocked);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.shown, r.logText + "\r\nDieses Protokoll konnte nicht in Datei '" + blocked
                           + "' gespeichert werden.\r\n");
}

TEST_F(ComponentTester, AMissingDataFolderIsCreatedForTheLog)
{
    // Two missing folder levels must be created before the log can be written.
    const QString fresh = tmp.filePath("fresh/kobrinta4/komptest.log");
    const clsComponentTester::Report r = tester().cmdTest("T", fresh);
    EXPECT_TRUE(r.saved);
    EXPECT_EQ(readBytes(fresh), toCp1252(r.logText));
}

TEST_F(ComponentTester, TheLogGoesToTheUsersDataFolder)
{
    // The test main gives every test its own XDG folders.
    EXPECT_EQ(f_LogFilePath(),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/kobrinta4/komptest.log");
}

TEST_F(ComponentTester, TheProgramBuiltWithTheTesterIsNotOutdated)
{
    // The real executable of this build, with the version record the build embeds.
    const QFileInfo built(QStringLiteral(KOB_KOBRINTA_EXE));
    ASSERT_TRUE(built.exists()) << KOB_KOBRINTA_EXE;
    setInstDir(built.absolutePath());
    // mainProgramMinimum is the padded version of this build, so the built executable's record
    // matches it and the line carries no warning.
    const QString line = tester().f_CheckMainProgram(clsComponentTester::mainProgramMinimum());
    EXPECT_EQ(line, "(" KOB_VERSION_TEXT ".0) " + built.absolutePath());
    EXPECT_EQ(clsComponentTester::mainProgramMinimum(), versionOf({KOB_VERSION_MAJOR, KOB_VERSION_MINOR, KOB_VERSION_REVISION, 0}).padded);
}

struct VersionCase {
    std::array<quint16, 4> version;
    bool outdated;
};

// Runs the same check for each version and expected outcome listed below.
class MainProgramVersion : public ComponentTester, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(MainProgramVersion, IsOutdatedBelow4_3_0_7)
{
    const VersionCase c = GetParam();
    installMainProgram(inst, c.version);
    setInstDir(inst);
    // The line prints the parts unpadded, as found in the record.
    const QString text = QString("(%1.%2.%3.%4) ").arg(c.version[0]).arg(c.version[1]).arg(c.version[2]).arg(c.version[3]);
    EXPECT_EQ(tester().f_CheckMainProgram(kMinimum4307),
              text + inst + (c.outdated ? " -> PROGRAMM VERALTET!" : ""));
}

INSTANTIATE_TEST_SUITE_P(Versions, MainProgramVersion,
                         ::testing::Values(VersionCase{{4, 3, 0, 7}, false}, VersionCase{{4, 2, 99, 0}, true},
                                           VersionCase{{4, 3, 0, 6}, true}, VersionCase{{10, 0, 0, 0}, false},
                                           VersionCase{{4, 10, 0, 0}, false}, VersionCase{{0, 0, 0, 0}, true}));

TEST_F(ComponentTester, AnExecutableWithoutVersionRecordIsOutdated)
{
    ASSERT_TRUE(QDir().mkpath(inst));
    // An empty file has no record, so it reads as 0.0.0.0.
    ASSERT_TRUE(touchFile(inst + "/kobrinta"));
    setInstDir(inst);
    EXPECT_EQ(tester().f_CheckMainProgram(kMinimum4307),
              "(0.0.0.0) " + inst + " -> PROGRAMM VERALTET!");
}

TEST_F(ComponentTester, FallsBackToTheFolderBesideWhenTheRegistryNamesNone)
{
    installMainProgram(fallback, {4, 3, 0, 7});
    EXPECT_EQ(tester().f_CheckMainProgram(kMinimum4307), "(4.3.0.7) " + fallback);
    // A registered folder that is gone counts as none.
    setInstDir(tmp.filePath("gone"));
    // The registered folder does not exist, so the fallback folder is used again.
    EXPECT_EQ(tester().f_CheckMainProgram(kMinimum4307), "(4.3.0.7) " + fallback);
}

TEST_F(ComponentTester, ReportsWhatIsMissing)
{
    // Neither the registry nor the fallback folder names an existing folder.
    EXPECT_EQ(tester().f_CheckMainProgram(kMinimum4307), "Install-Pfad nicht gefunden!");
    ASSERT_TRUE(QDir().mkpath(inst));
    setInstDir(inst);
    // The folder exists but holds no executable, so the line names the missing file.
    EXPECT_EQ(tester().f_CheckMainProgram(kMinimum4307), inst + "/kobrinta nicht gefunden!");
}

TEST_F(ComponentTester, FindsTheInstallFolderKobrintaRegistered)
{
    // Written through kobrinta's own registry store, read through the tester's reader.
    const QString folder = tmp.filePath(QString::fromUtf8("Programme für Kobrinta"));
    installMainProgram(folder, {4, 3, 1, 0});
    // Written through the main program's own settings store; the tester is then given
    // kobrintaRegistryFile() to read it.
    SaveSetting("Kobrinta4", "settings", "InstDir", folder);
    // An invalid clock and an empty image-list probe, since f_CheckMainProgram uses neither.
    clsComponentTester t(ComponentList{}, loader, [] { return QDateTime(); }, {},
                         {kobrintaRegistryFile(), fallback});
    EXPECT_EQ(t.f_CheckMainProgram(kMinimum4307), "(4.3.1.0) " + folder);
}

} // namespace
