#pragma once
// Which window the desktop gives the keyboard to, as the window system itself knows it.
//
// Qt keeps its own record of the focus (QGuiApplication::focusWindow, applicationState), built
// from the focus events it has handled so far. On a busy machine that record lags behind or is
// left empty while the window manager has long given one of the program's windows the keyboard,
// and it says nothing about other programs' windows. Under X11 the window manager publishes the
// window it made active on the root window (_NET_ACTIVE_WINDOW); that is the desktop's answer,
// read at the moment it is asked.
#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <optional>

// The native id of the window the window manager holds active (_NET_ACTIVE_WINDOW of the
// root window), or the X server's input focus where the window manager keeps no such record;
// 0 when no window has the keyboard. Empty where the program has no X connection (another
// platform, the tests' offscreen platform): the caller then goes by Qt's own record.
std::optional<quintptr> f_DesktopActiveWindow();

// Whether the X server's input focus, where the keys go, lies in the window (on it or on a
// window within it). True where the program has no X connection.
bool f_DesktopKeyboardIn(quintptr window);

// Sends the window the focus event that the X server sent when it got the keyboard, once more
// and only to it and the window manager: Qt routes the keys by the focus events it handled, and
// hands one that comes while a dialog still holds the window on to that dialog; when the dialog
// is gone by then, the keys would go to it, lost. Nothing without an X connection.
void f_DesktopRepeatFocusIn(quintptr window);

// The native id of the window the window manager shows for process pid under role: a window
// of its client list (_NET_CLIENT_LIST) whose _NET_WM_PID is pid and whose WM_WINDOW_ROLE is
// role. 0 when there is none (the window hidden, e.g. in the tray) or no X connection.
quintptr f_DesktopWindowOfProcess(qint64 pid, const QByteArray& role);

// False only when the window is known to be on another virtual desktop than the one the user
// is on (its _NET_WM_DESKTOP neither the current one nor all of them).
bool f_DesktopWindowOnCurrentDesktop(quintptr window);

// Calls call with the native id of each window of the program the window system gives the
// keyboard (an X11 FocusIn), as it comes and before Qt handles it: Qt itself hands the focus
// of a window a modal one blocks on to the modal window, and no window of the program hears of
// it. Nothing without an X connection; an empty call stops it.
void setDesktopFocusWatch(std::function<void(quintptr window)> call);

// True when the window is known to be minimised (its WM_STATE iconic): the user put it away.
bool f_DesktopWindowMinimised(quintptr window);

// Parts window from the window it belongs to (its WM_TRANSIENT_FOR removed) and asks for that
// owner back on the screen (mapping a minimised window restores it): for a minimised box,
// which a window manager minimises together with its owner (openbox minimises the owner with
// its transients). Nothing without an X connection.
void f_DesktopPartFromOwner(quintptr window, quintptr owner);
