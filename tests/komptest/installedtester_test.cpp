// The installed tester, wired as its main() wires it, checks the installed kobrinta: run from the
// installation's bin/ with no registry entry, it finds the program beside itself, finds it not
// outdated, and saves its log into the user's data folder, which it names.
#include "komptest/clsComponentTester.h"
#include "komptest/clsLibraryLoader.h"
#include "komptest/files.h"
#include "komptest/frmMain.h"
#include "komptest/registry.h"
#include "support/FileBytes.h"
#include "buildinfo.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace komptest;

namespace {

TEST(InstalledTester, ChecksTheInstalledProgramAndSavesItsLogWhereTheUserCanWrite)
{
    const QByteArray prefix = qgetenv("KOB_INSTALLED_PREFIX");
    if (prefix.isEmpty())
        GTEST_SKIP() << "runs after the installation test, which names the prefix";
    const QString bin = QDir::cleanPath(QString::fromLocal8Bit(prefix) + "/bin");
    ASSERT_TRUE(QFileInfo::exists(bin + "/kob4komptest"));

    clsLibraryLoader loader;
    clsComponentTester tester(kobrintaComponents(), loader, [] { return QDateTime::currentDateTime(); },
                              &frmMain::imageListTest, {kobrintaRegistryFile(), bin});
    frmMain window(tester, f_LogFilePath());
    window.show();
    QTest::mouseClick(window.findChild<QPushButton*>("cmdTest"), Qt::LeftButton);

    const QString log = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                        + "/kobrinta4/komptest.log";
    const QStringList lines = window.findChild<QPlainTextEdit*>("Text1")->toPlainText().split('\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[4], "kobrinta: (" KOB_VERSION_TEXT ".0) " + bin);
    EXPECT_EQ(lines.last(), QString());
    EXPECT_EQ(lines[lines.size() - 2], "Dieses Protokoll wurde in Datei '" + log + "' gespeichert.");
    EXPECT_TRUE(readBytes(log).contains("kobrinta: (" KOB_VERSION_TEXT ".0) " + QFile::encodeName(bin) + "\r\n"));
}

} // namespace
