#include "mainwindow/pendingcommands.h"

namespace {
QStringList g_calls;
} // namespace

void s_PendingMainCommand(const QString& call)
{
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
