#pragma once
// The sign a window gives when it opens on its own (a reminder): the system beep where the
// window system has one; where it has none (Wayland has no bell), the window asks the desktop
// for the keyboard, which the desktop grants or turns into a sign of its own (a marked entry,
// a "ready" notice), so the window reaches the user even while another program is in front.
class QWidget;

// True where QApplication::beep() sounds: the window system has a bell (X11).
bool f_WindowSystemHasBeep();
// Beeps, or where there is no beep asks the desktop to activate window (shown already).
void s_SignalWindowOpened(QWidget* window);
