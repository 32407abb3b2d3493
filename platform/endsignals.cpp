#include "platform/endsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
EndSignalHandler g_handler;

// The watch's own pipe: the signal handler wakes it with the first signal's number.
int g_watchPipe[2] = {-1, -1};
std::atomic<bool> g_watchWoken{false};
std::atomic<bool> g_signalTaken{false};
static_assert(std::atomic<bool>::is_always_lock_free, "used inside a signal handler");

// Only what is safe inside a signal handler: writes and a lock-free flag, errno kept for the
// code it interrupted.
extern "C" void onEndSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] ssize_t n = ::write(g_pipe[0], &byte, 1);
    if (g_watchPipe[1] >= 0 && !g_watchWoken.exchange(true))
        n = ::write(g_watchPipe[1], &byte, 1);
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
    // The GUI thread runs: what the signal asks for is the program's own business from here.
    g_signalTaken.store(true);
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

// Waits for the first signal, gives the GUI thread the grace time to take it, and ends the
// process when it has not. Only system calls from here on: the GUI thread may be
// stuck holding any lock of the program or its libraries.
void watch()
{
    unsigned char byte = 0;
    ssize_t n;
    do
        n = ::read(g_watchPipe[0], &byte, 1);
    while (n < 0 && errno == EINTR);
    if (n != 1)
        return;
    struct timespec left {kEndSignalGraceSeconds, 0};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    if (!g_signalTaken.load())
        ::_exit(128 + int(byte));
}

void startWatch()
{
    if (g_watchPipe[0] >= 0)
        return;
    if (::pipe2(g_watchPipe, O_CLOEXEC) != 0) {
        g_watchPipe[0] = g_watchPipe[1] = -1;
        return;
    }
    ::fcntl(g_watchPipe[1], F_SETFL, ::fcntl(g_watchPipe[1], F_GETFL) | O_NONBLOCK);
    // The signals themselves go to the other threads: the watch only waits.
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::thread(watch).detach();
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

} // namespace

void setEndSignalHandler(EndSignalHandler handler)
{
    g_handler = std::move(handler);
    if (!makePipe())
        return;
    startWatch();
    catchSignal(SIGTERM);
    catchSignal(SIGHUP);
}
