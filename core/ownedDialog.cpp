/*
 * Runs the waiting dialogs as top-level windows kept above an owner window, with a polling wait
 * instead of a modal loop. runOwned shows the dialog, disables the owner and spins short event
 * waits until m_result leaves Waiting. The buttons and the close box only set m_result. closeEvent
 * turns the close box into Cancelled and keeps the window, and only unloadForGood lets the close
 * through. s_CancelWaitingDialogs sets waiting dialogs to Cancelled so these loops return, and the
 * help-page hook lives in a function-local static.
 */
#include "core/ownedDialog.h"

#include "common/datetime.h"
#include "common/shell.h"
#include "common/window.h"
#include "core/globals.h"
#include "core/htmlkeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

// Qt::Dialog keeps it a separate top-level window even when given a parent.
OwnedDialog::OwnedDialog(QWidget* parent) : QWidget(parent, Qt::Dialog)
{
}

void OwnedDialog::setOwnerWindow(QWidget* owner)
{
    // window() lets any widget inside the owner window be passed.
    m_owner = owner ? owner->window() : nullptr;
    if (!m_owner)
        return;
    // Both windows need their native handles before the window system can tie them.
    m_owner->winId();
    winId();
    if (windowHandle() && m_owner->windowHandle())
        windowHandle()->setTransientParent(m_owner->windowHandle());
}

void OwnedDialog::setCancelButton(QAbstractButton* button)
{
    m_cancelButton = button;
}

QAbstractButton* OwnedDialog::cancelButton() const
{
    return m_cancelButton;
}

qint16 OwnedDialog::runOwned(QWidget* owner, bool disableOwner, const std::function<bool()>& accept)
{
    m_result = Waiting;
    setOwnerWindow(owner);
    // Guarded copy, so an owner deleted during the wait is not touched afterwards.
    QPointer<QWidget> ownerWin = m_owner;
    show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        raise();
    activateWindow();
    if (ownerWin && disableOwner)
        s_DisableOwner(ownerWin);

    // The dialog may be deleted during s_Wait (unloadForGood calls deleteLater); after that, no
    // member is read and the result is Cancelled.
    QPointer<OwnedDialog> self(this);
    while (self) {
        if (m_result == Waiting) {
            s_Wait(0.01, true);
            continue;
        }
        // A refusing accept puts the result back to Waiting, so the dialog stays open; self is
        // checked again since accept may delete it.
        if (m_result == Accepted && accept && !accept()) {
            if (self)
                m_result = Waiting;
            continue;
        }
        break;
    }
    const qint16 result = self ? m_result : qint16(Cancelled);

    if (ownerWin) {
        s_EnableOwner(ownerWin);
        s_SafeSetFocus(ownerWin);
    }
    if (self)
        hide();
    return result;
}

void OwnedDialog::unloadForGood()
{
    m_unloading = true;
    // A result already set is kept; only an open one becomes Cancelled, so a waiting runOwned
    // returns 2.
    if (m_result == Waiting)
        m_result = Cancelled;
    close();
    deleteLater();
}

void OwnedDialog::closeEvent(QCloseEvent* event)
{
    // The close box is a cancel; the waiting caller takes the dialog down itself.
    if (m_result == Waiting && !m_unloading) {
        m_result = Cancelled;
        // Ignored so the window stays; runOwned hides it after reading the result.
        event->ignore();
        return;
    }
    event->accept();
}

void OwnedDialog::keyPressEvent(QKeyEvent* event)
{
    // Keys the controls leave unhandled reach the dialog, so F1, Enter and Esc work wherever
    // the focus is.
    if (event->key() == Qt::Key_F1) {
        s_RequestHelpPage();
        event->accept();
        return;
    }
    if (f_HandleDialogKey(this, event, m_cancelButton)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void s_WaitForOwnedDialog(const QPointer<OwnedDialog>& dialog, bool stopOnClosing)
{
    while (dialog && dialog->result() == OwnedDialog::Waiting) {
        if (stopOnClosing && g_Closing)
            break;
        s_Wait(0.01, true);
    }
}

void s_CancelWaitingDialogs()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<OwnedDialog*>(w); dialog && dialog->result() == OwnedDialog::Waiting)
            dialog->setResult(OwnedDialog::Cancelled);
    // A box or menu that runs its own loop answers as its Escape key would; each one closed
    // uncovers the one below it.
    for (int guard = 0; guard < 100; ++guard) {
        QWidget* top = QApplication::activePopupWidget();
        if (!top)
            top = QApplication::activeModalWidget();
        if (!top)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(top))
            dialog->reject();
        else
            top->close();
        // Hiding a widget whose close was refused lets the next round find the one below.
        if (top->isVisible())
            top->hide();
    }
}

namespace {
std::function<void()>& helpPageHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void setHelpPageHook(std::function<void()> hook)
{
    helpPageHook() = std::move(hook);
}

void s_RequestHelpPage()
{
    if (const auto& hook = helpPageHook()) {
        hook();
        return;
    }
    // Without a hook, HTML key 5's result goes to s_RequestBrowser.
    s_RequestBrowser(f_GetHTMLkeyResult(5, QString()));
}
