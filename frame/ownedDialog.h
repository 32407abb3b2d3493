#pragma once
// The dialogs that a caller waits for (event log window, debug report, options, column
// chooser): shown without modal state as an owned window of the caller's window, the caller
// waiting in short steps that keep the events running until the dialog's result is set.
// The close box counts as cancel and F1 opens the help page.
#include <QPointer>
#include <QWidget>
#include <QtGlobal>

class QCloseEvent;

// The dialog's result while it waits.
inline constexpr qint16 kDialogOpen = 0;
inline constexpr qint16 kDialogOK = 1;
inline constexpr qint16 kDialogCancelled = 2;

class OwnedDialog : public QWidget {
    Q_OBJECT
public:
    explicit OwnedDialog(QWidget* parent = nullptr);

    qint16 windowResult() const { return m_result; }
    void setWindowResult(qint16 result) { m_result = result; }

    // Keeps the window in front of owner (its owned window) without making it a child, so
    // that disabling the owner leaves the dialog usable.
    void setOwnerWindow(QWidget* owner);
    QWidget* ownerWindow() const { return m_owner; }

    // Closes the window for good and deletes it later; the close box and the buttons only
    // set the result (the first unload while the result is open is refused).
    void unloadForGood();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    qint16 m_result = kDialogOpen;
    QPointer<QWidget> m_owner;
    bool m_unloading = false;
};

// Runs the events in 0.01-second steps until the dialog's result is no longer open, the
// dialog has gone, or (with stopOnClosing) the program is ending.
void s_WaitForOwnedDialog(const QPointer<OwnedDialog>& dialog, bool stopOnClosing);

// Opens the help page (HTML key 5) in the browser; an empty address is passed on unchanged.
void s_OpenHelpPage();
