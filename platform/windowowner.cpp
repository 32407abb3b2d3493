#include "platform/windowowner.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace {
constexpr char kFocusWhileDisabledProperty[] = "kobFocusWhileDisabled";
} // namespace

void s_DisableOwner(QWidget* owner)
{
    QWidget* window = owner ? owner->window() : nullptr;
    if (!window)
        return;
    // Disabled already (a window it owns is open): the control is remembered from then.
    if (window->isEnabled()) {
        QWidget* control = window->focusWidget();
        window->setProperty(kFocusWhileDisabledProperty,
                            control && control != window ? QVariant::fromValue(QPointer<QWidget>(control)) : QVariant());
    }
    window->setEnabled(false);
}

void s_EnableOwner(QWidget* owner)
{
    QWidget* window = owner ? owner->window() : nullptr;
    if (!window)
        return;
    window->setEnabled(true);
    const QPointer<QWidget> control = window->property(kFocusWhileDisabledProperty).value<QPointer<QWidget>>();
    window->setProperty(kFocusWhileDisabledProperty, QVariant());
    const QWidget* now = window->focusWidget();
    // Unless the user's window gave the focus to another control meanwhile.
    if (control && control->window() == window && control->isEnabled() && control->isVisible() && (!now || now == window))
        control->setFocus(Qt::OtherFocusReason);
}
