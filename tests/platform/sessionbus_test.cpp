// The program asks for the session bus only where one runs: an address the environment gives
// is kept, the desktop's socket in the runtime folder is named, and without either the address
// connects nowhere, so that libdbus starts no bus of its own (D-Bus autolaunch) that would stay
// behind after the program.
#include "platform/sessionbus.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class SessionBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override
    {
        if (listener >= 0)
            ::close(listener);
        restore("DBUS_SESSION_BUS_ADDRESS", address);
        restore("XDG_RUNTIME_DIR", runtimeDir);
    }
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // A listening socket named "bus" in the folder, as a desktop's session bus has it.
    bool makeBusSocket(const QString& folder)
    {
        QDir().mkpath(folder);
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/bus"));
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        if (size_t(path.size()) >= sizeof(sa.sun_path))
            return false;
        memcpy(sa.sun_path, path.constData(), size_t(path.size()));
        listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        return listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0 && ::listen(listener, 1) == 0;
    }

    QTemporaryDir runtime;
    QByteArray address;
    QByteArray runtimeDir;
    int listener = -1;
};

struct Case {
    const char* name;
    const char* given;  // nullptr: not set
    bool busSocket;     // "bus" in the runtime folder is a socket
    bool busFile;       // "bus" there is a plain file instead
    const char* expected;  // "@" for the socket's address
};

const Case kCases[] = {
    {"an address given is kept", "unix:path=/run/user/1000/bus", true, false, "unix:path=/run/user/1000/bus"},
    {"no address, the desktop's socket", nullptr, true, false, "@"},
    {"an empty address, the desktop's socket", "", true, false, "@"},
    {"no address and no socket", nullptr, false, false, "disabled:"},
    {"no address, a file in the socket's place", nullptr, false, true, "disabled:"},
};

} // namespace

TEST_F(SessionBus, TheAddressNamesARunningBusOrNone)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A runtime folder with a blank in its name: the address escapes it.
        const QString folder = runtime.path() + QStringLiteral("/run ") + QString::number(&c - kCases);
        QDir().mkpath(folder);
        if (listener >= 0) {
            ::close(listener);
            listener = -1;
        }
        if (c.busSocket) {
            ASSERT_TRUE(makeBusSocket(folder));
        }
        if (c.busFile) {
            QFile f(folder + QStringLiteral("/bus"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
        if (c.given)
            qputenv("DBUS_SESSION_BUS_ADDRESS", c.given);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");

        s_UseOnlyARunningSessionBus();

        const QByteArray expected = qstrcmp(c.expected, "@") == 0
            ? "unix:path=" + QFile::encodeName(folder).replace(" ", "%20") + "/bus"
            : QByteArray(c.expected);
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), expected);
    }
}
