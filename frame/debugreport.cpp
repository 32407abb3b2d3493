/*
 * Builds the debug report text from program-wide values and the error pool's debug fields, writes
 * it to a file, and later uploads that file. The file keeps a "%%email%%" placeholder that the
 * upload replaces with the user's address, so the report has to be created before it is posted.
 * The upload queues a request in the download buffer and polls it until it finishes, is cancelled
 * or vanishes, then removes any record left. Standard exceptions in either step go to the
 * runtime-error handler instead of the caller.
 */
#include "frame/debugreport.h"

#include "common/datetime.h"
#include "common/files.h"
#include "common/shell.h"
#include "common/text.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/htmlkeys.h"
#include "core/languagemodule.h"
#include "core/runtimeerror.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/messagebox.h"
#include "transfer/clsDLbuffer.h"
#include "transfer/requests.h"
#include "transfer/transferkinds.h"

#include <QApplication>
#include <QStringList>

#include <exception>
#include <pugixml.hpp>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Day.month.year with 24-hour time, used for the report's formatted time lines.
QString stamp(const QDateTime& dt)
{
    return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString stamp(DateValue v)
{
    return stamp(datevalue::toDateTime(v));
}

// The version of the XML parser the program is built with, in the four-part form of a
// file version (pugixml counts 1.13 as 1130).
QString xmlParserVersion()
{
    const int v = PUGIXML_VERSION;
    return QStringLiteral("%1.%2.0.0").arg(v / 1000).arg((v % 1000) / 10);
}

// Wraps a standard exception in a RuntimeError carrying only its message, under the failing
// procedure's name.
void report(const char* procName, const std::exception& e)
{
    RuntimeError err;
    err.description = QString::fromLocal8Bit(e.what());
    s_HandleRuntimeError(QString::fromLatin1(procName), QString(), err);
}

// The same words the settings file writes for its switches.
QString boolText(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

QString f_DebugReportPath()
{
    // Plain concatenation, so g_DataPath must already end with a separator.
    return g_DataPath + QStringLiteral("debug.txt");
}

QString f_DebugReportText()
{
    // Requires g_ErrorPool to exist; it supplies both the event log and the debug fields.
    clsErrorPool& pool = *g_ErrorPool;
    const QDateTime now = Clock::now();
    QString logLines = f_MakeTextLogLines(pool, true);
    // The log lines end with CR LF each; the join below supplies the one before "-->".
    if (logLines.endsWith(kCrLf))
        logLines.chop(2);

    QStringList lines;
    // Each entry becomes one line after the join; the diagnostic values and the log each sit
    // between "<!--" and "-->".
    lines << QStringLiteral("<!--") << QStringLiteral("* Debug Parameters") << QStringLiteral("email= %%email%%")
          << QStringLiteral("now_system=") + f_DefaultDateTimeText(datevalue::fromDateTime(now))
          << QStringLiteral("now_format=") + stamp(now) << QStringLiteral("now_error= ") + pool.DebugDate()
          << QStringLiteral("now_ebayde= ") + stamp(f_GetEbayNow()) << QStringLiteral("os= ") + f_GetOSName()
          << QStringLiteral("url= ") + pool.DebugURL()
          << QStringLiteral("app_ver= Kobrinta v") + g_VersionString + QStringLiteral(" sid=")
                 + QString::number(g_SponsorID)
          << QStringLiteral("sm= ") + QString::number(g_SMVersion) << QStringLiteral("proxy_used= ") + boolText(g_UseProxy)
          << QStringLiteral("wodhttp_ver: ") + f_GetHTTPComponentVersion()
          << QStringLiteral("msxml3_ver: ") + xmlParserVersion()
          << QStringLiteral("article_no= ") + pool.DebugArticleNo() << QStringLiteral("-->") << QString()
          << QStringLiteral("<!--") << QStringLiteral("* Error Log");
    // An empty log adds no line, so "-->" directly follows the log heading.
    if (!logLines.isEmpty())
        lines << logLines;
    lines << QStringLiteral("-->") << QString() << QStringLiteral("<!-- Debug File Begin -->") << pool.DebugSite()
          << QStringLiteral("<!-- Debug File End -->");
    return lines.join(kCrLf);
}

void s_CreateDebugReport()
{
    try {
        if (g_ErrorPool->DebugAlreadySent())
            return;
        // A write that throws ends in the catch below, not with the caller.
        f_WriteFile(f_DebugReportPath(), f_DebugReportText());
    } catch (const std::exception& e) {
        report("s_CreateDebugReport", e);
    }
}

void s_POSTdebugReport(const QString& sEmail)
{
    QString reply;
    // Set only once the cursor is overridden, so a failure while reading the file restores
    // nothing.
    bool cursorSet = false;
    try {
        QString T = f_ReadFile(f_DebugReportPath());
        s_Replace(T, QStringLiteral("%%email%%"), sEmail, 1, 2147483647, 0);

        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorSet = true;
        s_Wait(0, true);

        const QString U = f_GetHTMLkeyResult(1, QString());
        const QString body = QStringLiteral("text=") + f_URLEncode(T);
        // An empty key means the request was refused at once.
        const QString K = f_INETrequest(U, TM_UPLOAD, QString(), QString(), 0, body);

        // A refused request, a stop, or a record that vanished while waiting (the stop of all
        // transfers empties the queue) all count as a failed upload; none of them waits on.
        bool gone = K.isEmpty();
        // Polls every tenth of a second; a user cancel ends the wait with no reply.
        while (!gone && !g_UserCancel) {
            if (g_DLbuffer.released() || !g_DLbuffer->Exists(K)) {
                gone = true;
                break;
            }
            if (g_DLbuffer->Item(K)->Finished)
                break;
            s_Wait(0.1, true);
        }
        // The reply is taken only from a record that finished and still exists.
        if (!gone && !g_UserCancel && !g_DLbuffer.released() && g_DLbuffer->Exists(K))
            reply = g_DLbuffer->Item(K)->Site;
        // Runs after success, failure or cancel alike, so no record of this upload stays queued.
        if (!K.isEmpty() && !g_DLbuffer.released() && g_DLbuffer->Exists(K)) {
            // A failed upload was also handed to the finished list; nobody else takes it.
            g_DLbuffer->DropFinishedKey(K);
            g_DLbuffer->Remove(K);
        }
    } catch (const std::exception& e) {
        report("s_POSTdebugReport", e);
    }
    // Outside the try, so the cursor is restored even after an exception.
    if (cursorSet)
        QApplication::restoreOverrideCursor();

    // Case-sensitive; an empty reply from any failure path lands in the failure box.
    if (reply.contains(QStringLiteral("RESULT=OK"), Qt::CaseSensitive)) {
        MsgBox(QStringLiteral("Der Fehlerreport wurde erfolgreich übertragen.") + kCrLf + kCrLf
                   + QStringLiteral("Vielen Dank für Deine Unterstützung!"),
               vbInformation);
        // From now on s_CreateDebugReport leaves the file as sent.
        g_ErrorPool->DebugReportSent();
    } else {
        MsgBox(QStringLiteral("Der Fehlerreport konnte nicht gesendet werden. Bitte schicke die Datei ") + f_DebugReportPath()
                   + QStringLiteral(" per Email an die Emailadresse ") + kSupportEMail + QStringLiteral(".") + kCrLf + kCrLf
                   + QStringLiteral("Vielen Dank für Deine Unterstützung!"),
               vbExclamation);
    }
}
