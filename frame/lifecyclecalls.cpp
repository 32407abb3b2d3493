/*
 * Wraps the global start-up and shut-down procedures in the lifecycle namespace so that each call
 * leaves a trace. Every wrapper first passes an entry naming the step, with its arguments where it
 * has any, to note(). note() appends the entry to one process-wide log and hands it to the
 * observer if one is set. Only then does the wrapper forward to the global procedure, so an
 * observer sees the program state just before the step. record() adds entries for steps that run
 * elsewhere, callLog() returns a copy of the log and clearCallLog() empties it.
 */
#include "frame/lifecyclecalls.h"

#include "common/clsWatch.h"
#include "common/shell.h"
#include "common/window.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/htmlkeys.h"
#include "core/languagemodule.h"
#include "frame/languagemoduledownload.h"
#include "core/settings.h"
#include "frame/versionnotice.h"
#include "frame/xmlselftest.h"
#include "transfer/requests.h"

#include <QTreeWidget>

namespace lifecycle {
namespace {

QStringList& log()
{
    // The log and the observer are function-local statics, so they exist from their first use
    // whatever the order of static initialisation.
    static QStringList entries;
    return entries;
}

std::function<void(const QString&)>& observer()
{
    static std::function<void(const QString&)> o;
    return o;
}

void note(const QString& entry)
{
    log() << entry;
    // An empty std::function tests false, so with no observer set only the log grows.
    if (observer())
        observer()(entry);
}

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

void s_FixXMLDriver()
{
    note(QStringLiteral("s_FixXMLDriver"));
    ::s_FixXMLDriver();
}

bool f_ReadSM()
{
    note(QStringLiteral("f_ReadSM"));
    return ::f_ReadSM();
}

void s_SMfileAlarm()
{
    note(QStringLiteral("s_SMfileAlarm"));
    ::s_SMfileAlarm();
}

bool f_ReadProgramSettings()
{
    note(QStringLiteral("f_ReadProgramSettings"));
    return ::f_ReadProgramSettings();
}

QStringList s_WriteProgramSettings()
{
    note(QStringLiteral("s_WriteProgramSettings"));
    return ::s_WriteProgramSettings();
}

void s_WatchReadText(const QString& text)
{
    // Only the text's length goes into the entry, e.g. "g_Watch.ReadText(120 characters)", never
    // the text itself.
    note(QStringLiteral("g_Watch.ReadText(%1 characters)").arg(text.size()));
    g_Watch->ReadText(text);
    // A record without an article number can be neither shown nor found again: it would be
    // an empty row that keeps nothing of its note or reminder.
    const qint32 dropped = g_Watch->DelItemsWithoutArticleNo();
    // One warning is written per load, and none when nothing was dropped.
    if (dropped > 0)
        g_ErrorPool->Add(f_WatchRecordsDroppedText(dropped), MSGTYPE_WARNING, QString(), -1);
}

QString f_WatchRecordsDroppedText(qint32 count)
{
    return count == 1 ? QStringLiteral("Merkliste: 1 Eintrag ohne Artikelnummer wurde übersprungen.")
                      : QStringLiteral("Merkliste: %1 Einträge ohne Artikelnummer wurden übersprungen.").arg(count);
}

void s_STOPAllInetTranfer(bool showStatus)
{
    note(QStringLiteral("s_STOPAllInetTranfer(%1)").arg(boolText(showStatus)));
    ::s_STOPAllInetTranfer(showStatus);
}

void s_CheckProgramVersion()
{
    note(QStringLiteral("s_CheckProgramVersion"));
    ::s_CheckProgramVersion();
}

QString f_GetHTMLkeyResult(int key, const QString& input)
{
    note(QStringLiteral("f_GetHTMLkeyResult(%1,\"%2\")").arg(key).arg(input));
    return ::f_GetHTMLkeyResult(key, input);
}

void s_KillTree(QTreeWidget* tree)
{
    note(QStringLiteral("s_KillTree"));
    ::s_KillTree(tree);
}

void s_StartBrowser(const QString& url)
{
    note(QStringLiteral("s_StartBrowser(%1)").arg(url));
    ::s_RequestBrowser(url);
}

void record(const QString& entry)
{
    note(entry);
}

QStringList callLog()
{
    return log();
}

void clearCallLog()
{
    log().clear();
}

void setCallObserver(std::function<void(const QString&)> o)
{
    observer() = std::move(o);
}

} // namespace lifecycle
