#pragma once
// How the program's windows read to a screen reader. Qt takes a window made of a plain QWidget
// for a "filler", of which a screen reader reads only the title; the program's dialogs, the
// reminders and its tool windows are dialogs there, so that their texts are read when they open.

// Installs the rule once, before the first window shows (QApplication must exist).
void installAccessibleWindowRoles();
