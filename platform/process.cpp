/*
 * Ends the process by flushing every C stream and calling _Exit, unless an installed hook takes
 * the exit code instead.
 */
#include "platform/process.h"

#include <cstdio>
#include <cstdlib>

namespace {
ProcessEndHook g_hook;
}

void setProcessEndHook(ProcessEndHook hook)
{
    g_hook = std::move(hook);
}

void endProcess(int exitCode)
{
    if (g_hook) {
        g_hook(exitCode);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
