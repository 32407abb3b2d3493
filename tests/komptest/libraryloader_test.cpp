/*
 * Runs the real clsLibraryLoader against the libraries of the build machine. Qt's core library
 * loads, and its file name gives the running Qt version. Missing components fail with the loader's
 * error number and their name in the description. Every component on the list passes when
 * clsComponentTester tests it.
 */
#include "komptest/clsLibraryLoader.h"
#include "komptest/clsComponentTester.h"
#include "komptest/fileversion.h"

#include <QLibraryInfo>
#include <QVersionNumber>
#include <gtest/gtest.h>

using namespace komptest;

namespace {

QString qtVersionText()
{
    const QVersionNumber qt = QLibraryInfo::version();
    // The Qt version with a zero fourth part, the form the library file name gives: 6.4.2 becomes
    // 6.4.2.0.
    return QString("%1.%2.%3.0").arg(qt.majorVersion()).arg(qt.minorVersion()).arg(qt.microVersion());
}

TEST(LibraryLoader, LoadsALibraryAndNamesItsFile)
{
    clsLibraryLoader loader;
    // The streamed message is only evaluated when the assertion fails, that is when error holds a
    // value.
    const LoadResult r = loader.load({"libQt6Core.so.6", ComponentKind::SharedLibrary, VersionSource::LibraryFileName, "", false});
    ASSERT_FALSE(r.error.has_value()) << r.error->description.toStdString();
    // filePath names the loaded file, and its versioned name must give the running Qt version.
    EXPECT_EQ(f_GetFileVersionInfo(r.filePath, VersionSource::LibraryFileName).text, qtVersionText());
}

TEST(LibraryLoader, AMissingComponentGivesTheLoadError)
{
    clsLibraryLoader loader;
    for (const ComponentEntry& c :
         {ComponentEntry{"libkobkeine.so.9", ComponentKind::SharedLibrary, VersionSource::LibraryFileName, "", false},
          ComponentEntry{"imageformats/libkobkeine.so", ComponentKind::QtPlugin, VersionSource::PluginMetaData, "", false}}) {
        const LoadResult r = loader.load(c);
        ASSERT_TRUE(r.error.has_value()) << c.name.toStdString();
        EXPECT_EQ(r.error->number, clsLibraryLoader::kLoadErrorNumber);
        // The description names the missing file, both for a shared library and for a plugin path.
        EXPECT_TRUE(r.error->description.contains("libkobkeine.so")) << r.error->description.toStdString();
    }
}

TEST(LibraryLoader, EverythingKobrintaNeedsIsHereInTime)
{
    // The build machine has what kobrinta needs: no component line may fail.
    clsLibraryLoader loader;
    // The clock, image-list test and paths are left empty, since only testComponent is called.
    clsComponentTester tester(kobrintaComponents(), loader, [] { return QDateTime(); }, {}, {});
    const ComponentList list = kobrintaComponents();
    for (const QList<ComponentEntry>* part : {&list.before, &list.after}) {
        for (const ComponentEntry& c : *part) {
            const QString line = tester.testComponent(c);
            // A passing line ends in ") OK", and a zero version would mean none was read.
            EXPECT_TRUE(line.endsWith(") OK")) << line.toStdString();
            EXPECT_FALSE(line.contains("(0.0.0.0)")) << line.toStdString();
        }
    }
    // The first entry's line carries the XML check's text inside the parentheses, before the first
    // " / ".
    EXPECT_EQ(tester.testComponent(list.before.front()).section(" / ", 0, 0), "libpugixml.so.1: (XML-CHECK PASSED");
}

} // namespace
