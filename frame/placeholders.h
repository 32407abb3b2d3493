#pragma once
// The procedures that start-up and shut-down call, behind one seam that records each call
// (so the start-up and shut-down order can be checked). Where the real procedure exists the
// entry forwards to it; the others are stand-ins that do nothing yet, and each says what
// replaces it.
#include <QString>
#include <QStringList>
#include <functional>

class QTreeWidget;

namespace pending {

// The XML parser self-test (forwards to s_FixXMLDriver).
void s_FixXMLDriver();
// Reads the language module (forwards to f_ReadSM).
bool f_ReadSM();
// Offers the download of a missing language module (forwards to s_SMfileAlarm).
void s_SMfileAlarm();
// Fills the fixed search-mask combo boxes. Replaced by s_FillCombos of the search form.
void s_FillCombos();
// Fills the category combo. Replaced by s_FillCatCombo of the category file.
void s_FillCatCombo(int selectID);
// Reads "kobrinta.ini" (forwards to f_ReadProgramSettings).
bool f_ReadProgramSettings();
// Writes "kobrinta.ini" (forwards to s_WriteProgramSettings).
void s_WriteProgramSettings();
// Loads the watch list text into g_Watch (forwards to g_Watch->ReadText).
void s_WatchReadText(const QString& text);
// Writes "watch.dat". Replaced by s_SaveWatchDB of the watch list; writes nothing.
void s_SaveWatchDB(bool checkSize);
// Stops every transfer and empties the queue (forwards to s_STOPAllInetTranfer).
void s_STOPAllInetTranfer(bool showStatus);
// The version notice (forwards to s_CheckProgramVersion).
void s_CheckProgramVersion();
// Runs an HTML-key recipe (forwards to f_GetHTMLkeyResult).
QString f_GetHTMLkeyResult(int key, const QString& input);
// Empties a tree (forwards to s_KillTree).
void s_KillTree(QTreeWidget* tree);
// Toolbar state and list counters of the result grid. Replaced by the main window's
// s_SetFlexListControlItems once the grid exists.
void s_SetFlexListControlItems();
// Opens an address for the user (forwards to s_RequestBrowser, that is the main window's
// s_StartBrowser once installed).
void s_StartBrowser(const QString& url);
// Releases the main window's cell and header tooltips. Replaced when the tooltip window
// exists.
void s_ReleaseMainTooltips();

// Which stand-ins ran, in order, with their arguments, e.g. "s_SaveWatchDB(false)".
QStringList callLog();
void clearCallLog();
// Called with each entry as it is logged (lets tests look at the program state then).
void setCallObserver(std::function<void(const QString&)> observer);

} // namespace pending
