/*
 * Moves a window rectangle inside an area without resizing it.
 */
#include "platform/keepinside.h"

QRect f_KeepInside(const QRect& window, const QRect& area)
{
    if (!area.isValid())
        return window;
    QRect r = window;
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    // Checked after right and bottom, so a window wider than the area ends flush with the area's
    // left edge.
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}
