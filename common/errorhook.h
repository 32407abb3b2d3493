#pragma once
// Where a helper reports an unexpected runtime error. The helpers sit below the program's
// error handler, so they report through this entry; the program installs its handler at
// start-up (until then an error is only printed).
#include <QString>
#include <QtGlobal>
#include <functional>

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

// Reports the error of procedure procName (with an optional extra text) to the installed
// handler, which returns when the user goes on.
void s_HandleRuntimeError(const QString& procName, const QString& extraInfo = QString(),
                          const RuntimeError& error = RuntimeError());

using RuntimeErrorHandler = std::function<void(const QString& procName, const QString& extraInfo,
                                               const RuntimeError& error)>;
// Installs the program's handler; an empty one goes back to printing.
void setRuntimeErrorHandler(RuntimeErrorHandler handler);
