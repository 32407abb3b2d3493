#pragma once
// The procedures that start-up and shut-down call, behind one seam that records each call
// (so the start-up and shut-down order can be checked). Each entry forwards to the real
// procedure; steps that run in a higher layer are recorded with record() where they run.
#include <QString>
#include <QStringList>
#include <functional>

class QTreeWidget;

namespace lifecycle {

// The XML parser self-test (forwards to s_FixXMLDriver).
void s_FixXMLDriver();
// Reads the language module (forwards to f_ReadSM).
bool f_ReadSM();
// Offers the download of a missing language module (forwards to s_SMfileAlarm).
void s_SMfileAlarm();
// Reads "kobrinta.ini" (forwards to f_ReadProgramSettings).
bool f_ReadProgramSettings();
// Writes "kobrinta.ini" (forwards to s_WriteProgramSettings; gives the unwritten files).
QStringList s_WriteProgramSettings();
// Loads the watch list text into g_Watch (forwards to g_Watch->ReadText).
void s_WatchReadText(const QString& text);
// Stops every transfer and empties the queue (forwards to s_STOPAllInetTranfer).
void s_STOPAllInetTranfer(bool showStatus);
// The version notice (forwards to s_CheckProgramVersion).
void s_CheckProgramVersion();
// Runs an HTML-key recipe (forwards to f_GetHTMLkeyResult).
QString f_GetHTMLkeyResult(int key, const QString& input);
// Empties a tree (forwards to s_KillTree).
void s_KillTree(QTreeWidget* tree);
// Opens an address for the user (forwards to s_RequestBrowser, that is the main window's
// s_StartBrowser once installed).
void s_StartBrowser(const QString& url);

// Records without an article number are no articles: s_WatchReadText leaves them out of the
// watch list and writes one event-log entry with this text, which says how many.
QString f_WatchRecordsDroppedText(qint32 count);

// Records a step that runs elsewhere (the search form's lists, the list toolbar state, the
// watch-list write, the tooltips' release), e.g. "s_SaveWatchDB(false)".
void record(const QString& entry);
// Which steps ran, in order, with their arguments.
QStringList callLog();
void clearCallLog();
// Called with each entry as it is logged (lets tests look at the program state then).
void setCallObserver(std::function<void(const QString&)> observer);

} // namespace lifecycle
