#include "platform/endsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
EndSignalHandler g_handler;

// Only what is safe inside a signal handler: one write, errno kept for the code it interrupted.
extern "C" void onEndSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}

void catchSignal(int signalNumber)
{
    struct sigaction old {};
    if (::sigaction(signalNumber, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
        return;
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls of the program go on as if nothing had happened.
    action.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &action, nullptr);
}

void deliver()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = ::read(g_pipe[1], bytes, sizeof bytes);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            if (g_handler)
                g_handler(int(bytes[i]));
    }
}

bool makePipe()
{
    if (g_pipe[0] >= 0)
        return true;
    // Non-blocking both ways: a full pipe drops a signal rather than hang the handler, and
    // the reader stops when it has taken what is there.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_pipe) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    auto* notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { deliver(); });
    return true;
}

} // namespace

void setEndSignalHandler(EndSignalHandler handler)
{
    g_handler = std::move(handler);
    if (!makePipe())
        return;
    catchSignal(SIGTERM);
    catchSignal(SIGHUP);
}
