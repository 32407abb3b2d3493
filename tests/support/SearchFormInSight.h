#pragma once
// Whether a control of the main window's search form is in the user's sight: for the tests
// that walk the form by Tab on screens narrower or lower than the form.
#include "mainwindow/frmMain.h"
#include "search/SearchPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QSet>

#include <string>

// The form's controls the keyboard reaches: shown, enabled and taking Tab.
inline QSet<QWidget*> searchFormTabStops(frmMain& main)
{
    QSet<QWidget*> stops;
    for (QWidget* w : main.searchPanel->findChildren<QWidget*>())
        if (w->isVisibleTo(&main) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            stops << w;
    return stops;
}

// The control of the form that has the focus (an editable combo's lies in its line edit), or
// nullptr where the focus is outside the form.
inline QWidget* searchFormFocus(frmMain& main, const QSet<QWidget*>& stops)
{
    QWidget* focus = QApplication::focusWidget();
    while (focus && !stops.contains(focus) && focus->parentWidget() && focus->parentWidget() != main.searchPanel)
        focus = focus->parentWidget();
    return focus && main.searchPanel->isAncestorOf(focus) ? focus : nullptr;
}

// Empty where the control lies in sight with its caption: inside the window and the screen's
// free area, and inside the view of the area the form scrolls in where it has one (one wider
// or taller than that view from its left or top edge on, across the view); else what is wrong.
inline std::string searchFormControlOutOfSight(frmMain& main, QWidget* control)
{
    QRect r(control->mapTo(&main, QPoint(0, 0)), control->size());
    for (QLabel* caption : main.searchPanel->findChildren<QLabel*>())
        if (caption->buddy() == control && caption->isVisibleTo(&main))
            r |= QRect(caption->mapTo(&main, QPoint(0, 0)), caption->size());
    QRect view = main.rect();
    if (auto* scroll = main.findChild<QScrollArea*>(); scroll && scroll->widget() && scroll->widget()->isAncestorOf(control))
        view &= QRect(scroll->viewport()->mapTo(&main, QPoint(0, 0)), scroll->viewport()->size());
    const auto text = [](const QRect& q) {
        return std::to_string(q.x()) + "," + std::to_string(q.y()) + " " + std::to_string(q.width()) + "x"
               + std::to_string(q.height());
    };
    const std::string where = control->objectName().toStdString() + " at " + text(r) + ", in sight " + text(view);
    const auto shown = [](int start, int length, int viewStart, int viewLength) {
        if (length <= viewLength)
            return start >= viewStart && start + length <= viewStart + viewLength;
        return start >= viewStart && start < viewStart + viewLength && start + length >= viewStart + viewLength;
    };
    if (!shown(r.x(), r.width(), view.x(), view.width()) || !shown(r.y(), r.height(), view.y(), view.height()))
        return where;
    const QRect seen = r & view;
    const QRect onScreen(main.mapToGlobal(seen.topLeft()), seen.size());
    if (!main.screen()->availableGeometry().contains(onScreen))
        return where + ", off the screen";
    return {};
}
