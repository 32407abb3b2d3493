#pragma once
// The way the program's waiting dialogs run (options, column chooser, event log window, debug
// report): the dialog is an ordinary window that stays above its owner (not application-modal,
// so the event log window and timers keep working), the owner is disabled while it is open
// (not so for the event log window), and the caller waits in short event-handling waits until
// the dialog's result leaves 0. The close box counts as cancel and F1 opens the help page;
// Enter presses the focused or the default button and Esc the cancel button.
#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QCloseEvent;
class QKeyEvent;

class OwnedDialog : public QWidget {
    Q_OBJECT
public:
    // 0 while open, 1 after OK, 2 after cancel or the close box.
    enum Result : qint16 { Waiting = 0, Accepted = 1, Cancelled = 2 };

    explicit OwnedDialog(QWidget* parent = nullptr);

    qint16 result() const { return m_result; }
    void setResult(qint16 result) { m_result = result; }

    // Keeps the window in front of owner (its owned window) without making it a child:
    // disabling a parent disables its child windows too, and the owner must be disabled
    // while the dialog is not.
    void setOwnerWindow(QWidget* owner);
    QWidget* ownerWindow() const { return m_owner; }

    // The button Esc presses; without one Esc acts as the close box.
    void setCancelButton(QAbstractButton* button);
    QAbstractButton* cancelButton() const;

    // Shows the dialog above owner (nullptr: no owner), disables the owner unless
    // disableOwner is false, and waits until the result is not 0. On 1, accept is asked
    // (nullptr: always agreed); when it refuses, the result goes back to 0 and the dialog
    // stays open. Then the owner is enabled and focused again and the dialog hidden.
    // Returns the final result (1 or 2).
    qint16 runOwned(QWidget* owner, bool disableOwner, const std::function<bool()>& accept);

    // Closes the window for good and deletes it later; the close box and the buttons only
    // set the result (the first unload while the result is open is refused).
    void unloadForGood();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    qint16 m_result = Waiting;
    QPointer<QWidget> m_owner;
    QPointer<QAbstractButton> m_cancelButton;
    bool m_unloading = false;
};

// Runs the events in 0.01-second steps until the dialog's result is no longer open, the
// dialog has gone, or (with stopOnClosing) the program is ending.
void s_WaitForOwnedDialog(const QPointer<OwnedDialog>& dialog, bool stopOnClosing);

// The program is closing: every waiting dialog still open ends as if cancelled, and every
// modal box and pop-up menu is closed, so that the loops that wait for them return and the
// closing can end the program.
void s_CancelWaitingDialogs();

// The help page is the main window's s_OpenHelpPage; the dialogs below it ask for it here
// (F1). The main window installs its procedure at start-up (nullptr takes it away); before
// that, HTML key 5 goes to s_RequestBrowser.
void setHelpPageHook(std::function<void()> hook);
void s_RequestHelpPage();
