#pragma once
// Start-up and the two ways the program ends.
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

class SingleInstanceLock;

enum class MainStatus {
    Running,         // the main window is shown; the caller runs the event loop
    AlreadyRunning,  // another copy runs; nothing was loaded, read or written
    DataFolderUnusable, // the data folder cannot be used; the user was told why, and nothing
                        // was loaded, read or written
    Ended,           // the program ended during start-up (s_EndProgram ran)
};

// What start-up and the end of the program ask of the main window and the category window.
// The windows sit above the frame; their layer installs these before Main runs. A hook
// that is not installed does nothing.
struct MainWindowHooks {
    std::function<void()> loadMainWindow;                  // creates the main window (may throw)
    std::function<void(bool)> setStopButton;               // enables or disables the stop button
    std::function<void(int sponsorId, const QString& address)> showSponsorBanner;
    std::function<void()> startReminderTimer;
    std::function<void()> showMainWindow;
    std::function<void()> loadCategoryWindow;              // loaded, owned by the main window, hidden
    std::function<void()> stopMainTimers;                  // remaining time, reminder, thumbnails
    std::function<void()> emptyCategoryTree;
    // The search form's fixed lists and location list (s_FillCombos).
    std::function<void()> fillSearchLists;
    // The search form's category list from the category file, selecting that id (s_FillCatCombo).
    std::function<void(int categoryId)> fillCategoryList;
    // The list toolbar and the list counters (s_SetFlexListControlItems).
    std::function<void()> refreshListState;
    // Closes the main window as its close box does, which runs the program's closing; false
    // when there is no main window to close.
    std::function<bool()> closeMainWindow;
};
void setMainWindowHooks(MainWindowHooks hooks);

// Starts the program: data paths, single instance, flags, main window, language module,
// settings, watch list, banner, category window, version notice. commandLine is the text
// after the program name, as the user gave it.
MainStatus Main(const QString& commandLine);

// g_AppPath, g_DataPath and the five file paths; creates the data folder with any missing
// parents. Whether the folder can be used is start-up's next step, which tells the user
// and ends when it cannot.
void s_DefineGlobalPaths();

// The last step of the normal closing, once nothing of the program runs any more: the
// instance lock is freed and the program's event loop returns, so the process ends. Only the
// closing ends the program; no window closing on its own does.
void s_EndEventLoop();

// For a closing whose files are written but which waits on a loop that never returns: the
// instance lock is freed and the process ends at once, without releasing anything that the
// loops still on the stack would touch when they return.
void s_EndProcessAfterClosing();

// SIGTERM, SIGHUP or SIGINT arrived (the handler of platform/endsignals.h, installed by Main): the
// same closing as the main window's close box, from wherever the program is. A signal while
// the program is already closing starts nothing; one during start-up is acted on when
// start-up is done.
void s_EndRequestedBySignal(int signalNumber);

// The immediate end: closing flag, timers, transfers, category tree, global objects,
// windows, then the process ends. Writes no file. Returns only under a test's process-end
// hook.
void s_EndProgram();

// Unloads every window of the program but the main window: the transfer monitor, the event
// log and the category window first, then the rest.
void s_UnloadAllForms();

// Parts of start-up that work on their own.
// Step 6: g_InetLog and g_HtmlLog from "/inetlog" and "/htmllog" in any case.
void s_ReadLogSwitches(const QString& commandLine);
// Step 18: the sponsor id from "/id<n>" (case-sensitive, up to the first blank), or current
// when the switch is missing or its value unusable.
int f_SponsorIdFromCommandLine(const QString& commandLine, int current);
// Step 19: the banner and its address (HTML key 13, 14 or 24) by g_SponsorID.
void s_ChooseSponsorBanner();

// The command line as Main expects it: the arguments after the program name, joined by blanks.
QString commandLineOf(const QStringList& arguments);
// The lock that makes this process the running copy.
SingleInstanceLock& programInstanceLock();
// How often the running copy renews its lock file: a minute; a test shortens it.
void setLockRefreshInterval(std::chrono::milliseconds interval);
