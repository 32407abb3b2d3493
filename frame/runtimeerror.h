#pragma once
// The one place where an unexpected runtime error of any procedure is reported.
#include <QString>
#include <QtGlobal>

// What the failing statement knew about its error. Every member has its default here, so a
// report can name only what it knows: RuntimeError{75, QStringLiteral("...")}.
struct RuntimeError {
    qint32 number = 0;
    QString description{};
    QString source{};
    qint32 lastDllError = 0;
    QString helpFile{};
    qint32 helpContext = 0;
    qint32 line = 0;
};

// Reports the error of procedure procName (with an optional extra text), writes
// runtime.txt (and runtime2.txt for an extra text) and asks the user whether to go on.
// Returns when the user goes on; ends the program otherwise.
// An error raised while the box is open is written to the files but opens no second box.
// A help file or context of the error is kept in the error state only: there is no help
// viewer for them here.
void s_HandleRuntimeError(const QString& procName, const QString& extraInfo = QString(),
                          const RuntimeError& error = RuntimeError());

// The report text: fifteen lines joined by CR LF, the last without a line end.
QString f_BuildRuntimeReport(const QString& procName, const RuntimeError& error);
