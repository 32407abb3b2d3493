#include "common/attention.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

bool f_WindowSystemHasBeep()
{
    // Qt's Wayland plugin has no beep (the protocol has no bell); on X11 the server rings it.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void s_SignalWindowOpened(QWidget* window)
{
    QApplication::beep();
    if (f_WindowSystemHasBeep() || !window || !window->windowHandle())
        return;
    // An activation request (xdg-activation): the desktop brings the window forward or marks
    // it as wanting attention; it never takes the keyboard by force.
    window->windowHandle()->requestActivate();
}
