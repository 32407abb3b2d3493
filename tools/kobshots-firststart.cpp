// Starts the program as a new user does, on empty data and settings folders, and saves a
// picture of the main window at the size the first start gives it and one at the smallest
// size the window allows, into the folder given as the first argument. Run it under an X
// server (tools/screenshots.sh uses Xvfb).
#include "shotsupport.h"
#include "frame/startup.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/mainwindowhooks.h"
#include "platform/instancelock.h"
#include "platform/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    // A home of its own: nothing of the user's settings, data or registry is read or written.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kobrinta"));
    shots::outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(shots::outDir);
    shots::AnswerOK boxes;
    setMessageService(&boxes);

    // The module the program ships beside itself, where a first start looks for it.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/kobrinta4/");
    QDir().mkpath(data);
    QFile::copy(QStringLiteral(KOB_SM_FILE), data + QStringLiteral("kobsm4.lng"));

    installMainWindowHooks();
    if (Main(QString()) != MainStatus::Running || !mainWindow()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    frmMain* main = mainWindow();
    shots::settle(500);
    std::printf("first start: %dx%d\n", main->width(), main->height());
    shots::save(main->frameGeometry(), QStringLiteral("frmMain-firststart.png"));

    main->resize(1, 1);
    shots::settle(300);
    std::printf("smallest: %dx%d\n", main->width(), main->height());
    shots::save(main->frameGeometry(), QStringLiteral("frmMain-smallest.png"));

    main->close();
    shots::settle(200);
    // Before the temporary home goes.
    programInstanceLock().release();
    return 0;
}
