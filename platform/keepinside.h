#pragma once
#include <QRect>

// The rectangle a window of the given size gets when pushed inside area: moved, never
// resized; a window larger than the area keeps its top-left corner at the area's.
QRect f_KeepInside(const QRect& window, const QRect& area);
