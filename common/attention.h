#pragma once
// The sign a window gives when it opens on its own (a reminder): the system beep where the
// window system has one. Where it has none (Wayland has no bell, nor has XWayland), the window
// asks a Wayland desktop for the keyboard, which the desktop grants or marks, and a desktop
// notification (org.freedesktop.Notifications on the session bus) tells the same beside the
// window: the program may ask for the keyboard only while it has it, and a desktop may keep
// the new window behind the program in front.
#include <QString>

class QWidget;

// True where QApplication::beep() sounds: the window system has a bell (X11, not XWayland).
bool f_WindowSystemHasBeep();
// The same for Qt's platform name and the Wayland display the program was started with.
bool f_WindowSystemHasBeep(const QString& platformName, const QString& waylandDisplay);
// Beeps, or where there is no beep asks the desktop to activate window (shown already) and
// shows summary and body as a desktop notification. Without a notification service nothing
// more happens.
void s_SignalWindowOpened(QWidget* window, const QString& summary, const QString& body);
