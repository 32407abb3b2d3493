#include "common/attention.h"

#include "common/window.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>
#include <QWidget>
#include <QWindow>

bool f_WindowSystemHasBeep()
{
    return f_WindowSystemHasBeep(QGuiApplication::platformName(), qEnvironmentVariable("WAYLAND_DISPLAY"));
}

bool f_WindowSystemHasBeep(const QString& platformName, const QString& waylandDisplay)
{
    // Qt's Wayland plugin has no beep (the protocol has no bell); on X11 the server rings it,
    // but not the X server a Wayland desktop runs for X11 programs (XWayland): it has no bell
    // either.
    return !f_OnWaylandDesktop(platformName, waylandDisplay);
}

void s_SignalWindowOpened(QWidget* window, const QString& summary, const QString& body)
{
    QApplication::beep();
    if (f_WindowSystemHasBeep())
        return;
    // An activation request (xdg-activation): the desktop brings the window forward or marks
    // it as wanting attention; it never takes the keyboard by force. Under XWayland the request
    // would be an X11 one, which takes the keyboard: there the notification alone tells.
    if (window && window->windowHandle() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        window->windowHandle()->requestActivate();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Application name, no notification to replace, the program's icon name, texts, no
    // actions, no hints, the desktop's own display time. The answer is not waited for.
    notify << QStringLiteral("Kobrinta") << uint(0) << QStringLiteral("kobrinta") << summary << body << QStringList()
           << QVariantMap() << int(-1);
    bus.send(notify);
}
