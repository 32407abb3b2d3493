#pragma once
// What the user learns when the program could not write one of its files (the watch list, the
// settings, the saved searches). The files are replaced whole or not at all, so the box can
// say that the previous file is still there, for each file that was there before. What
// follows when it could not read one is DataFile's.
#include <QString>
#include <QStringList>
#include <functional>

// The files' names for a box: "a", "a und b", "a, b und c".
QString f_FileNamesText(const QStringList& files);

// The box text for the files that were not written: it says a previous file is kept only of
// those that exist; withRetry adds what the two buttons of the closing's box do.
QString f_FilesNotSavedText(const QStringList& files, bool withRetry);

// An OK box naming the files (nothing for an empty list).
void s_ShowFilesNotSaved(const QStringList& files);

// Runs write, which gives the files it could not write, and while there are any asks with
// "Wiederholen" and "Abbrechen" whether to write again. True when all files were written in
// the end, false when the user gave up. After an end signal nobody answers: the data files
// keep what they cannot write beside them (DataFile), and what even that could not keep is
// tried again as the box's default "Wiederholen" does, kSaveTriesAfterEndSignal times at most.
constexpr int kSaveTriesAfterEndSignal = 2;
bool f_SaveOrAskAgain(const std::function<QStringList()>& write);
