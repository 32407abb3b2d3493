#pragma once
// The category update window. The picker opens it over itself; 10 ms after it has loaded it
// runs the update once (model/categoryupdate.h), showing its progress, and then offers only
// "OK". While the update runs, Cancel and the close box ask it to stop (g_UserCancel) and the
// window stays open.
#include <QPointer>
#include <QString>
#include <QWidget>

class QCloseEvent;
class QLabel;
class QPushButton;
class QTimer;
class frmCategory;

class frmCatUpdate : public QWidget {
    Q_OBJECT
public:
    explicit frmCatUpdate(frmCategory* picker);
    ~frmCatUpdate() override;

    // Shows a new update window over the picker (which takes no input until it has closed);
    // the update starts by itself. Returns at once.
    static frmCatUpdate* s_OpenCatUpdate(frmCategory* picker);

    QLabel* lblLastUpdate = nullptr;
    QLabel* lblState = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdClose = nullptr;
    QTimer* Timer1 = nullptr;
    // "run" while the update runs, else "".
    QString cancelTag;

    // The progress text, painted at once.
    void s_ShowCatUpdateState(const QString& text);
    // Whether the update has run and what it answered.
    bool finished() const { return m_finished; }
    bool succeeded() const { return m_succeeded; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Timer1_Timer();
    void showLastUpdate();

    QPointer<frmCategory> m_picker;
    bool m_finished = false;
    bool m_succeeded = false;
};
