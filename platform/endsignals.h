#pragma once
// The signals by which the system asks a running program to end: SIGTERM (shutdown, end of the
// desktop session) and SIGHUP (the terminal that started it closed). The signal handler only
// writes the signal's number into a pipe; the pipe's read end wakes whatever event loop runs at
// that moment, and the procedure given here runs from there on the GUI thread, as any other
// event would. SIGINT is left alone, and so is a signal the program inherited as ignored (a
// program started with nohup keeps running when its terminal closes).
//
// A GUI thread stuck in a system call that does not come back (an open that waits for ever)
// never runs that procedure, and the session's end would wait for the program. So the first
// signal also wakes a small watch that ends the process at once with 128 + the signal's
// number, running nothing more and writing nothing, as the last resort for a GUI thread that
// will not come back: only when it has not taken the signal within kEndSignalGraceSeconds
// (about as long as a session manager waits before it kills), counted from the signal or from
// the end of the last file write, whichever came later, and never while a file is being
// written. A GUI thread busy with a slow save (a network home whose every sync takes seconds)
// so finishes it, takes the signal and runs the closing, which saves the session's work; and
// no file is cut off in the middle of its replacement.
#include <functional>

using EndSignalHandler = std::function<void(int signalNumber)>;

constexpr int kEndSignalGraceSeconds = 20;

// Catches SIGTERM and SIGHUP from now on and calls handler for each one that arrives (the
// handler decides what a repeated signal means). Installing again replaces the procedure;
// nullptr makes arriving signals do nothing. Needs a QCoreApplication.
void setEndSignalHandler(EndSignalHandler handler);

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

// A test's own grace in seconds instead of kEndSignalGraceSeconds; 0 restores it. Before the
// first signal.
void setEndSignalGraceForTests(int seconds);
