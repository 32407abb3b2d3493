#include "frame/startup.h"
#include "mainwindow/mainwindowhooks.h"
#include "platform/qttranslations.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kobrinta"));
    installQtGermanTranslations();
    installMainWindowHooks();
    if (Main(commandLineOf(QApplication::arguments())) != MainStatus::Running)
        return 0;
    return QApplication::exec();
}
