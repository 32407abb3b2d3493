#pragma once
// File helpers of the whole program: settings-file values, whole files, the transfer log
// "inet.log", time-stamped backup copies, file existence and deletion, path splitting,
// file times, the system library folder and version records. Every other subsystem goes
// through these instead of touching files itself.
//
// Paths use "/"; a folder text ends with "/". Every file is Windows-1252 text, one byte a
// character, no byte-order mark.
#include "common/datevalue.h"

#include <QString>
#include <QStringList>
#include <functional>

// --- settings files (ini) -------------------------------------------------------------
// Section and key names compare ignoring case; values keep everything between the "=" and
// the line end except surrounding blanks (quotes stay). A missing file, section or key
// reads as "". Values longer than 8191 characters are cut.
QString f_ReadINIValue(const QString& file, const QString& section, const QString& key);
// Changes the one line of the key in place (or adds the key at the end of its section, or
// the section at the end of the file) and keeps every other line and its order. The file is
// replaced atomically. False when the file cannot be written, or when a name or the value
// would break the line structure (CR/LF anywhere, "=" in the key, "]" in the section).
// A null value (QString()) removes the key; an empty one writes "key=".
bool f_WriteINIValue(const QString& section, const QString& key, const QString& value, const QString& file);

// --- whole files ----------------------------------------------------------------------
// The whole file as text; "" when nothing is there. Something that is there but cannot be read
// gives "" as well: a file without the right to read it, a read error of the disk or of a
// network folder, and anything that is no regular file (a folder, FIFO, socket or device, a
// symbolic link to nothing or a loop of links), which is never opened, so that the read never
// waits. With readFailed given, it is set to true and the caller tells the user; without it,
// the failure is reported through the runtime-error handler under "f_ReadFile". A link to a
// regular file reads as that file.
QString f_ReadFile(const QString& path, bool* readFailed = nullptr);
// Replaces the file with the text. Written to a temporary file beside it ("<name>.kobrinta-tmp-"
// and six letters or digits), synced to the disk and renamed over the old one, so a failed
// write, or a process killed in the middle of it, leaves the old file whole. The new file keeps
// the old one's permissions; a read-only file is not replaced, nor is anything that is no
// regular file (a folder, FIFO, socket or device, a link to nothing or a loop of links), and
// nothing is written through such a thing. A symbolic link to a regular file stays a link and
// its target is replaced (the temporary file lies beside the target). False on any failure.
bool f_WriteFile(const QString& path, const QString& text);
// Creates the file empty, only when nothing of that name is there (not a file, a folder or
// a link, not even a dangling one): a file that took the name since the caller chose it is
// never written over. False when something is there or the file cannot be made.
bool f_CreateNewFile(const QString& path);
// A process that ends before the rename leaves its temporary file behind. Removes, in the
// folder, every temporary file of that form and nothing else: a user's own copies
// ("watch.dat.backup", "search.dat.Sicher") stay. For each symbolic link in the folder it also
// removes, beside the link's target, the temporary files of that target's name and nothing
// else there. Call it only while no replacement of a file in that folder can be under way.
void s_RemoveInterruptedWrites(const QString& folder);

// --- existence, deletion, folders, names ----------------------------------------------
// True for existing files and folders; False for "".
bool f_FileExists(const QString& path);
// Deletes one file; never a path with "*" or "?". Errors are ignored.
void s_KillFile(const QString& path);
// Creates one folder level; False for an empty path, an existing folder or any failure.
bool f_CreateFolder(const QString& path);
// The path up to and including its last "/"; "" when it has none.
QString f_GetFolder(const QString& path);
// The path behind its last "/"; "" when it has none (so a bare file name gives "").
QString f_GetFileName(const QString& path);

// --- backups --------------------------------------------------------------------------
// The first name base_yyyymmddhhnnss[_NN].ext beside the file (base up to the first ".", NN
// two upper-case hex digits for clashes within one second) that no file has yet, the time
// read anew for each try; "" when none is free.
QString f_TimeStampedName(const QString& path);
// The names beside the file of exactly the form f_TimeStampedName gives it, with the folder,
// oldest first: the base, "_", 14 digits that are a real calendar date and time of day
// (whatever the local clock did at that hour), optionally "_" and two upper-case hex digits,
// "." and the extension. Any other name is not one of them.
QStringList f_TimeStampedNames(const QString& path);
// Renames an existing file to base_yyyymmddhhnnss[_NN].ext in its folder (NN two upper-case
// hex digits for clashes within one second), then prunes the oldest copy beyond ten.
void s_BackupFileWithTimeStamp(const QString& path);
// pattern = folder + prefix + "*" + suffix, where "*" stands for the 14-digit time stamp
// (with an optional "_NN" clash suffix) of a backup copy. When more than ten names of
// exactly that form exist, the smallest one (the oldest) is deleted: one file per call.
// Names of any other form are never counted or deleted.
void s_DeleteOldestRunTime(const QString& folder, const QString& pattern);

// --- file times, system folder, versions ----------------------------------------------
// Creation (the change time where the file system keeps no birth time), last access and
// last write time as local date values, whole seconds. False when the file cannot be read.
bool ReadFileTime(const QString& path, DateValue& created, DateValue& accessed, DateValue& written);
// The folder of the system's shared libraries, with a trailing "/".
QString f_GetSystemDirectory();
// The version record our build embeds in its programs, as "a.b.c.d"; "" for a readable file
// without one; "Error on GetFileVersion on " + path when the file cannot be read.
QString f_GetFileVersion(const QString& path);
// The version of the library behind our HTTP component (Qt Network) as "a.b.c.0"; what the
// reports show where they name the HTTP component's version.
QString f_GetHTTPComponentVersion();
