#include "mainwindow/frmMain.h"

#include <QPointer>

namespace {
QPointer<frmMain> g_main;
}

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    g_main = this;
}

frmMain::~frmMain() = default;

frmMain* mainWindow()
{
    return g_main.data();
}
