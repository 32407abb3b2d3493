#pragma once
// Files of the tester: existence checks and the log file (Windows-1252, written as it is).
#include <QByteArray>
#include <QString>

namespace komptest {

// Windows-1252, one byte a character; a character without a code becomes "?".
QByteArray toCp1252(const QString& text);

// True when a file or folder of that name exists; false for an empty path.
bool f_PathExists(const QString& path);

// Where the tester saves its log: "komptest.log" in the user's Kobrinta data folder, the one the
// main program keeps its own files in. The tester's own folder is the installation's bin/, which
// an ordinary user cannot write.
QString f_LogFilePath();

// Replaces the file with the text in Windows-1252, no line end added; false when the path is
// empty or the file cannot be written (an old file then stays as it was). A missing folder is
// created first.
bool f_WriteLogFile(const QString& path, const QString& text);

} // namespace komptest
