#pragma once
// The due reminders in one window, one below the other, where the window system places every
// window itself and cannot be told where (Wayland): a desktop that opens each window at one
// spot would hide all reminders but the newest, and a tiling desktop would make each a tile
// that squeezes the main window. Each reminder keeps its texts and its two buttons, so every
// one can be seen and closed without moving another. The window's size is fixed (a tiling
// desktop floats such a window); a list taller than the screen's free area scrolls, and it
// fits itself again when its screen or the screen's scale changes. It closes with its last
// reminder; the window's own close takes the reminders only when the user says so.
#include <QPointer>
#include <QWidget>

class QScreen;
class QScrollArea;
class QVBoxLayout;
class frmReminder;

class frmReminderList : public QWidget {
    Q_OBJECT
public:
    // The open list, or nullptr; a list that has closed is none, though not yet deleted.
    static frmReminderList* open();
    // The open list, made (hidden) when there is none.
    static frmReminderList* openOrMake();
    ~frmReminderList() override;

    // Takes reminder (made without a parent) as the list's last row.
    void add(frmReminder* reminder);
    // The reminders the list shows.
    QList<frmReminder*> reminders() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    frmReminderList();
    // Fixed to what the rows need, within the screen's free area; closes once no row is left.
    void fit();
    // Fits the list to screen, and again whenever that screen's size or scale changes.
    void followScreen(QScreen* screen);
    // The list's screen, or its size or scale, changed: fitted and placed anew.
    void screenChanged(QScreen* screen);
    // The newest row, or nullptr.
    frmReminder* newest() const;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QScreen> m_screen;
    bool m_placePending = false;
};
