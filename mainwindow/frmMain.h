#pragma once
// The main window. Other windows are placed relative to it and other subsystems reach its
// controls through it. For now it holds what start-up and shut-down need: the status bar,
// the main toolbar with its stop button, the timers, the sponsor banner, the close handler,
// and the transfer engine with its HTTP channels, whose status texts and stop button it shows.
#include "transfer/TransferUi.h"

#include <QMainWindow>

class QAction;
class QCloseEvent;
class QLabel;
class QTimer;
class QToolBar;
class HTTPChannelPool;
class TransferEngine;

class frmMain : public QMainWindow, public TransferUi {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The status bar's panel keyed "status".
    QLabel* statusPanel() const { return m_status; }
    // The main toolbar and its button keyed "stop".
    QToolBar* mainToolbar() const { return m_toolbar; }
    QAction* stopButton() const { return m_stop; }

    QTimer* Timer_Countdown = nullptr;
    QTimer* Timer_Reminder = nullptr;
    QTimer* Timer_ThumbLoadScrollDelay = nullptr;
    // The once-a-second check for transfers without a sign of life; off until a transfer
    // starts, off again when all transfers stop.
    QTimer* Timer_Timeoutcheck = nullptr;

    // The window's transfer engine and its channel table.
    TransferEngine* engine() const { return m_engine; }
    HTTPChannelPool* HTTPChannel() const;
    // The stop button and Esc.
    void STOPclick();
    // Refreshes the transfer monitor; nothing happens while it is not open.
    void s_ShowState();

    // TransferUi
    void s_ShowStatusText(const QString& text) override;
    void s_SetStopButton(bool enabled) override;

    // The visible banner, the three hidden banner pictures, and the label over the banner
    // whose "Tag" property holds the address a click opens.
    QLabel* imgSponsor = nullptr;
    QLabel* imgMoltaro = nullptr;
    QLabel* imgFennrik = nullptr;
    QLabel* imgLumarek = nullptr;
    QLabel* lblSponsorFrame = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_QueryUnload();

    QLabel* m_status = nullptr;
    QToolBar* m_toolbar = nullptr;
    QAction* m_stop = nullptr;
    TransferEngine* m_engine = nullptr;
    bool m_unloaded = false;
};

// The loaded main window, or nullptr before it is loaded and after it is gone.
frmMain* mainWindow();

// Puts the text into the status panel of the main window.
void s_ShowStatusText(const QString& text);
// Enables or disables the stop button and repaints; disabling also clears g_UserCancel.
void s_SetStopButton(bool enable);
