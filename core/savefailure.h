#pragma once
// What the user learns when the program could not write one of its files (the watch list, the
// settings, the saved searches). The files are replaced whole or not at all, so the box can
// say that the previous file is still there, for each file that was there before.
//
// And what follows when it could not read one: the lists (watch list, saved searches,
// categories) read a file that is there but cannot be read as empty, like a missing one. A
// list held after that is not what the file holds, and written over the file it would lose
// the file's records; so such a file is never replaced by the program's own writes, and what
// they would have written goes into a new file beside it, which the user is told.
#include <QString>
#include <QStringList>
#include <functional>

// The box text for the files that were not written: it says a previous file is kept only of
// those that exist; withRetry adds what the two buttons of the closing's box do.
QString f_FilesNotSavedText(const QStringList& files, bool withRetry);

// An OK box naming the files (nothing for an empty list).
void s_ShowFilesNotSaved(const QStringList& files);

// Runs write, which gives the files it could not write, and while there are any asks with
// "Wiederholen" and "Abbrechen" whether to write again. True when all files were written in
// the end, false when the user gave up.
bool f_SaveOrAskAgain(const std::function<QStringList()>& write);

// --- files that could not be read -----------------------------------------------------------

// "Die Datei ... konnte nicht gelesen werden.", with besidePath the file that keeps the
// changes of this run instead.
QString f_FileNotReadText(const QString& path, const QString& besidePath);

// Reads a list file (watch.dat, search.dat) whole; "" when it does not exist. A file that is
// there but cannot be read gives "" too; the user is told in a box naming it and the new file
// beside it (a time-stamped name, as the backups have) that f_WriteListFile writes instead,
// until a later reading succeeds. Told once while the file stays unreadable.
QString f_ReadListFile(const QString& path);
// The same for a file whose only writer replaces it whole by something complete and new
// (cat.dat): the box names it and adds consequence; nothing is written beside it.
QString f_ReadFileOrTell(const QString& path, const QString& consequence);
// Whether the last reading of the file in this run failed.
bool f_FileUnread(const QString& path);
// The file a write of the list file goes to now: itself, or while it cannot be read the file
// beside it.
QString f_ListFileTarget(const QString& path);
// Replaces the list file with the text, atomically; while it cannot be read, writes the text
// into the file beside it instead, once there is something to keep (a text that is not empty).
// False when the file written to could not be written.
bool f_WriteListFile(const QString& path, const QString& text);
// A start of the program has read none of its files yet.
void s_ForgetUnreadFiles();
