#include "core/runtimeerror.h"

#include "common/files.h"
#include "core/globals.h"
#include "platform/clock.h"
#include "platform/messagebox.h"
#include "platform/process.h"

#include <QStringList>

namespace {

// Errors raised by components carry their own code above this base.
constexpr qint64 kObjectErrorBase = qint32(0x80040000u);

// True while the box is open: an error raised meanwhile (for example by a timer that runs
// while the box waits) is written to the files but opens no second box.
bool g_boxOpen = false;

QString codeSuffix(qint32 number)
{
    const qint64 d = qint64(number) - kObjectErrorBase;
    return (d > 0 && d < 65535) ? QStringLiteral(" (%1)").arg(d) : QString();
}

} // namespace

QString f_BuildRuntimeReport(const QString& procName, const RuntimeError& error)
{
    const QStringList lines = {
        QStringLiteral("Unerwarteter Laufzeitfehler:"),
        QString(),
        QStringLiteral("Modul: ") + procName,
        QStringLiteral("Zeile: ") + QString::number(error.line),
        QStringLiteral("Code: ") + QString::number(error.number) + codeSuffix(error.number),
        QStringLiteral("Description: ") + error.description,
        QStringLiteral("Source: ") + error.source,
        QStringLiteral("LastDLLError: ") + QString::number(error.lastDllError),
        QStringLiteral("Zeit: ") + Clock::now().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
        QStringLiteral("App Version: ") + g_VersionString,
        // Our HTTP component is Qt Network; the line keeps its name, so reports read as before.
        QStringLiteral("wodHTTP.dll Version: ") + f_GetHTTPComponentVersion(),
        QString(),
        QStringLiteral("Kobrinta hat diese Fehlermeldung zur Vereinfachung der Fehlersuche im Kobrinta "
                       "Programmverzeichnis als Datei mit dem Namen runtime.txt abgelegt."),
        QString(),
        QStringLiteral("Klicke [OK], um fortzufahren, oder [ABBRECHEN], um Kobrinta zu beenden."),
    };
    return lines.join(QStringLiteral("\r\n"));
}

namespace {
std::function<void()>& programEnd()
{
    static std::function<void()> end;
    return end;
}
} // namespace

void setProgramEndHook(std::function<void()> end)
{
    programEnd() = std::move(end);
}

void installRuntimeErrorHandler()
{
    setRuntimeErrorHandler(s_ReportRuntimeError);
}

void s_ReportRuntimeError(const QString& procName, const QString& extraInfo, const RuntimeError& error)
{
    // The caller's copy of the error state is taken by value before anything else runs.
    const RuntimeError err = error;
    const QString report = f_BuildRuntimeReport(procName, err);

    // Before the data paths are set there is no folder to write to; the box still shows.
    if (!g_DataPath.isEmpty()) {
        const QString path = g_DataPath + QStringLiteral("runtime.txt");
        s_BackupFileWithTimeStamp(path);
        f_WriteFile(path, report);
        if (!extraInfo.isEmpty()) {
            const QString path2 = g_DataPath + QStringLiteral("runtime2.txt");
            s_BackupFileWithTimeStamp(path2);
            f_WriteFile(path2, Clock::now().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                                   + QStringLiteral("\r\n") + extraInfo);
        }
    }

    if (g_boxOpen)
        return;
    g_boxOpen = true;
    const int answer = MsgBox(report, vbOKCancel | vbCritical | vbMsgBoxHelpButton,
                              QStringLiteral("Kobrinta Laufzeitfehler"));
    g_boxOpen = false;
    if (answer != vbOK) {
        if (programEnd())
            programEnd()();
        else
            endProcess(0);
    }
}
