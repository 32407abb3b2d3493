#include "frame/ownedDialog.h"

#include "common/datetime.h"
#include "common/shell.h"
#include "common/window.h"
#include "frame/htmlkeys.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

OwnedDialog::OwnedDialog(QWidget* parent)
    : QWidget(parent, Qt::Dialog)
{
}

qint16 OwnedDialog::runOwned(QWidget* owner, bool disableOwner, const std::function<bool()>& accept)
{
    m_result = Waiting;
    QPointer<QWidget> ownerWindow = owner ? owner->window() : nullptr;
    // The dialog is no child of its owner: disabling a parent disables its child windows too,
    // and the owner must be disabled while the dialog is not. The transient parent keeps it
    // above the owner and centred over it by the window manager.
    if (ownerWindow) {
        winId();
        ownerWindow->winId();
        if (windowHandle() && ownerWindow->windowHandle())
            windowHandle()->setTransientParent(ownerWindow->windowHandle());
    }
    show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        raise();
    activateWindow();
    if (ownerWindow && disableOwner)
        ownerWindow->setEnabled(false);

    QPointer<OwnedDialog> self(this);
    while (self) {
        if (m_result == Waiting) {
            s_Wait(0.01, true);
            continue;
        }
        if (m_result == Accepted && accept && !accept()) {
            if (self)
                m_result = Waiting;
            continue;
        }
        break;
    }
    const qint16 result = self ? m_result : qint16(Cancelled);

    if (ownerWindow) {
        ownerWindow->setEnabled(true);
        s_SafeSetFocus(ownerWindow);
    }
    if (self)
        hide();
    return result;
}

void OwnedDialog::closeEvent(QCloseEvent* event)
{
    // The close box is a cancel; the waiting caller takes the dialog down itself.
    if (m_result == Waiting) {
        m_result = Cancelled;
        event->ignore();
        return;
    }
    event->accept();
}

void OwnedDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        s_OpenHelpPage();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void s_OpenHelpPage()
{
    s_StartBrowser(f_GetHTMLkeyResult(5, QString()));
}
