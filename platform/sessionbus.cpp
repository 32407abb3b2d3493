#include "platform/sessionbus.h"

#include <QByteArray>

#include <sys/stat.h>

namespace {

// A D-Bus address value: bytes outside the few it takes as they are go as %XX.
QByteArray escapedAddressValue(const QByteArray& value)
{
    QByteArray out;
    for (const char c : value) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '-' || c == '_' || c == '/' || c == '.' || c == '\\' || c == '*';
        if (plain)
            out += c;
        else
            out += '%' + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
    }
    return out;
}

} // namespace

void s_UseOnlyARunningSessionBus()
{
    if (!qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty())
        return;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QByteArray socket = runtime + "/bus";
        struct stat st {};
        if (::stat(socket.constData(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + escapedAddressValue(socket));
            return;
        }
    }
    // A transport libdbus does not know: every connection fails at once, none is started.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}
