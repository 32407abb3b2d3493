#pragma once
// Ending the process at once. Tests install a hook that records the end instead, and the
// caller then returns as if the process had gone.
#include <functional>

using ProcessEndHook = std::function<void(int exitCode)>;

void setProcessEndHook(ProcessEndHook hook);
// Ends the process without running any further event; returns only under a test hook.
void endProcess(int exitCode);
