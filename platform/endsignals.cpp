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
std::atomic<bool> g_received{false};
static_assert(std::atomic<bool>::is_always_lock_free, "used inside a signal handler");

// Only what is safe inside a signal handler: writes and a lock-free flag, errno kept for the
// code it interrupted.
extern "C" void onEndSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    g_received.store(true);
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

constexpr long long kNanosecondsPerSecond = 1000000000LL;

std::atomic<long long> g_graceNanoseconds{kEndSignalGraceSeconds * kNanosecondsPerSecond};
std::atomic<long long> g_writeBoundNanoseconds{kEndSignalWriteBoundSeconds * kNanosecondsPerSecond};
// The files being written now, the monotonic time at which the last one began and at which the
// last one was done (0: none yet), and whether the watch is ending the process.
std::atomic<int> g_writing{0};
std::atomic<long long> g_lastWriteBegan{0};
std::atomic<long long> g_lastWriteDone{0};
std::atomic<bool> g_ending{false};
static_assert(std::atomic<long long>::is_always_lock_free, "read by the watch while the GUI thread may hold any lock");

long long monotonicNow()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * kNanosecondsPerSecond + now.tv_nsec;
}

void sleepUntil(long long when)
{
    const struct timespec until {time_t(when / kNanosecondsPerSecond), long(when % kNanosecondsPerSecond)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// Whether a write holds the end now: one is under way, and the latest one began within the
// bound (an older one still under way is covered by it).
bool writeHolds(long long now, long long bound)
{
    return g_writing.load() > 0 && now < g_lastWriteBegan.load() + bound;
}

// Waits for the first signal and ends the process when it has not ended within the grace,
// counted from the signal or the end of the last write, and no write holds it. Whether the GUI
// thread took the signal does not matter: a closing stuck in a read ends here as well. Only
// system calls and lock-free atomics from here on: the GUI thread may be stuck holding any lock
// of the program or its libraries.
void watch()
{
    unsigned char byte = 0;
    ssize_t n;
    do
        n = ::read(g_watchPipe[0], &byte, 1);
    while (n < 0 && errno == EINTR);
    if (n != 1)
        return;
    const long long grace = g_graceNanoseconds.load();
    const long long bound = g_writeBoundNanoseconds.load();
    // A write in progress is looked at again this often; its end gives the program a new grace.
    constexpr long long kWriteLook = kNanosecondsPerSecond / 10;
    long long deadline = monotonicNow() + grace;
    for (;;) {
        sleepUntil(deadline);
        const long long now = monotonicNow();
        if (writeHolds(now, bound)) {
            deadline = now + kWriteLook;
            continue;
        }
        const long long done = g_lastWriteDone.load();
        if (done != 0 && done + grace > now) {
            deadline = done + grace;
            continue;
        }
        // A write that began since the look above would be cut off: either it sees the flag
        // and waits for the end, or the watch sees it here and waits for the write.
        g_ending.store(true);
        if (writeHolds(monotonicNow(), bound)) {
            g_ending.store(false);
            deadline = monotonicNow() + kWriteLook;
            continue;
        }
        ::_exit(128 + int(byte));
    }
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

FileWriteInProgress::FileWriteInProgress()
{
    // Its beginning before its count: the watch that sees the count sees this beginning.
    g_lastWriteBegan.store(monotonicNow());
    g_writing.fetch_add(1);
    // The watch is ending the process: the write must not begin. (Should the watch have seen
    // this write in time, it takes the flag back and waits for it instead.)
    while (g_ending.load()) {
        const struct timespec moment {0, 10000000};
        ::nanosleep(&moment, nullptr);
    }
}

FileWriteInProgress::~FileWriteInProgress()
{
    g_lastWriteDone.store(monotonicNow());
    g_writing.fetch_sub(1);
}

void setEndSignalGraceForTests(std::chrono::milliseconds grace)
{
    g_graceNanoseconds.store(grace.count() > 0 ? std::chrono::nanoseconds(grace).count()
                                               : kEndSignalGraceSeconds * kNanosecondsPerSecond);
}

void setEndSignalWriteBoundForTests(std::chrono::milliseconds bound)
{
    g_writeBoundNanoseconds.store(bound.count() > 0 ? std::chrono::nanoseconds(bound).count()
                                                    : kEndSignalWriteBoundSeconds * kNanosecondsPerSecond);
}

bool endSignalReceived()
{
    return g_received.load();
}

void setEndSignalHandler(EndSignalHandler handler)
{
    g_handler = std::move(handler);
    if (!makePipe())
        return;
    startWatch();
    catchSignal(SIGTERM);
    catchSignal(SIGHUP);
    catchSignal(SIGINT);
}
