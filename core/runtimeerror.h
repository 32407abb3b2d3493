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

// The runtime errors the program reports on its own, with their numbers and the German
// descriptions the user knows from the runtime. Each takes an optional detail that follows
// the description (a path, a key).
namespace rterr {
RuntimeError invalidCall(const QString& detail = QString());   // 5
RuntimeError outOfMemory(const QString& detail = QString());   // 7
RuntimeError subscript(const QString& detail = QString());     // 9
RuntimeError typeMismatch(const QString& detail = QString());  // 13
RuntimeError deviceIO(const QString& detail = QString());      // 57
RuntimeError pathAccess(const QString& detail = QString());    // 75
RuntimeError keyInUse(const QString& detail = QString());      // 457
} // namespace rterr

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
