/*
 * Checks how component versions are obtained. The numbers can come from after .so in a library's
 * file name, from a symlink followed to its versioned file, from Qt plugin metadata or from an
 * embedded version record. Each result is four numbers, which versionOf turns into plain text and
 * into zero-padded text for string comparison. A missing file, an empty path or a file without a
 * version yields all zeros, for every source.
 */
#include "komptest/fileversion.h"
#include "komptest/FakeComponentLoader.h"
#include "platform/versionrecord.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QVersionNumber>
#include <gtest/gtest.h>

using namespace komptest;

namespace {

struct NameCase {
    const char* fileName;
    const char* text; // nullptr: no version in the name
};

class LibraryName : public ::testing::TestWithParam<NameCase> {};

TEST_P(LibraryName, GivesTheNumbersAfterSo)
{
    const NameCase c = GetParam();
    const std::optional<VersionNumbers> v = versionFromLibraryName(c.fileName);
    // The streamed message is only built when the expectation fails, that is when v holds a value,
    // so *v is never read while empty.
    if (!c.text)
        EXPECT_FALSE(v.has_value()) << versionOf(*v).text.toStdString();
    else
        EXPECT_EQ(v ? versionOf(*v).text : QString("<none>"), c.text);
}

// Refused: no numbers, five parts, letters, an empty part and a sign. 70000 is refused while 65535
// is accepted in the next test, so each part has an upper bound between the two.
INSTANTIATE_TEST_SUITE_P(Names, LibraryName,
                         ::testing::Values(NameCase{"libQt6Core.so.6.4.2", "6.4.2.0"},
                                           NameCase{"libpugixml.so.1.13", "1.13.0.0"},
                                           NameCase{"libx.so.1.2.3.4", "1.2.3.4"}, NameCase{"libx.so", nullptr},
                                           NameCase{"libx.so.1.2.3.4.5", nullptr}, NameCase{"libx.so.70000", nullptr},
                                           NameCase{"libx.so.1.a", nullptr}, NameCase{"libx.so.1..2", nullptr},
                                           NameCase{"libx.so.-1", nullptr}));

TEST(FileVersion, PaddedTextOrderIsNumericOrder)
{
    EXPECT_EQ(versionOf({4, 3, 0, 7}).padded, "00004.00003.00000.00007");
    EXPECT_EQ(versionOf({65535, 0, 1, 12}).text, "65535.0.1.12");
    EXPECT_LT(versionOf({4, 3, 0, 7}).padded, versionOf({10, 0, 0, 0}).padded);
    EXPECT_LT(versionOf({4, 2, 99, 0}).padded, versionOf({4, 3, 0, 7}).padded);
}

TEST(FileVersion, FollowsTheLibraryLinkToTheVersionedFile)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(touchFile(tmp.filePath("libfoo.so.2.7.1")));
    ASSERT_TRUE(QFile::link(tmp.filePath("libfoo.so.2.7.1"), tmp.filePath("libfoo.so.2")));
    EXPECT_EQ(f_GetFileVersionInfo(tmp.filePath("libfoo.so.2"), VersionSource::LibraryFileName).text, "2.7.1.0");
}

TEST(FileVersion, AMissingFileOrOneWithoutVersionGivesZeros)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(touchFile(tmp.filePath("plain.so")));
    // Each of the three sources is tried on a missing file, a file with no version in its name,
    // and an empty path.
    for (VersionSource how : {VersionSource::LibraryFileName, VersionSource::PluginMetaData, VersionSource::VersionRecord}) {
        for (const QString& path : {tmp.filePath("missing.so.1.2"), tmp.filePath("plain.so"), QString()}) {
            const FileVersion v = f_GetFileVersionInfo(path, how);
            EXPECT_EQ(v.text, "0.0.0.0") << path.toStdString();
            EXPECT_EQ(v.padded, "00000.00000.00000.00000");
        }
    }
}

TEST(FileVersion, ReadsTheRecordKobrintaEmbeds)
{
    // This test program carries kobrinta's own version record: the reader must find the same.
    const VersionNumbers own = embeddedVersion();
    // The reader is pointed at the running test binary, which carries the record, and must give
    // exactly the numbers embedded in it.
    const std::optional<VersionNumbers> read = readVersionRecord(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, own);

    QTemporaryDir tmp;
    // 258 needs more than one byte, so this part checks that a larger number survives the write
    // and the read.
    ASSERT_TRUE(writeExecutableWithRecord(tmp.filePath("kobrinta"), {4, 3, 258, 7}));
    EXPECT_EQ(f_GetFileVersionInfo(tmp.filePath("kobrinta"), VersionSource::VersionRecord).text, "4.3.258.7");
}

TEST(FileVersion, AQtPluginGivesTheQtMinorVersionItWasBuiltFor)
{
    // The JPEG plugin is looked up in Qt's own plugins folder; machines without it skip rather
    // than fail.
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/imageformats/libqjpeg.so";
    if (!QFileInfo::exists(plugin))
        GTEST_SKIP() << "no JPEG plugin at " << plugin.toStdString();
    const QVersionNumber qt = QLibraryInfo::version();
    // Qt records major and minor only: a plugin serves every patch release of its minor version.
    EXPECT_EQ(f_GetFileVersionInfo(plugin, VersionSource::PluginMetaData).text,
              QString("%1.%2.0.0").arg(qt.majorVersion()).arg(qt.minorVersion()));
}

} // namespace
