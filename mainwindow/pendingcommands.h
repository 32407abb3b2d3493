#pragma once
// The commands of the main window whose targets are built elsewhere and are not wired yet
// (search run, mask manager, article actions, thumbnails, pictures, reminders, links). Every such call goes through
// s_PendingMainCommand with the name of the procedure it stands for; wiring one means
// replacing its call site in frmMain and removing the name here.
// The main window reaches the help page and the browser through the article actions.
#include "mainwindow/articleactions.h"

#include <QString>
#include <QStringList>

// Stand-in: records the call ("s_GoTool(6)", "s_CheckReminder", ...) and does nothing else.
void s_PendingMainCommand(const QString& call);
// The last thousand stand-in calls, in order (for tests).
QStringList pendingMainCommands();
void clearPendingMainCommands();
