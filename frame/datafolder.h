#pragma once
// Whether the data folder can serve the program, and the one box that tells the user why
// not. Without a usable folder the program could keep neither its language module nor its
// settings nor its lock, so start-up ends after the box instead of failing step by step.
#include "platform/instancelock.h"

#include <QString>

// The names of the program's lock files: "kobrinta.lock" in the data folder, and the lock of
// this machine in the runtime folder.
SingleInstanceLock::Names f_InstanceLockNames();

// What keeps the program from using its data folder, as a German sentence; "" when nothing
// does. Tells a file where the folder belongs, a folder that could not be created (a file
// among its parents, a parent without write permission) and a folder in which no file can be
// made (no write permission, a read-only file system), asked of the file system itself.
QString f_DataFolderFault(const QString& dataPath);

// Why the instance lock cannot be made in the data folder, for a lock that reported so: the
// folder's own fault, or what stands where the lock file belongs.
QString f_InstanceLockFault(const QString& dataPath);

// Why this start's name cannot be written into its lock file, for a lock that reported so
// (the errno it gave): a full disk or quota, or the system's error number.
QString f_LockFileWriteFault(int error);

// The box's text when the running copy cannot renew its lock file: the folder, the fault, and
// that a start elsewhere may not see this copy meanwhile.
QString f_LockNotRenewedText(const QString& dataPath, const QString& fault);

// The box's text for a start refused because a copy on another machine that shares the data
// folder runs (its lock file is fresh): that machine, the folder, and what to check there. To
// delete the lock file it advises only when that copy has not renewed its file for a while,
// and then only should Kobrinta no longer run there.
QString f_RunningOnOtherHostText(const QString& dataPath, const SingleInstanceLock::Holder& holder);

// The box's text for the running copy that gives the data folder up to another running copy
// that took it first: where that copy runs, the folder, and that this one saves nothing more
// and ends.
QString f_DataFolderGivenUpText(const QString& dataPath, const SingleInstanceLock::Holder& first);

// The box's text: the folder, the fault, and that the program ends.
QString f_DataFolderUnusableText(const QString& dataPath, const QString& fault);

// Shows that box (error icon, OK).
void s_ShowDataFolderUnusable(const QString& dataPath, const QString& fault);
