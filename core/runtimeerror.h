#pragma once
// The one place where an unexpected runtime error of any procedure is reported.
#include <QString>
#include <QtGlobal>

#include "common/errorhook.h"
#include <functional>

// Reports the error of procedure procName (with an optional extra text), writes
// runtime.txt (and runtime2.txt for an extra text) and asks the user whether to go on.
// Returns when the user goes on; ends the program otherwise.
// An error raised while the box is open is written to the files but opens no second box.
// A help file or context of the error is kept in the error state only: there is no help
// viewer for them here.
void s_ReportRuntimeError(const QString& procName, const QString& extraInfo = QString(),
                          const RuntimeError& error = RuntimeError());
// Makes s_ReportRuntimeError the handler behind s_HandleRuntimeError (start-up does this
// first of all).
void installRuntimeErrorHandler();
// What Cancel in the error box runs to end the program (the frame's end of the program);
// without one the process ends at once.
void setProgramEndHook(std::function<void()> end);

// The report text: fifteen lines joined by CR LF, the last without a line end.
QString f_BuildRuntimeReport(const QString& procName, const RuntimeError& error);
