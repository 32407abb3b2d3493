/*
 * A top-level dialog widget whose result field governs its lifetime. While the result is
 * kDialogOpen, a close request only sets kDialogCancelled and keeps the window.
 * s_WaitForOwnedDialog polls that field until it changes. The caller then ends the window with
 * unloadForGood, whose flag lets the close through.
 */
#include "frame/ownedDialog.h"

#include "common/datetime.h"
#include "common/shell.h"
#include "frame/globals.h"
#include "frame/htmlkeys.h"

#include <QCloseEvent>
#include <QShortcut>
#include <QWindow>

OwnedDialog::OwnedDialog(QWidget* parent) : QWidget(parent, Qt::Dialog)
{
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [] { s_OpenHelpPage(); });
}

void OwnedDialog::setOwnerWindow(QWidget* owner)
{
    // window() takes the owner's top-level window, so any widget inside it may be passed.
    m_owner = owner ? owner->window() : nullptr;
    if (!m_owner)
        return;
    // Both windows need their native handles before the window system can tie them.
    if (!m_owner->windowHandle() && !m_owner->isVisible())
        return;
    winId();
    if (QWindow* mine = windowHandle())
        mine->setTransientParent(m_owner->windowHandle());
}

void OwnedDialog::unloadForGood()
{
    m_unloading = true;
    if (m_result == kDialogOpen)
        m_result = kDialogCancelled;
    close();
    deleteLater();
}

void OwnedDialog::closeEvent(QCloseEvent* event)
{
    if (m_result == kDialogOpen && !m_unloading) {
        // The close box cancels; the waiting caller unloads the window afterwards.
        m_result = kDialogCancelled;
        // Ignoring the event keeps the window on screen until the caller unloads it.
        event->ignore();
        return;
    }
    event->accept();
}

void s_WaitForOwnedDialog(const QPointer<OwnedDialog>& dialog, bool stopOnClosing)
{
    while (dialog && dialog->windowResult() == kDialogOpen) {
        if (stopOnClosing && g_Closing)
            break;
        s_Wait(0.01, true);
    }
}

void s_OpenHelpPage()
{
    s_StartBrowser(f_GetHTMLkeyResult(5, QString()));
}
