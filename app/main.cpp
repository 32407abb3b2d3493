#include "frame/startup.h"
#include "mainwindow/imagelist.h"
#include "mainwindow/mainwindowhooks.h"
#include "platform/accessibility.h"
#include "platform/qttranslations.h"
#include "platform/sessionbus.h"

#include <QApplication>

int main(int argc, char** argv)
{
    s_UseOnlyARunningSessionBus();
    QApplication app(argc, argv);
    installAccessibleWindowRoles();
    QApplication::setApplicationName(QStringLiteral("kobrinta"));
    // Every window of the program shows its icon, from the first on: the second start's box
    // too, which comes before any window of the program's own.
    QApplication::setWindowIcon(programIcon());
    installQtGermanTranslations();
    installMainWindowHooks();
    if (Main(commandLineOf(QApplication::arguments())) != MainStatus::Running)
        return 0;
    return QApplication::exec();
}
