#pragma once
// For the tests that start the whole program: a process that has not started or ended yet.
// The windows of an earlier start are gone, the global objects are new, the instance lock is
// free, and the program-wide flags are back at their start values.
#include "core/DataFile.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "frame/lifecyclecalls.h"
#include "frame/startup.h"
#include "mainwindow/frmMain.h"
#include "platform/instancelock.h"
#include "search/frmCategory.h"

#include <QApplication>
#include <QCoreApplication>

inline void s_FreshProgramForTests()
{
    delete categoryWindow();
    delete mainWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    programInstanceLock().release();
    // The next start asks its own lock before it writes.
    setDataFolderWriteCheck(nullptr);
    resetGlobalObjectsForTests();
    lifecycle::clearCallLog();
    g_Closing = false;
    g_UserCancel = false;
    g_WaitLevel = 0;
    g_DataPath.clear();
}
