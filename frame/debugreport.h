#pragma once
// The debug report: "debug.txt" in the data folder with the program's diagnostic values, the
// event log in text form and the raw data of the pending debug request, and its upload to
// the report endpoint (HTML key 1) as a form post with the one field "text".
#include <QString>

// Where support reports go when the upload fails; the failure box names it.
inline const QString kSupportEMail = QStringLiteral("support@kobrinta.invalid");

// g_DataPath + "debug.txt".
QString f_DebugReportPath();
// The report text: 25 lines joined by CR LF, the last one without a line end.
QString f_DebugReportText();
// Writes the report file, unless the report of this action has been uploaded already (the
// file then stays as it was sent).
void s_CreateDebugReport();
// Uploads the report with sEmail in place of "%%email%%", waits for the answer and tells the
// user the outcome; an answer with "RESULT=OK" marks the report as sent.
void s_POSTdebugReport(const QString& sEmail);
