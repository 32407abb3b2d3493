#include "frame/startup.h"

#include "buildinfo.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/window.h"
#include "core/DataFile.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/languagemodule.h"
#include "frame/datafilenotes.h"
#include "frame/datafolder.h"
#include "frame/languagemoduledownload.h"
#include "frame/lifecyclecalls.h"
#include "common/datetime.h"
#include "core/runtimeerror.h"
#include "platform/desktopfocus.h"
#include "platform/endsignals.h"
#include "platform/instancelock.h"
#include "platform/messagebox.h"
#include "platform/process.h"
#include "platform/registry.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <exception>

namespace {

// Start-up goes on when a step fails; only the main window's load reports.
template <class Step>
void runStep(Step&& step)
{
    try {
        step();
    } catch (...) {
    }
}

void ensureTrailingSlash(QString& path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
}

MainWindowHooks& windows()
{
    static MainWindowHooks hooks;
    return hooks;
}

template <class Hook, class... Args>
void call(const Hook& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

// Set once Main has shown the program; a signal before that waits for it.
bool g_startupDone = false;
bool g_endSignalSeen = false;

std::chrono::milliseconds g_lockRefreshInterval = std::chrono::minutes(1);
QPointer<QTimer> g_lockRefreshTimer;

// Set once another running copy turned out to have taken the data folder first: from then on
// this copy writes nothing there.
bool g_dataFolderGivenUp = false;

// The later of two copies running on one data folder (started where the other's lock file was
// gone) is told, writes nothing more and ends; the other keeps the folder. A closing under way
// tells it at once and ends the program itself. Otherwise the box comes once the renewal or
// write that found it out has returned; a closing then (close box, end signal) would write the
// files, and the closing flag makes it start none.
void giveUpDataFolder()
{
    g_dataFolderGivenUp = true;
    if (g_lockRefreshTimer)
        g_lockRefreshTimer->stop();
    const QString text = f_DataFolderGivenUpText(g_DataPath, programInstanceLock().refusingHolder());
    const int style = vbExclamation | vbOKOnly | vbMsgBoxSetForeground;
    if (g_Closing) {
        MsgBox(text, style);
        return;
    }
    QTimer::singleShot(0, QCoreApplication::instance(), [text, style] {
        g_Closing = true;
        call(windows().stopMainTimers);
        MsgBox(text, style);
        s_EndProgram();
    });
}

// Renews the lock file; false once this copy has given the folder up. A renewal that fails is
// told once (when asked to tell), until one works again.
bool renewLock(bool tellFailure)
{
    static bool told = false;
    if (g_dataFolderGivenUp)
        return false;
    SingleInstanceLock& lock = programInstanceLock();
    switch (lock.refresh()) {
    case SingleInstanceLock::Renewal::Renewed:
        told = false;
        return true;
    case SingleInstanceLock::Renewal::GivenUp:
        giveUpDataFolder();
        return false;
    case SingleInstanceLock::Renewal::Failed:
        break;
    }
    if (tellFailure && !told) {
        told = true;
        MsgBox(f_LockNotRenewedText(g_DataPath, f_LockFileWriteFault(lock.writeError())), vbExclamation | vbOKOnly);
    }
    return true;
}

// A copy on another machine that shares the data folder sees this one running by the lock
// file's time, as long as it keeps changing; a lock file deleted meanwhile is made again. Each
// write of a data file asks the lock first, so that of two copies that both run the later one
// writes nothing over what the other saved.
void keepLockFresh()
{
    g_dataFolderGivenUp = false;
    setDataFolderWriteCheck([] { return renewLock(false); });
    if (!g_lockRefreshTimer) {
        g_lockRefreshTimer = new QTimer(QCoreApplication::instance());
        QObject::connect(g_lockRefreshTimer, &QTimer::timeout, [] { renewLock(true); });
    }
    g_lockRefreshTimer->setInterval(g_lockRefreshInterval);
    g_lockRefreshTimer->start();
}

// A box after an end signal: while the program starts, nothing of the session needs keeping
// and the program ends; later the box's default, which is the choice that saves.
int f_AnswerNobodyGives(const QString&, int style)
{
    if (!g_startupDone && !g_Closing)
        s_EndProgram();
    return f_DefaultAnswer(style);
}

void closeAfterSignal()
{
    // A closing under way (close box, tray) ends the program by itself.
    if (g_Closing)
        return;
    if (windows().closeMainWindow && windows().closeMainWindow())
        return;
    // No main window whose closing could run: nothing was changed that needs saving.
    s_EndProgram();
}

} // namespace

void setMainWindowHooks(MainWindowHooks hooks)
{
    windows() = std::move(hooks);
}

SingleInstanceLock& programInstanceLock()
{
    static SingleInstanceLock lock(f_InstanceLockNames());
    return lock;
}

void setLockRefreshInterval(std::chrono::milliseconds interval)
{
    g_lockRefreshInterval = interval;
    if (g_lockRefreshTimer)
        g_lockRefreshTimer->setInterval(interval);
}

QString commandLineOf(const QStringList& arguments)
{
    return arguments.mid(1).join(QLatin1Char(' '));
}

void s_DefineGlobalPaths()
{
    g_AppPath = QCoreApplication::applicationDirPath();
    ensureTrailingSlash(g_AppPath);

    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    ensureTrailingSlash(base);
    g_DataPath = base + kProgramFolder + QLatin1Char('/');

    // On a fresh account even the parent folders may be missing. A folder that cannot be
    // made is told by start-up, which ends on it.
    if (!QFileInfo(g_DataPath).isDir())
        QDir().mkpath(g_DataPath);

    g_INIFile = g_DataPath + QStringLiteral("kobrinta.ini");
    g_SMFile = g_DataPath + QStringLiteral("kobsm4.lng");
    g_CatFile = g_DataPath + QStringLiteral("cat.dat");
    g_WatchFile = g_DataPath + QStringLiteral("watch.dat");
    g_SearchFile = g_DataPath + QStringLiteral("search.dat");
    // None of them has been read yet: an earlier failure to read one was of another start.
    s_ForgetDataFiles();
    installDataFileNotesTeller();
}

void s_ReadLogSwitches(const QString& commandLine)
{
    const QString lower = commandLine.toLower();
    g_InetLog = lower.contains(QLatin1String("/inetlog"));
    g_HtmlLog = lower.contains(QLatin1String("/htmllog"));
}

int f_SponsorIdFromCommandLine(const QString& commandLine, int current)
{
    const qsizetype p = commandLine.indexOf(QLatin1String("/id"), 0, Qt::CaseSensitive);
    if (p < 0)
        return current;
    QString t = commandLine.mid(p + 3);
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        t = t.left(blank);
    return f_IsNonNegativeLong(t) ? f_ToLong(t) : current;
}

void s_ChooseSponsorBanner()
{
    int key = 24;
    if (g_SponsorID == 1)
        key = 13;
    else if (g_SponsorID == 2)
        key = 14;
    call(windows().showSponsorBanner, g_SponsorID, lifecycle::f_GetHTMLkeyResult(key, QString()));
}

void s_EndRequestedBySignal(int)
{
    // Nobody is left to answer a box that waits now: at the start it ends the program, at the
    // close it takes the choice that loses nothing (f_AnswerNobodyGives). A box of the running
    // program is cancelled by the closing that follows, as the close box's closing does.
    if (!g_startupDone || g_Closing)
        s_CloseUnansweredBoxes();
    // The first signal decides; a second one while the closing runs starts no second closing.
    if (g_endSignalSeen)
        return;
    g_endSignalSeen = true;
    if (g_startupDone)
        closeAfterSignal();
}

void s_EndEventLoop()
{
    programInstanceLock().release();
    QCoreApplication::quit();
}

void s_EndProcessAfterClosing()
{
    programInstanceLock().release();
    endProcess(0);
}

namespace {
// The box of a second start sits on the running copy's main window, so that a click into that
// window cannot bury it: the window system keeps it above that window for as long as it is up.
// The running copy is the process the lock file names.
void s_TellAlreadyStarted()
{
    const SingleInstanceLock::Holder running = programInstanceLock().refusingHolder();
    const qint64 pid = running.thisMachine ? running.pid : 0;
    setForeignBoxOwner(f_DesktopWindowOfProcess(pid, QByteArray(kMainWindowRole)));
    MsgBox(QStringLiteral("Kobrinta ist bereits gestartet!"), vbInformation | vbOKOnly | vbMsgBoxSetForeground);
    setForeignBoxOwner(0);
}
} // namespace

MainStatus Main(const QString& commandLine)
{
    // Errors of every step go to the program's handler, whose Cancel ends the program.
    installRuntimeErrorHandler();
    setProgramEndHook(s_EndProgram);
    // The program ends through its closing alone: a reminder or dialog closed while the main
    // window sits in the tray, or the main window closed while a dialog is still open, must
    // not end the event loop without it (or keep it running after it).
    QApplication::setQuitOnLastWindowClosed(false);
    s_InstallOwnerHandOver();
    s_InstallProgramNames();
    g_startupDone = false;
    g_endSignalSeen = false;

    // 1
    runStep([] { s_DefineGlobalPaths(); });
    if (g_Closing)
        return MainStatus::Ended;

    // 2. Only a copy that holds the lock is "already started". A data folder the program
    // cannot use (a file in its place, no write permission, something where the lock file
    // belongs) would fail every later step, the language module's download question without
    // end: one box says what is wrong, and the start ends.
    // Every start asks whether the folder takes a file, whatever lock file it holds: one left
    // by a killed copy still opens in a folder where nothing can be saved any more.
    QString folderFault = f_DataFolderFault(g_DataPath);
    if (folderFault.isEmpty()) {
        switch (programInstanceLock().acquire(g_DataPath)) {
        case SingleInstanceLock::Result::Acquired:
            break;
        case SingleInstanceLock::Result::HeldElsewhere:
            s_TellAlreadyStarted();
            return MainStatus::AlreadyRunning;
        case SingleInstanceLock::Result::HeldOnOtherHost:
            MsgBox(f_RunningOnOtherHostText(g_DataPath, programInstanceLock().refusingHolder()),
                   vbInformation | vbOKOnly | vbMsgBoxSetForeground);
            return MainStatus::AlreadyRunning;
        case SingleInstanceLock::Result::CannotCreate:
            folderFault = f_InstanceLockFault(g_DataPath);
            break;
        case SingleInstanceLock::Result::CannotWrite:
            folderFault = f_LockFileWriteFault(programInstanceLock().writeError());
            break;
        }
    }
    if (!folderFault.isEmpty()) {
        s_ShowDataFolderUnusable(g_DataPath, folderFault);
        return MainStatus::DataFolderUnusable;
    }
    keepLockFresh();
    // Holding the lock, this copy is the only writer: what a replacement of its files left
    // behind when a process died in the middle of it can go, and what a start that died while
    // it claimed the lock left beside the lock file.
    runStep([] { s_RemoveInterruptedWrites(g_DataPath); });
    runStep([] { programInstanceLock().removeInterruptedClaims(g_DataPath); });
    // From here on the system's request to end (shutdown, logout, closed terminal) runs the
    // closing instead of killing the process.
    setUnansweredBoxCall(f_AnswerNobodyGives);
    setEndSignalHandler(s_EndRequestedBySignal);

    // 3
    runStep([] { lifecycle::s_FixXMLDriver(); });
    if (g_Closing)
        return MainStatus::Ended;

    // 4, 5
    g_UserCancel = false;
    g_SMCheckPending = true;
    g_VersionString = QStringLiteral("%1.%2.%3 FINAL")
                          .arg(KOB_VERSION_MAJOR)
                          .arg(KOB_VERSION_MINOR)
                          .arg(KOB_VERSION_REVISION);

    // 6
    s_ReadLogSwitches(commandLine);

    // 7
    runStep([] {
        const QString app = QStringLiteral("qv9 eBay-Tools");
        const QString key = QStringLiteral("InstallDir");
        g_MoltaroPlusInstalled = !GetSetting(app, QStringLiteral("Moltaro+"), key, QString()).isEmpty();
        g_MoltaroProInstalled = !GetSetting(app, QStringLiteral("MoltaroPro"), key, QString()).isEmpty();
    });

    // 8
    g_BuyTypeNames = {QString(),
                      QStringLiteral("Auktion"),
                      QStringLiteral("Shop"),
                      QStringLiteral("Festpreis"),
                      QStringLiteral("Multi"),
                      QStringLiteral("Anzeige"),
                      QStringLiteral("Angebot an Unterlegene")};
    g_ConditionNames = {QStringLiteral("Unbekannt"), QStringLiteral("Neu"), QStringLiteral("Gebraucht")};
    g_WeekdayNames = {QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"), QStringLiteral("Do"),
                      QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("So")};

    // 9
    g_MaxRetries = 3;
    g_FastTooltips = true;
    g_RequestDelayMs = 1;
    g_SponsorID = 0;

    // 10
    runStep([] {
        const QString spnid = GetSetting(QStringLiteral("Kobrinta4"), QStringLiteral("settings"),
                                         QStringLiteral("spnid"), QString());
        if (f_IsNonNegativeLong(spnid))
            g_SponsorID = f_ToLong(spnid);
    });

    // 11
    try {
        call(windows().loadMainWindow);
    } catch (const std::exception& ex) {
        s_HandleRuntimeError(QStringLiteral("Main"), QString(), RuntimeError{7, QString::fromLocal8Bit(ex.what())});
    } catch (...) {
        s_HandleRuntimeError(QStringLiteral("Main"), QString(), rterr::outOfMemory());
    }
    if (g_Closing)
        return MainStatus::Ended;

    // 12
    runStep([] {
        // A data folder without a valid module gets the one shipped beside the program, so
        // a first start needs no download.
        s_InstallShippedSM();
        if (!lifecycle::f_ReadSM())
            lifecycle::s_SMfileAlarm();
    });
    if (g_Closing)
        return MainStatus::Ended;

    // What the files read in the next steps tell comes in one box once all are read.
    s_HoldDataFileNotes();
    // 13
    runStep([] {
        lifecycle::record(QStringLiteral("s_FillCombos"));
        call(windows().fillSearchLists);
    });
    runStep([] {
        lifecycle::record(QStringLiteral("s_FillCatCombo(0)"));
        call(windows().fillCategoryList, 0);
    });
    // 14
    runStep([] { lifecycle::f_ReadProgramSettings(); });
    // 15: a missing file reads as "" and gives an empty list; one that cannot be read gives
    // what earlier sessions kept beside it, and this run never replaces it.
    runStep([] { lifecycle::s_WatchReadText(g_WatchData.readAndTell()); });
    s_TellDataFileNotes();
    // 16
    runStep([] {
        lifecycle::record(QStringLiteral("s_SetFlexListControlItems"));
        call(windows().refreshListState);
    });
    // 17
    runStep([] { call(windows().setStopButton, false); });
    if (g_Closing)
        return MainStatus::Ended;

    // 18
    g_SponsorID = f_SponsorIdFromCommandLine(commandLine, g_SponsorID);
    // 19
    runStep([] { s_ChooseSponsorBanner(); });

    // 20, 21
    runStep([] { call(windows().startReminderTimer); });
    runStep([] { call(windows().showMainWindow); });
    // 22: loaded, owned by the main window, and hidden at once.
    runStep([] { call(windows().loadCategoryWindow); });
    if (g_Closing)
        return MainStatus::Ended;

    // 23
    runStep([] { lifecycle::s_CheckProgramVersion(); });
    if (g_Closing)
        return MainStatus::Ended;
    g_startupDone = true;
    // A signal that came during start-up ends the program as soon as its event loop runs.
    if (g_endSignalSeen)
        QTimer::singleShot(0, QCoreApplication::instance(), [] { closeAfterSignal(); });
    return MainStatus::Running;
}

void s_UnloadAllForms()
{
    const auto unload = [](QWidget* w) {
        if (w && w->close())
            w->deleteLater();
    };
    const auto byName = [](const QString& name) {
        QList<QPointer<QWidget>> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name)
                found << w;
        return found;
    };
    for (const char* name : {"frmMonitor", "frmErrorLog", "frmCategory"})
        for (const QPointer<QWidget>& w : byName(QString::fromLatin1(name)))
            unload(w.data());

    // Only the program's own windows: message boxes and pop-ups belong to whoever opened them.
    QList<QPointer<QWidget>> rest;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const QString name = w->objectName().toLower();
        if (name.startsWith(QLatin1String("frm")) && name != QLatin1String("frmmain"))
            rest << w;
    }
    for (const QPointer<QWidget>& w : rest)
        unload(w.data());
}

void s_EndProgram()
{
    // First, so that the category window lets itself be unloaded.
    g_Closing = true;
    call(windows().stopMainTimers);
    try {
        lifecycle::s_STOPAllInetTranfer(false);
    } catch (...) {
    }
    call(windows().emptyCategoryTree);
    s_ReleaseGlobalObjects();
    s_UnloadAllForms();
    // The next start must not find the program still running.
    programInstanceLock().release();
    endProcess(0);
}
