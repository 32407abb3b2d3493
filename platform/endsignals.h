#pragma once
// The signals by which the system or the user asks a running program to end: SIGTERM (shutdown,
// end of the desktop session), SIGHUP (the terminal that started it closed) and SIGINT (Ctrl-C in
// that terminal, which reaches every program started from it). The signal handler only
// writes the signal's number into a pipe; the pipe's read end wakes whatever event loop runs at
// that moment, and the procedure given here runs from there on the GUI thread, as any other
// event would. A signal the program inherited as ignored is left alone (a program started with
// nohup keeps running when its terminal closes, one started in the background by a script
// keeps running on Ctrl-C).
//
// A GUI thread stuck in a system call that does not come back (an open or a read that waits
// for ever, on a hung network home) never finishes the closing, and the session's end would
// wait for the program. So the first signal also wakes a small watch that ends the process at
// once with 128 + the signal's number, running nothing more and writing nothing, as the last
// resort: when the process has not ended within kEndSignalGraceSeconds (about as long as a
// session manager waits before it kills), counted from the signal or from the end of the last
// file write, whichever came later. It stays armed until the process has ended, whether the GUI
// thread took the signal or not, and never ends it while a file is being written, unless that
// write has not come back within kEndSignalWriteBoundSeconds (a dead hard-mounted home). A GUI
// thread busy with a slow save (a network home whose every sync takes seconds) so finishes it,
// takes the signal and runs the closing, which saves the session's work; and no file is cut
// off in the middle of its replacement.
#include <chrono>
#include <functional>

using EndSignalHandler = std::function<void(int signalNumber)>;

constexpr int kEndSignalGraceSeconds = 20;
// How long a write that has begun holds the end at most.
constexpr int kEndSignalWriteBoundSeconds = 120;

// Catches SIGTERM, SIGHUP and SIGINT from now on and calls handler for each one that arrives (the
// handler decides what a repeated signal means). Installing again replaces the procedure;
// nullptr makes arriving signals do nothing. Needs a QCoreApplication.
void setEndSignalHandler(EndSignalHandler handler);

// Whether one of them has arrived since the handler was installed: from then on nobody
// answers a box any more. True from the moment the signal arrives, before its procedure runs.
bool endSignalReceived();

// A file being written, on any thread, for as long as the object lives: the watch does not end
// the process meanwhile. Should the watch be ending it at the very moment the write begins,
// the write waits for the end and never starts.
class FileWriteInProgress {
public:
    FileWriteInProgress();
    ~FileWriteInProgress();
    FileWriteInProgress(const FileWriteInProgress&) = delete;
    FileWriteInProgress& operator=(const FileWriteInProgress&) = delete;
};

// A test's own grace instead of kEndSignalGraceSeconds, and its own bound of a write instead of
// kEndSignalWriteBoundSeconds; 0 restores the program's own. Before the first signal.
void setEndSignalGraceForTests(std::chrono::milliseconds grace);
void setEndSignalWriteBoundForTests(std::chrono::milliseconds bound);
