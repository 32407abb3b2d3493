#pragma once
// Placing a top-level window within the screen's free area.
#include <QMargins>
#include <QRect>

class QWidget;

// The rectangle a window of the given size gets when pushed inside area: moved, never
// resized; a window larger than the area keeps its top-left corner at the area's.
QRect f_KeepInside(const QRect& window, const QRect& area);

// The frame the window manager has drawn around w, as far as Qt knows it: false while w is no
// created window, is maximised or full screen (such a window may be drawn without its
// borders), or has no frame yet.
bool f_DrawnFrameMargins(const QWidget* w, QMargins& margins);
