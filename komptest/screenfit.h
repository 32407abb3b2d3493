#pragma once
// The tester's window on a small screen or at a large scale factor: it keeps its size where
// the screen's free area holds it, and otherwise takes the free area; where even its least
// size is larger, what lies above its button row scrolls, so the buttons stay in view.
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace komptest {

// The object name of the scroll area the content moves into.
inline constexpr char kScrollAreaName[] = "scrollFit";

// The frame the desktop puts around the window: its own once shown with one, else a title
// bar as the style draws one and thin borders.
QMargins windowFrameMargins(const QWidget* window);
// The window's rectangle (without frame) for its wanted size in the free area: as large as
// wanted where that fits, else as large as the area allows but never below least; centred,
// with the frame inside the area.
QRect fittedPlace(const QSize& wanted, const QSize& least, const QRect& area, const QMargins& frame);
// Fits a window built as a top-to-bottom column whose last item is its button row: moves the
// items above the buttons into a scroll area where needed, then sizes (a fixed size stays
// fixed) and places the window inside the free area of its screen.
void fitToFreeArea(QWidget* window);

} // namespace komptest
