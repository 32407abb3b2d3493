#pragma once
// The signals by which the system asks a running program to end: SIGTERM (shutdown, end of the
// desktop session) and SIGHUP (the terminal that started it closed). The signal handler only
// writes the signal's number into a pipe; the pipe's read end wakes whatever event loop runs at
// that moment, and the procedure given here runs from there on the GUI thread, as any other
// event would. SIGINT is left alone, and so is a signal the program inherited as ignored (a
// program started with nohup keeps running when its terminal closes).
#include <functional>

using EndSignalHandler = std::function<void(int signalNumber)>;

// Catches SIGTERM and SIGHUP from now on and calls handler for each one that arrives (the
// handler decides what a repeated signal means). Installing again replaces the procedure;
// nullptr makes arriving signals do nothing. Needs a QCoreApplication.
void setEndSignalHandler(EndSignalHandler handler);
