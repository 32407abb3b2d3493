#pragma once
// Running the GUI thread's event loop in tests until something has happened, bounded in time.
#include <functional>

// Handles events until done() holds or timeoutMs have passed; returns done() at the end.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs);
// Handles events for about ms milliseconds.
void pumpFor(int ms);
// Deletes the objects whose deleteLater is pending.
void flushDeferredDeletes();
