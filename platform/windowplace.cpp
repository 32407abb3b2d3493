/*
 * Works out rectangles for placing top-level windows: it pushes a window's rectangle inside an
 * area and reads the frame margins the window manager added around a window.
 */
#include "platform/windowplace.h"

#include <QWidget>

QRect f_KeepInside(const QRect& window, const QRect& area)
{
    if (!area.isValid())
        return window;
    // Right and bottom are fixed first and left and top last. A 500-wide window at x 100 in an
    // area from 0 to 299 first moves to x −200, then back to 0.
    QRect r = window;
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}

bool f_DrawnFrameMargins(const QWidget* w, QMargins& margins)
{
    if (!w || !w->isWindow() || !w->testAttribute(Qt::WA_WState_Created)
        || (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return false;
    const QRect f = w->frameGeometry();
    const QRect g = w->geometry();
    // Equal rectangles mean Qt knows of no frame yet.
    if (f == g)
        return false;
    margins = QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    return true;
}
