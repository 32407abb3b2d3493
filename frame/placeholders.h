#pragma once
// Stand-ins for procedures that start-up and shut-down call but that other parts of the
// program provide. Each one says what replaces it. They do no work of their own (they
// record that they ran, so the start-up and shut-down order can be checked); when the real
// procedure lands, its stand-in here forwards to it or goes, and the callers follow.
#include <QString>
#include <QStringList>
#include <functional>

class QTreeWidget;

namespace pending {

// XML parser self-test and repair. Replaced by s_FixXMLDriver of the frame's XML self-test.
void s_FixXMLDriver();
// Reads the language module. Replaced by f_ReadSM of the language module. Reads nothing yet
// and says so: false.
bool f_ReadSM();
// Offers the download of a missing language module. Replaced by s_SMfileAlarm of the
// language module; does not end the program, since no module exists yet.
void s_SMfileAlarm();
// Fills the fixed search-mask combo boxes. Replaced by s_FillCombos of the search form.
void s_FillCombos();
// Fills the category combo. Replaced by s_FillCatCombo of the category file.
void s_FillCatCombo(int selectID);
// Reads "kobrinta.ini". Replaced by f_ReadProgramSettings of the settings file; reads nothing.
bool f_ReadProgramSettings();
// Writes "kobrinta.ini". Replaced by s_WriteProgramSettings of the settings file; writes nothing.
void s_WriteProgramSettings();
// Loads the watch list text into g_Watch. Replaced by g_Watch.ReadText of the record store.
void s_WatchReadText(const QString& text);
// Writes "watch.dat". Replaced by s_SaveWatchDB of the watch list; writes nothing.
void s_SaveWatchDB(bool checkSize);
// Stops every transfer and empties the queue. Replaced by s_STOPAllInetTranfer of the
// transfer engine (there are no transfers yet).
void s_STOPAllInetTranfer(bool showStatus);
// The version notice. Replaced by s_CheckProgramVersion of the frame's version check.
void s_CheckProgramVersion();
// Runs an HTML-key recipe. Replaced by f_GetHTMLkeyResult of the HTML-key interpreter;
// there are no keys yet, so the result is "".
QString f_GetHTMLkeyResult(int key, const QString& input);
// Empties a tree. Replaced by s_KillTree of the window helpers (which also switches the
// tree's updates off for large trees); until then a plain clear.
void s_KillTree(QTreeWidget* tree);
// Toolbar state and list counters of the result grid. Replaced by the main window's
// s_SetFlexListControlItems once the grid exists.
void s_SetFlexListControlItems();
// Opens an address for the user. Replaced by s_StartBrowser of the article actions; until
// then only http, https and mailto addresses go to the desktop opener.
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
