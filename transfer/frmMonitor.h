#pragma once
// The transfer monitor "Onlinemonitor": a tool window that shows live what every HTTP
// channel does and how full the transfer queue is. It only reads.
#include <QString>
#include <QWidget>
#include <QtGlobal>

class GridTable;
class QLabel;
class QStatusBar;
class QTimer;

class frmMonitor : public QWidget {
    Q_OBJECT
public:
    // Opens the monitor, or brings the open one to the front.
    static frmMonitor* s_ShowMonitor();
    // The loaded monitor, or nullptr.
    static frmMonitor* instance();

    GridTable* GridMonitor = nullptr;
    QStatusBar* StatusBar = nullptr;
    QTimer* TimerMonitorUpdate = nullptr;

    // The status panel under its key ("channels", "buffer", "parse", "error", "time").
    QLabel* panel(const QString& key) const;

    // The size the window opens with when nothing is saved: the design size, widened so that
    // the columns show whole in our font.
    QSize designSize() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit frmMonitor(QWidget* parent = nullptr);
    void Form_Load();
    void Form_Unload();
    // The keys the window keeps of its place, as it stands now.
    QList<std::pair<QString, QString>> placeValues() const;
    void placeControls();

    QList<QLabel*> m_panels;
    int m_savedState = 0;
    QSize m_designSize;
    int m_urlWidth = 0;  // the address column's own width; wider windows widen it
};

// The refresh of the monitor (the main window's s_ShowState): rebuilds the rows from the
// channel table and the five panel texts. Does nothing while the monitor is not loaded.
void s_ShowState();

// The label of a transfer kind ("HTML", "Bild", ... "F-API"); "" for an unknown kind.
QString f_TransferModeLabel(qint32 transferMode);
// Whole percent of received in total, cut, followed by " %"; "" when total is 0 or less.
QString f_ProgressText(qint64 received, qint64 total);
