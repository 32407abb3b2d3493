#pragma once
// The main window. Other windows are placed relative to it and other subsystems reach its
// controls through it.
#include <QMainWindow>

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;
};

// The loaded main window, or nullptr before it is loaded and after it is gone.
frmMain* mainWindow();
