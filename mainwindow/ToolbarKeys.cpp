/*
 * Filters the key presses of one toolbar's buttons. The arrows, Home and End walk the buttons in
 * toolbar order and pass over hidden or disabled ones. Return, Enter and Down open a button's menu
 * or click the button, and Tab moves along the window's focus chain out of the toolbar. The button
 * list is rebuilt from the toolbar's actions on each use, but only the buttons present at
 * construction get the filter and Tab focus.
 */
#include "mainwindow/ToolbarKeys.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

bool takesFocus(const QWidget* w)
{
    return w && w->isVisible() && w->isEnabled();
}

} // namespace

ToolbarKeys::ToolbarKeys(QToolBar* bar) : QObject(bar), m_bar(bar)
{
    setObjectName(QStringLiteral("toolbarKeys"));
    // A toolbar's buttons take no focus by Qt's default; here Tab reaches them as it reaches
    // every other control.
    for (QToolButton* b : buttons()) {
        b->setFocusPolicy(Qt::TabFocus);
        b->installEventFilter(this);
    }
}

QList<QToolButton*> ToolbarKeys::buttons() const
{
    QList<QToolButton*> list;
    for (QAction* a : m_bar->actions())
        if (auto* b = qobject_cast<QToolButton*>(m_bar->widgetForAction(a)))
            list << b;
    return list;
}

QToolButton* ToolbarKeys::stepFrom(QToolButton* button, int step) const
{
    const QList<QToolButton*> list = buttons();
    const int n = int(list.size());
    int at = int(list.indexOf(button));
    if (n == 0 || at < 0)
        return nullptr;
    for (int i = 0; i < n; ++i) {
        // Adding n before the modulo lets a step of -1 wrap from the first button to the last:
        // with n=4 and at=0, (0-1+4)%4 is 3.
        at = (at + step + n) % n;
        if (takesFocus(list[at]))
            return list[at];
    }
    return nullptr;
}

void ToolbarKeys::leave(bool forward) const
{
    const QList<QToolButton*> list = buttons();
    if (list.isEmpty())
        return;
    const auto inBar = [this](const QWidget* w) { return w == m_bar || m_bar->isAncestorOf(w); };
    // Along the window's focus chain from the toolbar's last (first) button to the first
    // control outside it that Tab stops at.
    QWidget* w = forward ? list.last() : list.first();
    for (QWidget* start = w;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        // The walk stops where the chain ends or comes back round to its start, so in a window
        // with no other Tab stop the focus stays where it is.
        if (!w || w == start)
            return;
        if (!inBar(w) && w->window() == m_bar->window() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
            && takesFocus(w)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

bool ToolbarKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* button = qobject_cast<QToolButton*>(watched);
    if (!button)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const auto moveTo = [](QToolButton* to) {
        if (to)
            to->setFocus(Qt::OtherFocusReason);
        // The key is consumed even when no button can take the focus, so it never reaches the
        // toolbar itself.
        return true;
    };
    switch (key->key()) {
    case Qt::Key_Left:
        return mods == Qt::NoModifier ? moveTo(stepFrom(button, -1)) : false;
    case Qt::Key_Right:
        return mods == Qt::NoModifier ? moveTo(stepFrom(button, 1)) : false;
    case Qt::Key_Home:
        // Home steps forward from the last button and wraps to the first one that takes focus. End
        // does the same backward from the first button.
        return moveTo(stepFrom(buttons().constLast(), 1));
    case Qt::Key_End:
        return moveTo(stepFrom(buttons().constFirst(), -1));
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if ((mods & ~Qt::AltModifier) != Qt::NoModifier)
            return false;
        // A button with a menu opens it: its items are what it is for.
        if (button->menu() || (button->defaultAction() && button->defaultAction()->menu())) {
            button->showMenu();
            return true;
        }
        // A button without a menu is clicked only by a plain Return or Enter; Down and Alt+Return
        // pass on.
        if (key->key() == Qt::Key_Down || mods != Qt::NoModifier)
            return false;
        button->click();
        return true;
    case Qt::Key_Tab:
        if (mods & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        leave(!(mods & Qt::ShiftModifier));
        return true;
    case Qt::Key_Backtab:
        leave(false);
        return true;
    default:
        return false;
    }
}
