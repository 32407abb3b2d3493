#include "mainwindow/pendingcommands.h"

namespace {
QStringList g_calls;
} // namespace

void s_PendingMainCommand(const QString& call)
{
    // Timer ticks come here too for the whole run: only the recent calls are kept.
    if (g_calls.size() >= 1000)
        g_calls.removeFirst();
    g_calls << call;
}

QStringList pendingMainCommands()
{
    return g_calls;
}

void clearPendingMainCommands()
{
    g_calls.clear();
}
