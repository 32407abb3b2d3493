/*
 * Builds the tester and shows its window. The component list, the dynamic-linker loader, a clock,
 * the window's image list test, and the registry file with the program's own folder all go into
 * the tester, which the window then runs.
 */
#include "komptest/clsComponentTester.h"
#include "komptest/clsLibraryLoader.h"
#include "komptest/files.h"
#include "komptest/frmMain.h"
#include "komptest/qttranslations.h"
#include "komptest/registry.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kob4komptest"));
    // Installed before the window is built; without the catalogue the tester runs on with Qt's
    // English texts.
    komptest::installQtGermanTranslations();
    const QString ownFolder = QApplication::applicationDirPath();

    komptest::clsLibraryLoader loader;
    komptest::clsComponentTester tester(
        komptest::kobrintaComponents(), loader, [] { return QDateTime::currentDateTime(); },
        &komptest::frmMain::imageListTest, {komptest::kobrintaRegistryFile(), ownFolder});
    komptest::frmMain window(tester, komptest::f_LogFilePath());
    window.show();
    return QApplication::exec();
}
