#pragma once
// The due reminders in one window, one below the other, where the window system places every
// window itself and cannot be told where (Wayland): a desktop that opens each window at one
// spot would hide all reminders but the newest, and a tiling desktop would make each a tile
// that squeezes the main window. Each reminder keeps its texts and its two buttons, so every
// one can be seen and closed without moving another. The window's size is fixed (a tiling
// desktop floats such a window); a list taller than the screen's free area scrolls. It closes
// with its last reminder.
#include <QWidget>

class QScrollArea;
class QVBoxLayout;
class frmReminder;

class frmReminderList : public QWidget {
    Q_OBJECT
public:
    // The open list, or nullptr.
    static frmReminderList* open();
    // The open list, made (hidden) when there is none.
    static frmReminderList* openOrMake();

    // Takes reminder (made without a parent) as the list's last row.
    void add(frmReminder* reminder);
    // The reminders the list shows.
    QList<frmReminder*> reminders() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmReminderList();
    // Fixed to what the rows need, within the screen's free area; closes once no row is left.
    void fit();

    QScrollArea* m_scroll = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_layout = nullptr;
};
