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
// signal also wakes a small watch: when the GUI thread has not taken the signal within
// kEndSignalGraceSeconds, and so cannot have begun the closing, the process ends at once with
// 128 + the signal's number, running nothing more and writing nothing (every file the program
// writes is replaced whole or not at all, so what is on disk stays as it was).
#include <functional>

using EndSignalHandler = std::function<void(int signalNumber)>;

constexpr int kEndSignalGraceSeconds = 3;

// Catches SIGTERM and SIGHUP from now on and calls handler for each one that arrives (the
// handler decides what a repeated signal means). Installing again replaces the procedure;
// nullptr makes arriving signals do nothing. Needs a QCoreApplication.
void setEndSignalHandler(EndSignalHandler handler);
