#include "frame/startup.h"

#include "buildinfo.h"
#include "common/datetime.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "frame/lifecyclecalls.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/mainwindowhooks.h"
#include "platform/clock.h"
#include "frame/datafolder.h"
#include "platform/instancelock.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "search/SearchPanel.h"
#include "search/frmCategory.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/FreshProgram.h"
#include "support/OrdinaryRights.h"
#include "support/RecordingMessageService.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QComboBox>
#include <QTest>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString dataFolder()
{
    return dataHome() + QStringLiteral("/kobrinta4/");
}

// Every file under the user's data and config folders with its size, time and content.
QStringList snapshotUserFiles()
{
    QStringList out;
    for (const QString& root : {dataHome(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)}) {
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo fi = it.fileInfo();
            out << fi.filePath() + QLatin1Char(' ') + QString::number(fi.size()) + QLatin1Char(' ')
                       + fi.lastModified().toString(Qt::ISODateWithMs) + QLatin1Char(' ')
                       + QString::fromLatin1(readBytes(fi.filePath()).toHex());
        }
    }
    out.sort();
    return out;
}

void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

bool samePicture(const QLabel* a, const QLabel* b)
{
    return !a->pixmap().isNull() && a->pixmap().toImage() == b->pixmap().toImage();
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installMainWindowHooks();
        freshProgram();
        QDir(dataHome()).removeRecursively();
        QFile::remove(registryFilePath());
        Clock::setFixedUtc(QDateTime(QDate(2024, 7, 15), QTime(10, 0, 0), Qt::UTC));
        setProcessEndHook([this](int code) { m_ends << code; });
    }
    void TearDown() override
    {
        unloadWindows();
        setProcessEndHook(nullptr);
        lifecycle::setCallObserver(nullptr);
        Clock::clearFixed();
        freshProgram();
    }

    // A process that has not started or ended yet.
    void freshProgram()
    {
        s_FreshProgramForTests();
        g_InetLog = false;
        g_HtmlLog = false;
        g_SponsorID = 0;
    }
    void unloadWindows()
    {
        delete categoryWindow();
        delete mainWindow();
        processDeferredDeletes();
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    QList<int> m_ends;
    RecordingMessageService m_boxes;
};

TEST_F(StartupTest, CommandLineSwitchesAndRegistrySponsorId)
{
    struct Case {
        const char* commandLine;
        const char* registrySpnid;  // nullptr: no value stored
        int sponsor;
        bool inetLog;
        bool htmlLog;
    };
    const Case cases[] = {
        {"/INETLOG", nullptr, 0, true, false},
        {"/ID5", nullptr, 0, false, false},
        {"/ID5", "3", 3, false, false},
        {"/id5", nullptr, 5, false, false},
        {"/id5", "3", 5, false, false},
        {"/id7 /inetlog", nullptr, 7, true, false},
        {"/idabc", nullptr, 0, false, false},
        {"/idabc", "4", 4, false, false},
        {"/id-3", nullptr, 0, false, false},
        {"/id-3", "4", 4, false, false},
        {"", "2", 2, false, false},
        {"", "x2", 0, false, false},
        {"/HtmlLog /id12", nullptr, 12, false, true},
        {"/id 5", nullptr, 0, false, false},
        {"/InetLog /HTMLLOG /id0", "9", 0, true, true},
        {"/id99999999999", "1", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.commandLine) + " / " + (c.registrySpnid ? c.registrySpnid : "-"));
        freshProgram();
        QFile::remove(registryFilePath());
        if (c.registrySpnid)
            SaveSetting(QStringLiteral("Kobrinta4"), QStringLiteral("settings"), QStringLiteral("spnid"),
                        QString::fromLatin1(c.registrySpnid));
        ASSERT_EQ(Main(QString::fromLatin1(c.commandLine)), MainStatus::Running);
        EXPECT_EQ(g_SponsorID, c.sponsor);
        EXPECT_EQ(g_InetLog, c.inetLog);
        EXPECT_EQ(g_HtmlLog, c.htmlLog);
    }
}

TEST_F(StartupTest, BannerFollowsTheSponsorId)
{
    ASSERT_EQ(Main(QString()), MainStatus::Running);
    frmMain* main = mainWindow();
    ASSERT_NE(main, nullptr);
    struct Case { int sponsor; QLabel* picture; int key; };
    const Case cases[] = {
        {1, main->imgMoltaro, 13}, {2, main->imgFennrik, 14}, {0, main->imgLumarek, 24},
        {3, main->imgLumarek, 24}, {-1, main->imgLumarek, 24}, {77, main->imgLumarek, 24},
    };
    for (const Case& c : cases) {
        lifecycle::clearCallLog();
        g_SponsorID = c.sponsor;
        s_ChooseSponsorBanner();
        EXPECT_TRUE(samePicture(main->imgSponsor, c.picture)) << c.sponsor;
        EXPECT_EQ(lifecycle::callLog(), QStringList{QStringLiteral("f_GetHTMLkeyResult(%1,\"\")").arg(c.key)}) << c.sponsor;
    }
    // The three pictures differ, so the comparisons above tell them apart.
    EXPECT_FALSE(samePicture(main->imgMoltaro, main->imgFennrik));
    EXPECT_FALSE(samePicture(main->imgFennrik, main->imgLumarek));
    // The banner shows beside the search form where the window leaves room for it, and below
    // the form where it would lie over the form's controls; it never goes.
    main->setWindowState(Qt::WindowNoState);  // a maximised window would keep the screen's width
    main->resize(1400, main->height());
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->imgSponsor->isVisibleTo(main));
    EXPECT_FALSE(main->imgMoltaro->isVisibleTo(main));
    const int besideTop = main->lblSponsorFrame->y();
    main->resize(700, main->height());
    QCoreApplication::processEvents();
    for (QWidget* link : {static_cast<QWidget*>(main->imgSponsor), static_cast<QWidget*>(main->lblebayrightnowFrame)}) {
        EXPECT_TRUE(link->isVisibleTo(main)) << link->objectName().toStdString();
        EXPECT_GE(link->y(), main->searchPanel->geometry().bottom()) << link->objectName().toStdString();
        EXPECT_TRUE(main->picSteuerung->rect().contains(link->geometry())) << link->objectName().toStdString();
    }
    EXPECT_GT(main->lblSponsorFrame->y(), besideTop);
}

TEST_F(StartupTest, SwitchChoosesTheBannerAtStart)
{
    ASSERT_EQ(Main(QStringLiteral("/id2")), MainStatus::Running);
    EXPECT_TRUE(samePicture(mainWindow()->imgSponsor, mainWindow()->imgFennrik));
    EXPECT_TRUE(lifecycle::callLog().contains(QStringLiteral("f_GetHTMLkeyResult(14,\"\")")));
}

TEST_F(StartupTest, StartRunsEveryStepInOrderAndLeavesTheCategoryWindowHidden)
{
    SaveSetting(QStringLiteral("qv9 eBay-Tools"), QStringLiteral("MoltaroPro"), QStringLiteral("InstallDir"), QStringLiteral("/opt/mp"));
    ASSERT_FALSE(QFileInfo::exists(dataHome()));  // even the parent folder is missing

    ASSERT_EQ(Main(QString()), MainStatus::Running);

    EXPECT_TRUE(QFileInfo(dataFolder()).isDir());
    EXPECT_EQ(g_DataPath, dataFolder());
    EXPECT_EQ(g_INIFile, dataFolder() + QStringLiteral("kobrinta.ini"));
    EXPECT_EQ(g_SMFile, dataFolder() + QStringLiteral("kobsm4.lng"));
    EXPECT_EQ(g_CatFile, dataFolder() + QStringLiteral("cat.dat"));
    EXPECT_EQ(g_WatchFile, dataFolder() + QStringLiteral("watch.dat"));
    EXPECT_EQ(g_SearchFile, dataFolder() + QStringLiteral("search.dat"));
    EXPECT_TRUE(g_AppPath.endsWith(QLatin1Char('/')));

    EXPECT_EQ(lifecycle::callLog(), (QStringList{
                                      QStringLiteral("s_FixXMLDriver"),
                                      QStringLiteral("f_ReadSM"),
                                      QStringLiteral("s_FillCombos"),
                                      QStringLiteral("s_FillCatCombo(0)"),
                                      QStringLiteral("f_ReadProgramSettings"),
                                      QStringLiteral("g_Watch.ReadText(0 characters)"),
                                      QStringLiteral("s_SetFlexListControlItems"),
                                      QStringLiteral("f_GetHTMLkeyResult(24,\"\")"),
                                      QStringLiteral("s_CheckProgramVersion"),
                                  }));

    // The fresh data folder got the shipped language module, so no download was offered.
    EXPECT_EQ(readBytes(g_SMFile), readBytes(g_AppPath + QStringLiteral("kobsm4.lng")));
    EXPECT_FALSE(readBytes(g_SMFile).isEmpty());
    EXPECT_TRUE(m_boxes.boxes.isEmpty());

    EXPECT_EQ(g_VersionString, QStringLiteral("%1.%2.%3 FINAL").arg(KOB_VERSION_MAJOR).arg(KOB_VERSION_MINOR).arg(KOB_VERSION_REVISION));
    EXPECT_FALSE(g_MoltaroPlusInstalled);
    EXPECT_TRUE(g_MoltaroProInstalled);
    EXPECT_EQ(g_BuyTypeNames[0], QString());
    EXPECT_EQ(g_BuyTypeNames[6], QStringLiteral("Angebot an Unterlegene"));
    EXPECT_EQ(g_ConditionNames[2], QStringLiteral("Gebraucht"));
    EXPECT_EQ(g_WeekdayNames[0], QStringLiteral("Mo"));
    EXPECT_EQ(g_WeekdayNames[6], QStringLiteral("So"));
    EXPECT_EQ(g_MaxRetries, 3);
    EXPECT_TRUE(g_FastTooltips);
    EXPECT_EQ(g_RequestDelayMs, 1);
    EXPECT_TRUE(g_SMCheckPending);
    EXPECT_FALSE(g_Closing);

    frmMain* main = mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(main->Timer_Reminder->isActive());
    EXPECT_FALSE(main->Timer_Countdown->isActive());
    EXPECT_FALSE(main->stopButton()->isEnabled());
    EXPECT_EQ(main->stopButton()->objectName(), QStringLiteral("stop"));

    frmCategory* cat = categoryWindow();
    ASSERT_NE(cat, nullptr);
    EXPECT_FALSE(cat->isVisible());
    EXPECT_EQ(cat->parentWidget(), main);
    EXPECT_TRUE(cat->isWindow());
    EXPECT_TRUE(m_boxes.boxes.isEmpty());
    EXPECT_TRUE(m_ends.isEmpty());
}

TEST_F(StartupTest, AfterStartUpTheSearchTextTakesTheTypedKeys)
{
    ASSERT_EQ(Main(QString()), MainStatus::Running);
    frmMain* main = mainWindow();
    ASSERT_NE(main, nullptr);
    QCoreApplication::processEvents();
    // The hidden category window was loaded but never put on the screen: a window mapped and
    // unmapped at once can keep the window manager's focus, and the main window then takes
    // no key until a dialog has been opened and closed.
    ASSERT_NE(categoryWindow(), nullptr);
    EXPECT_EQ(categoryWindow()->windowHandle(), nullptr);
    EXPECT_EQ(QApplication::activeWindow(), main);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->window(), main);
    // What the user types goes where the keyboard is: into the search text.
    QTest::keyClicks(focus, QStringLiteral("lego"));
    EXPECT_EQ(main->searchPanel->ComboSearchText->currentText(), QStringLiteral("lego"));
}

TEST_F(StartupTest, WatchListTextIsHandedToTheStore)
{
    QDir().mkpath(dataFolder());
    writeBytes(dataFolder() + QStringLiteral("watch.dat"), "|article_no=110|title=\xE4|\r\n");
    ASSERT_EQ(Main(QString()), MainStatus::Running);
    EXPECT_TRUE(lifecycle::callLog().contains(QStringLiteral("g_Watch.ReadText(26 characters)")));
}

TEST_F(StartupTest, SecondStartShowsTheNoticeAndTouchesNothing)
{
    QDir().mkpath(dataFolder());
    writeBytes(dataFolder() + QStringLiteral("kobrinta.ini"), "[general]\r\nx=1\r\n");
    writeBytes(dataFolder() + QStringLiteral("watch.dat"), "|article_no=1|\r\n");
    // The running copy may be in the middle of replacing a file.
    writeBytes(dataFolder() + QStringLiteral("kobrinta.ini.kobrinta-tmp-AbCdEf"), "[general]\r\n");
    SingleInstanceLock running(f_InstanceLockNames());
    ASSERT_TRUE(running.tryAcquire(dataFolder()));
    const QStringList before = snapshotUserFiles();

    EXPECT_EQ(Main(QStringLiteral("/inetlog")), MainStatus::AlreadyRunning);

    ASSERT_EQ(m_boxes.boxes.size(), 1);
    EXPECT_EQ(m_boxes.boxes[0].prompt, QStringLiteral("Kobrinta ist bereits gestartet!"));
    EXPECT_EQ(m_boxes.boxes[0].style, vbInformation | vbOKOnly | vbMsgBoxSetForeground);
    EXPECT_EQ(m_boxes.boxes[0].title, QStringLiteral("Kobrinta"));
    EXPECT_EQ(mainWindow(), nullptr);
    EXPECT_EQ(categoryWindow(), nullptr);
    EXPECT_TRUE(lifecycle::callLog().isEmpty());
    EXPECT_EQ(snapshotUserFiles(), before);
    EXPECT_TRUE(running.held());
}

// A copy on another machine that shares the network home: its lock file, which it keeps
// touching while it runs, is all this machine sees of it. A start is refused with a box that
// names that machine (one of this machine's name as another machine) and says what to check
// there; to delete the lock file it advises only once the file has not been renewed for a
// while, and then only should the copy no longer run there. Once nobody touched the file for two
// days, a start takes it over.
TEST_F(StartupTest, ACopyOnAnotherMachineIsNamedInTheRefusalUntilItsLockFileWasLeftForLong)
{
    const QString host = QSysInfo::machineHostName();
    const QString ownName = QStringLiteral("\"") + host + QStringLiteral("\"");
    const QString folder = QStringLiteral(":\r\n\r\n") + dataFolder() + QStringLiteral("\r\n\r\n");
    const struct {
        const char* what;
        QByteArray file;
        qint64 untouched;  // seconds
        QString box;
    } cases[] = {
        {"renewed just now",
         "4711\nkobrinta\nrechner-im-keller\n0f0f0f0f0f0f4f0f8f0f0f0f0f0f0f0f\n1e1e1e1e-1e1e-4e1e-8e1e-1e1e1e1e1e1e\n", 0,
         QStringLiteral("Kobrinta ist bereits auf dem Rechner \"rechner-im-keller\" gestartet, der denselben Datenordner "
                        "benutzt")
             + folder
             + QStringLiteral("Es hat seine Sperrdatei \"kobrinta.lock\" vor weniger als 5 Minuten erneuert und läuft dort "
                              "also noch. Beende Kobrinta auf \"rechner-im-keller\" und starte es dann hier noch einmal.")},
        {"not renewed for three hours",
         "4711\nkobrinta\nrechner-im-keller\n0f0f0f0f0f0f4f0f8f0f0f0f0f0f0f0f\n1e1e1e1e-1e1e-4e1e-8e1e-1e1e1e1e1e1e\n",
         3 * 3600 + 60,
         QStringLiteral("Kobrinta ist bereits auf dem Rechner \"rechner-im-keller\" gestartet, der denselben Datenordner "
                        "benutzt")
             + folder
             + QStringLiteral("Seine Sperrdatei \"kobrinta.lock\" wurde seit 3 Stunden nicht mehr erneuert. Sieh auf "
                              "\"rechner-im-keller\" nach, ob Kobrinta dort noch läuft, und beende es dort. Läuft es dort "
                              "nicht mehr (etwa weil der Rechner ausgeschaltet wurde, ohne Kobrinta zu beenden), lösche in "
                              "diesem Ordner die Datei \"kobrinta.lock\" und starte Kobrinta noch einmal.")},
        {"a machine of this one's name, renewed just now",
         "4711\nkobrinta\n" + host.toUtf8() + "\n0f0f0f0f0f0f4f0f8f0f0f0f0f0f0f0f\n1e1e1e1e-1e1e-4e1e-8e1e-1e1e1e1e1e1e\n", 0,
         QStringLiteral("Kobrinta ist bereits auf einem anderen Rechner gleichen Namens (") + ownName
             + QStringLiteral(") gestartet, der denselben Datenordner benutzt") + folder
             + QStringLiteral("Es hat seine Sperrdatei \"kobrinta.lock\" vor weniger als 5 Minuten erneuert und läuft dort "
                              "also noch. Beende Kobrinta auf jenem Rechner und starte es dann hier noch einmal.")},
    };
    const QString lock = dataFolder() + QStringLiteral("kobrinta.lock");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshProgram();
        m_boxes.boxes.clear();
        QDir().mkpath(dataFolder());
        writeBytes(dataFolder() + QStringLiteral("watch.dat"), "|article_no=1|\r\n");
        writeBytes(lock, c.file);
        const time_t then = ::time(nullptr) - time_t(c.untouched);
        const struct utimbuf times {then, then};
        ASSERT_EQ(::utime(QFile::encodeName(lock).constData(), &times), 0);
        const QStringList before = snapshotUserFiles();

        EXPECT_EQ(Main(QString()), MainStatus::AlreadyRunning);

        ASSERT_EQ(m_boxes.boxes.size(), 1);
        EXPECT_EQ(m_boxes.boxes[0].prompt.toStdString(), c.box.toStdString());
        EXPECT_EQ(m_boxes.boxes[0].style, vbInformation | vbOKOnly | vbMsgBoxSetForeground);
        EXPECT_EQ(mainWindow(), nullptr);
        EXPECT_TRUE(lifecycle::callLog().isEmpty());
        EXPECT_EQ(snapshotUserFiles(), before);
        EXPECT_FALSE(programInstanceLock().held());
    }

    const time_t twoDaysAgo = ::time(nullptr) - 2 * 24 * 3600;
    const struct utimbuf times {twoDaysAgo, twoDaysAgo};
    ASSERT_EQ(::utime(QFile::encodeName(lock).constData(), &times), 0);
    freshProgram();
    m_boxes.boxes.clear();
    EXPECT_EQ(Main(QString()), MainStatus::Running);
    EXPECT_TRUE(m_boxes.boxes.isEmpty());
    EXPECT_TRUE(programInstanceLock().held());
    EXPECT_EQ(programInstanceLock().holder(dataFolder()).pid, QCoreApplication::applicationPid());
}

namespace {

volatile sig_atomic_t g_alarmRang = 0;

extern "C" void onAlarm(int)
{
    g_alarmRang = 1;
}

} // namespace

// A FIFO named like the lock file that an ordinary user may only read: the start must not wait
// in its open for a writer that never comes, but say what stands there.
TEST_F(StartupTest, AReadOnlyFifoAsLockFileIsToldAtOnce)
{
    QDir().mkpath(dataFolder());
    const QString lock = dataFolder() + QStringLiteral("kobrinta.lock");
    ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0400), 0);
    // An alarm breaks a waiting open off (no SA_RESTART), so the test cannot hang.
    struct sigaction action {};
    struct sigaction old {};
    action.sa_handler = onAlarm;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, &old);
    g_alarmRang = 0;
    MainStatus status = MainStatus::Running;
    {
        OrdinaryRights ordinary;
        ::alarm(5);
        status = Main(QString());
        ::alarm(0);
    }
    ::sigaction(SIGALRM, &old, nullptr);
    EXPECT_FALSE(g_alarmRang);
    EXPECT_EQ(status, MainStatus::DataFolderUnusable);
    ASSERT_EQ(m_boxes.boxes.size(), 1);
    EXPECT_TRUE(m_boxes.boxes[0].prompt.contains(
        QStringLiteral("Dort liegt unter dem Namen \"kobrinta.lock\" etwas anderes als eine Datei")))
        << m_boxes.boxes[0].prompt.toStdString();
    EXPECT_TRUE(QFileInfo(lock).exists());
    QFile::remove(lock);
}

TEST_F(StartupTest, EndProgramReleasesInOrderAndWritesNoFile)
{
    ASSERT_EQ(Main(QStringLiteral("/inetlog")), MainStatus::Running);
    frmMain* main = mainWindow();
    main->Timer_Countdown->start();
    main->Timer_ThumbLoadScrollDelay->start();
    loadCategoryWindow(mainWindow())->Tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("Alle")}));
    lifecycle::clearCallLog();
    const QStringList before = snapshotUserFiles();

    s_EndProgram();

    EXPECT_EQ(m_ends, QList<int>{0});
    EXPECT_TRUE(g_Closing);
    EXPECT_EQ(releasedGlobalObjects(),
              (QStringList{QStringLiteral("g_DLbuffer"), QStringLiteral("g_ErrorPool"), QStringLiteral("g_SiteIDPool"),
                           QStringLiteral("g_HTMLKeyPool"), QStringLiteral("g_CurrencyPool"), QStringLiteral("g_CountryPool"),
                           QStringLiteral("g_Watch"), QStringLiteral("g_Searchmask")}));
    EXPECT_EQ(lifecycle::callLog(), (QStringList{QStringLiteral("s_STOPAllInetTranfer(false)"), QStringLiteral("s_KillTree")}));
    EXPECT_FALSE(main->Timer_Countdown->isActive());
    EXPECT_FALSE(main->Timer_Reminder->isActive());
    EXPECT_FALSE(main->Timer_ThumbLoadScrollDelay->isActive());
    processDeferredDeletes();
    EXPECT_EQ(categoryWindow(), nullptr);
    EXPECT_EQ(mainWindow(), main);  // the process ends with it; it is not unloaded
    // Stopping the transfers logs its line; nothing else is written on this path.
    const QString log = dataFolder() + QStringLiteral("inet.log");
    EXPECT_TRUE(readBytes(log).endsWith("<<< TRANSFER STOPPED >>> busy=0\r\n"));
    EXPECT_FALSE(readBytes(log).contains("CLOSED"));
    // The instance lock goes with the process, so that the next start is not refused.
    const QString lock = dataFolder() + QStringLiteral("kobrinta.lock");
    EXPECT_FALSE(QFileInfo::exists(lock));
    SingleInstanceLock next(f_InstanceLockNames());
    EXPECT_TRUE(next.tryAcquire(dataFolder()));
    next.release();
    const auto withoutLog = [&](QStringList files) {
        // The log, the lock and the folder that holds them (whose time changes with them)
        // are left out.
        const QString folder = QDir::cleanPath(dataFolder());
        files.removeIf([&](const QString& e) {
            return e.startsWith(log + QLatin1Char(' ')) || e.startsWith(lock + QLatin1Char(' '))
                || e.startsWith(folder + QLatin1Char(' '));
        });
        return files;
    };
    EXPECT_EQ(withoutLog(snapshotUserFiles()), withoutLog(before));
}

TEST_F(StartupTest, NormalCloseRunsTheShutDownInOrder)
{
    struct Seen { QString call; bool closing; int released; QString status; bool timers; };
    QList<Seen> seen;
    ASSERT_EQ(Main(QStringLiteral("/inetlog")), MainStatus::Running);
    QPointer<frmMain> main = mainWindow();
    main->Timer_Countdown->start();
    lifecycle::clearCallLog();
    lifecycle::setCallObserver([&](const QString& call) {
        frmMain* m = mainWindow();
        seen << Seen{call, g_Closing, int(releasedGlobalObjects().size()), m ? m->statusPanel()->text() : QString(),
                     m && (m->Timer_Countdown->isActive() || m->Timer_Reminder->isActive())};
    });
    Clock::advanceSeconds(65);

    EXPECT_TRUE(main->close());
    processDeferredDeletes();

    QStringList calls;
    for (const Seen& s : seen) {
        calls << s.call;
        EXPECT_TRUE(s.closing) << s.call.toStdString();
        EXPECT_FALSE(s.timers) << s.call.toStdString();
        EXPECT_EQ(s.status, QStringLiteral("Programm wird beendet ...")) << s.call.toStdString();
    }
    EXPECT_EQ(calls, (QStringList{QStringLiteral("s_STOPAllInetTranfer(false)"), QStringLiteral("s_KillTree"),
                                  QStringLiteral("s_WriteProgramSettings"), QStringLiteral("s_SaveWatchDB(false)"),
                                  QStringLiteral("s_ReleaseMainTooltips")}));
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen[3].released, 0);  // settings and watch list are written before any release
    EXPECT_EQ(seen[4].released, 8);
    EXPECT_EQ(readBytes(dataFolder() + QStringLiteral("inet.log")),
              QByteArray("15.07.24 12:01:05 <<< TRANSFER STOPPED >>> busy=0\r\n"
                         "15.07.24 12:01:05 ----------[Kobrinta CLOSED]---------- busy=0\r\n"));
    EXPECT_EQ(releasedGlobalObjects().first(), QStringLiteral("g_DLbuffer"));
    EXPECT_EQ(releasedGlobalObjects().last(), QStringLiteral("g_Searchmask"));
    EXPECT_EQ(categoryWindow(), nullptr);
    EXPECT_TRUE(main.isNull());
    EXPECT_TRUE(m_ends.isEmpty());
    EXPECT_TRUE(m_boxes.boxes.isEmpty());
}

TEST_F(StartupTest, CloseWithTheTransferLogOffWritesNoClosingLine)
{
    ASSERT_EQ(Main(QString()), MainStatus::Running);
    mainWindow()->close();
    processDeferredDeletes();
    EXPECT_FALSE(QFileInfo::exists(dataFolder() + QStringLiteral("inet.log")));
    EXPECT_TRUE(lifecycle::callLog().contains(QStringLiteral("s_WriteProgramSettings")));
}

TEST_F(StartupTest, CategoryWindowRefusesToUnloadUntilTheProgramCloses)
{
    ASSERT_EQ(Main(QString()), MainStatus::Running);
    frmCategory* cat = categoryWindow();
    cat->show();
    EXPECT_FALSE(cat->close());
    processDeferredDeletes();
    ASSERT_EQ(categoryWindow(), cat);
    EXPECT_FALSE(cat->isVisible());

    g_Closing = true;
    s_UnloadAllForms();
    processDeferredDeletes();
    EXPECT_EQ(categoryWindow(), nullptr);
}

TEST_F(StartupTest, UnloadAllFormsKeepsTheMainWindowAndForeignWindows)
{
    ASSERT_EQ(Main(QString()), MainStatus::Running);
    g_Closing = true;
    auto* monitor = new QWidget;
    monitor->setObjectName(QStringLiteral("frmMonitor"));
    auto* options = new QWidget(mainWindow(), Qt::Window);
    options->setObjectName(QStringLiteral("frmOptions"));
    options->show();
    auto* foreign = new QWidget;
    foreign->setObjectName(QStringLiteral("qt_popup"));
    QPointer<QWidget> pm(monitor), po(options), pf(foreign);

    s_UnloadAllForms();
    processDeferredDeletes();
    EXPECT_TRUE(pm.isNull());
    EXPECT_TRUE(po.isNull());
    EXPECT_FALSE(pf.isNull());
    EXPECT_NE(mainWindow(), nullptr);
    delete foreign;
}

TEST_F(StartupTest, DataFolderPathsAreSetEvenWhenTheFolderCannotBeCreated)
{
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    QDir().mkpath(QFileInfo(QString::fromLocal8Bit(oldHome)).absolutePath());
    const QString blocker = QFileInfo(QString::fromLocal8Bit(oldHome)).absolutePath() + QStringLiteral("/plain-file");
    writeBytes(blocker, "x");
    qputenv("XDG_DATA_HOME", (blocker + QStringLiteral("/data")).toLocal8Bit());
    s_DefineGlobalPaths();
    qputenv("XDG_DATA_HOME", oldHome);
    QFile::remove(blocker);

    // Telling the user is start-up's next step, in one box of its own.
    EXPECT_TRUE(m_boxes.boxes.isEmpty());
    EXPECT_EQ(g_DataPath, blocker + QStringLiteral("/data/kobrinta4/"));
    EXPECT_EQ(g_WatchFile, blocker + QStringLiteral("/data/kobrinta4/watch.dat"));
}

TEST_F(StartupTest, DataFolderTheProgramCannotUseIsToldOnceAndEndsTheStart)
{
    const QString readOnlyFault = QStringLiteral("Kobrinta darf in diesen Ordner nicht schreiben (keine Schreibrechte "
                                                 "oder ein schreibgeschützter Datenträger).");
    const struct {
        const char* name;
        std::function<void()> prepare;
        QString fault;
        bool readOnly = false; // the data folder takes no new file, under an ordinary user's rights
    } cases[] = {
        {"a file where the data folder belongs",
         [] {
             QDir().mkpath(dataHome());
             writeBytes(dataHome() + QStringLiteral("/kobrinta4"), "keine Daten");
         },
         QStringLiteral("An seiner Stelle liegt eine Datei gleichen Namens, kein Ordner.")},
        {"a file where a parent folder belongs",
         [] {
             QDir().mkpath(QFileInfo(dataHome()).absolutePath());
             writeBytes(dataHome(), "x");
         },
         QStringLiteral("Der Ordner kann nicht angelegt werden, weil \"%1\" eine Datei ist und kein Ordner.").arg(dataHome())},
        {"a folder named like the lock file",
         [] { QDir().mkpath(dataFolder() + QStringLiteral("kobrinta.lock")); },
         QStringLiteral("Dort liegt ein Ordner namens \"kobrinta.lock\", wo Kobrinta seine Sperrdatei anlegt, die einen "
                        "zweiten Start verhindert. Bitte entferne oder verschiebe diesen Ordner.")},
        {"a link to nowhere named like the lock file",
         [] {
             QDir().mkpath(dataFolder());
             ASSERT_TRUE(QFile::link(dataHome() + QStringLiteral("/gone"), dataFolder() + QStringLiteral("kobrinta.lock")));
         },
         QStringLiteral("Dort liegt unter dem Namen \"kobrinta.lock\" etwas anderes als eine Datei, wo Kobrinta seine "
                        "Sperrdatei anlegt, die einen zweiten Start verhindert.")},
        {"a read-only data folder", [] { QDir().mkpath(dataFolder()); }, readOnlyFault, true},
        {"a read-only data folder with the lock file a killed copy left",
         [] {
             QDir().mkpath(dataFolder());
             writeBytes(dataFolder() + QStringLiteral("kobrinta.lock"), "999999\nkobrinta\nein-rechner\n");
         },
         readOnlyFault, true},
        {"a read-only data folder with an empty lock file",
         [] {
             QDir().mkpath(dataFolder());
             writeBytes(dataFolder() + QStringLiteral("kobrinta.lock"), "");
         },
         readOnlyFault, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshProgram();
        m_boxes.boxes.clear();
        // Without the fix the language module's question came next; Cancel keeps that finite.
        m_boxes.defaultAnswer = vbCancel;
        QDir(dataHome()).removeRecursively();
        QFile::remove(dataHome());
        c.prepare();
        if (c.readOnly)
            QFile::setPermissions(dataFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QStringList before = snapshotUserFiles();

        {
            std::optional<OrdinaryRights> rights;
            if (c.readOnly)
                rights.emplace();
            EXPECT_EQ(Main(QString()), MainStatus::DataFolderUnusable);
        }
        if (c.readOnly)
            QFile::setPermissions(dataFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        ASSERT_EQ(m_boxes.boxes.size(), 1);
        EXPECT_EQ(m_boxes.boxes[0].prompt,
                  QStringLiteral("Kobrinta kann seinen Datenordner nicht benutzen:\r\n\r\n") + dataFolder()
                      + QStringLiteral("\r\n\r\n") + c.fault
                      + QStringLiteral("\r\n\r\nOhne einen benutzbaren Datenordner kann Kobrinta weder "
                                       "Einstellungen noch Sprachmodul noch Merkliste speichern und wird deshalb "
                                       "beendet."));
        EXPECT_EQ(m_boxes.boxes[0].style, vbCritical | vbOKOnly);
        EXPECT_EQ(m_boxes.boxes[0].title, QStringLiteral("Kobrinta"));
        EXPECT_EQ(mainWindow(), nullptr);
        EXPECT_TRUE(lifecycle::callLog().isEmpty());
        EXPECT_TRUE(m_ends.isEmpty());
        EXPECT_FALSE(programInstanceLock().held());
        EXPECT_EQ(snapshotUserFiles(), before);
    }
    QFile::remove(dataHome());
}

TEST_F(StartupTest, StartRemovesOnlyWhatInterruptedReplacementsLeftBehind)
{
    // The user's own copies, whatever their ending, six letters included, stay byte for byte;
    // only the temporary files the program's own replacements leave when it dies go.
    const struct {
        const char* name;
        bool leftover;
    } files[] = {
        {"watch.dat.backup", false},
        {"search.dat.Sicher", false},
        {"cat.dat.Backup", false},
        {"kobrinta.ini.AbCdEf", false},
        {"kobsm4.lng.XyZabc", false},
        {"kobrinta.ini.kopie1", false},
        {"watch.dat.bak", false},
        {"watch.dat.neu", false},
        {"kobsm4.lng.neu", false},
        {"watch.dat.kobrinta-tmp", false},
        {"watch.dat.kobrinta-tmp-Ab3xQ", false},
        {"watch.dat.kobrinta-tmp-Ab3xQzz", false},
        {"watch.dat.kobrinta-tmp-Ab3xQz.txt", false},
        {"notizen.txt", false},
        {"watch.dat.kobrinta-tmp-Ab3xQz", true},
        {"search.dat.kobrinta-tmp-ZZZZZZ", true},
        {"cat.dat.kobrinta-tmp-a1b2c3", true},
        {"kobrinta.ini.kobrinta-tmp-000000", true},
        {"kobsm4.lng.kobrinta-tmp-XyZabc", true},
        {"runtime.txt.kobrinta-tmp-qwErTz", true},
    };
    QDir().mkpath(dataFolder());
    for (const auto& f : files)
        writeBytes(dataFolder() + QString::fromLatin1(f.name), QByteArray("Inhalt von ") + f.name + "\r\n\x80\xE4");
    QDir().mkpath(dataFolder() + QStringLiteral("search.dat.kobrinta-tmp-Ordner"));

    ASSERT_EQ(Main(QString()), MainStatus::Running);
    mainWindow()->close();
    processDeferredDeletes();

    for (const auto& f : files) {
        const QString path = dataFolder() + QString::fromLatin1(f.name);
        if (f.leftover)
            EXPECT_FALSE(QFileInfo::exists(path)) << f.name;
        else
            EXPECT_EQ(readBytes(path), QByteArray("Inhalt von ") + f.name + "\r\n\x80\xE4") << f.name;
    }
    EXPECT_TRUE(QFileInfo(dataFolder() + QStringLiteral("search.dat.kobrinta-tmp-Ordner")).isDir());
}

TEST_F(StartupTest, StartRemovesTheFileAStartThatDiedLeftBesideTheLockFile)
{
    // A start killed between making its own file and renaming it to "kobrinta.lock" left that
    // file, naming its process; a file of another form stays.
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted(10000));
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(10000));
    const QByteArray dead = QByteArray::number(pid) + "\nkobrinta\n" + QSysInfo::machineHostName().toUtf8()
                            + '\n' + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';
    QDir().mkpath(dataFolder());
    writeBytes(dataFolder() + QStringLiteral("kobrinta.lock.tmp-Ab3xQz7K"), dead);
    writeBytes(dataFolder() + QStringLiteral("kobrinta.lock.tmp-Ab3xQz7"), dead);

    ASSERT_EQ(Main(QString()), MainStatus::Running);
    EXPECT_FALSE(QFileInfo::exists(dataFolder() + QStringLiteral("kobrinta.lock.tmp-Ab3xQz7K")));
    EXPECT_EQ(readBytes(dataFolder() + QStringLiteral("kobrinta.lock.tmp-Ab3xQz7")), dead);
    mainWindow()->close();
    processDeferredDeletes();
}

TEST_F(StartupTest, ExistingDataFolderIsUsedAsItIs)
{
    QDir().mkpath(dataFolder());
    writeBytes(dataFolder() + QStringLiteral("search.dat"), "keep");
    s_DefineGlobalPaths();
    EXPECT_EQ(readBytes(dataFolder() + QStringLiteral("search.dat")), QByteArray("keep"));
    EXPECT_TRUE(m_boxes.boxes.isEmpty());
}

TEST_F(StartupTest, StopButtonAndStatusText)
{
    ASSERT_EQ(Main(QString()), MainStatus::Running);
    s_SetStopButton(true);
    EXPECT_TRUE(mainWindow()->stopButton()->isEnabled());
    mainWindow()->stopButton()->trigger();
    EXPECT_TRUE(g_UserCancel);
    s_SetStopButton(false);
    EXPECT_FALSE(mainWindow()->stopButton()->isEnabled());
    EXPECT_FALSE(g_UserCancel);
    s_ShowStatusText(QStringLiteral("Suche läuft"));
    EXPECT_EQ(mainWindow()->statusPanel()->text(), QStringLiteral("Suche läuft"));
    EXPECT_EQ(mainWindow()->statusPanel()->objectName(), QStringLiteral("status"));
}

TEST_F(StartupTest, ProgramStartsRunsItsEventLoopAndClosesCleanly)
{
    ASSERT_EQ(Main(QStringLiteral("/inetlog")), MainStatus::Running);
    bool timedOut = false;
    QTimer::singleShot(100, mainWindow(), [] { mainWindow()->close(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&timedOut] {
        timedOut = true;
        QCoreApplication::quit();
    });
    guard.start(10000);
    // Closing the main window is the last visible window going, which ends the event loop.
    QApplication::exec();
    EXPECT_FALSE(timedOut);
    processDeferredDeletes();
    EXPECT_EQ(mainWindow(), nullptr);
    EXPECT_EQ(categoryWindow(), nullptr);
    EXPECT_TRUE(readBytes(dataFolder() + QStringLiteral("inet.log")).contains("[Kobrinta CLOSED]"));
    EXPECT_TRUE(m_ends.isEmpty());
}

} // namespace

namespace {

// The data folder on a network home whose lock service does not answer: the kernel's lock
// call fails there, and only the lock file's content tells who runs. On vfat or exFAT (a USB
// stick) and some FUSE file systems, no hard link can be made.
int lockServiceGone(int, int)
{
    errno = ENOLCK;
    return -1;
}

int linksRefused(const char*, const char*)
{
    errno = EPERM;
    return -1;
}

enum class FileSystem { Local, WithoutKernelLock, WithoutLinks };

void PrintTo(FileSystem fs, std::ostream* out)
{
    *out << (fs == FileSystem::Local ? "a local file system"
                                     : fs == FileSystem::WithoutKernelLock ? "the kernel lock fails" : "no hard links");
}

class StartupLockTest : public StartupTest, public ::testing::WithParamInterface<FileSystem> {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        SingleInstanceLock::setKernelLockCall(GetParam() == FileSystem::WithoutKernelLock ? lockServiceGone : nullptr);
        SingleInstanceLock::setLinkCall(GetParam() == FileSystem::WithoutLinks ? linksRefused : nullptr);
    }
    void TearDown() override
    {
        StartupTest::TearDown();
        SingleInstanceLock::setKernelLockCall(nullptr);
        SingleInstanceLock::setLinkCall(nullptr);
        setLockRefreshInterval(std::chrono::minutes(1));
    }
    static QString lockFile() { return dataFolder() + QStringLiteral("kobrinta.lock"); }
    static bool namesThisProcess()
    {
        return readBytes(lockFile()).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    }
    static void age(qint64 seconds)
    {
        const time_t then = ::time(nullptr) - time_t(seconds);
        const struct utimbuf times {then, then};
        ASSERT_EQ(::utime(QFile::encodeName(lockFile()).constData(), &times), 0);
    }
    // A start in a session whose runtime folder is another, which cannot see this session's
    // lock of the machine: all it has is the data folder's lock file.
    static SingleInstanceLock::Result startInAnotherSession(SingleInstanceLock* lock = nullptr)
    {
        QTemporaryDir runtime;
        const QByteArray own = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        SingleInstanceLock other(f_InstanceLockNames());
        const SingleInstanceLock::Result result = (lock ? lock : &other)->acquire(dataFolder());
        qputenv("XDG_RUNTIME_DIR", own);
        return result;
    }
    // The data files as they are on disk: content and time of each.
    static QStringList dataFiles()
    {
        QStringList files;
        for (const char* name : {"watch.dat", "search.dat", "kobrinta.ini"}) {
            const QFileInfo fi(dataFolder() + QString::fromLatin1(name));
            files << QString::fromLatin1(name) + QLatin1Char(' ') + fi.lastModified().toString(Qt::ISODateWithMs)
                         + QLatin1Char(' ') + QString::fromLatin1(readBytes(fi.filePath()).toHex());
        }
        return files;
    }
};

INSTANTIATE_TEST_SUITE_P(, StartupLockTest,
                         ::testing::Values(FileSystem::Local, FileSystem::WithoutKernelLock, FileSystem::WithoutLinks),
                         [](const ::testing::TestParamInfo<FileSystem>& info) {
                             return std::string(info.param == FileSystem::Local ? "KernelLockWorks"
                                                : info.param == FileSystem::WithoutKernelLock ? "KernelLockFails"
                                                                                               : "NoHardLinks");
                         });

} // namespace

// The running program keeps its lock file by its own timer: it touches the file, and makes it
// again, naming itself, when it was deleted by hand or another file took its place; a start in
// another session is refused again. A file it cannot make again is told once.
TEST_P(StartupLockTest, TheRunningProgramKeepsItsLockFileAndMakesItAgain)
{
    // The interval is a minute; within 80 s each change is mended.
    setLockRefreshInterval(std::chrono::milliseconds(200));
    ASSERT_EQ(Main(QString()), MainStatus::Running);
    ASSERT_TRUE(namesThisProcess());
    const struct {
        const char* what;
        std::function<void()> meddle;
    } cases[] = {
        {"untouched for two days", [this] { age(2 * 24 * 3600); }},
        {"deleted", [] { ASSERT_TRUE(QFile::remove(lockFile())); }},
        {"replaced by another machine's old file",
         [this] {
             ASSERT_TRUE(QFile::remove(lockFile()));
             writeBytes(lockFile(), "4711\nkobrinta\nrechner-im-keller\n0f0f0f0f0f0f4f0f8f0f0f0f0f0f0f0f\n\n");
             age(2 * 24 * 3600);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.meddle();
        EXPECT_TRUE(QTest::qWaitFor(
            [] {
                return namesThisProcess()
                    && QFileInfo(lockFile()).lastModified() > QDateTime::currentDateTime().addSecs(-3600);
            },
            80000));
        EXPECT_EQ(startInAnotherSession(), SingleInstanceLock::Result::HeldElsewhere);
        EXPECT_TRUE(programInstanceLock().held());
    }
    EXPECT_TRUE(m_boxes.boxes.isEmpty());

    // A disk that takes no file: the renewal fails, and the user hears of it once.
    ASSERT_TRUE(QFile::remove(lockFile()));
    underFileSizeLimit(0, [this] {
        return QTest::qWaitFor([this] { return !m_boxes.boxes.isEmpty(); }, 80000);
    });
    ASSERT_EQ(m_boxes.boxes.size(), 1);
    EXPECT_EQ(m_boxes.boxes[0].prompt.toStdString(),
              (QStringLiteral("Kobrinta kann seine Sperrdatei im Datenordner nicht erneuern:\r\n\r\n") + dataFolder()
               + QStringLiteral("\r\n\r\nKobrinta kann sich nicht in seine Sperrdatei \"kobrinta.lock\" eintragen, die "
                                "einen zweiten Start verhindert: Auf dem Datenträger ist kein Platz mehr frei, oder dein "
                                "Speicherplatz ist ausgeschöpft.\r\n\r\nSolange das so bleibt, bemerkt ein weiterer "
                                "Start von Kobrinta mit diesem Datenordner womöglich nicht, dass Kobrinta hier schon "
                                "läuft."))
                  .toStdString());
    EXPECT_EQ(m_boxes.boxes[0].style, vbExclamation | vbOKOnly);
    // Once the disk takes it again, the file is back.
    EXPECT_TRUE(QTest::qWaitFor([] { return namesThisProcess(); }, 80000));
    EXPECT_EQ(m_boxes.boxes.size(), 1);
}

// Two copies on one data folder: the first one's lock file was deleted while it ran (by hand,
// by a clean-up), and the program started in another session (ssh, su, cron) found nobody
// named there and runs too. The first copy puts its file back; the program, which took the
// folder later, tells the user so at its next renewal, or at its next write, writes nothing
// more and ends. The first keeps the folder, its lock file and what is saved there.
TEST_P(StartupLockTest, TheLaterOfTwoRunningCopiesIsToldWritesNothingMoreAndEnds)
{
    const struct {
        const char* what;
        std::chrono::milliseconds renewal;
        std::function<void()> then;
        bool endsAtOnce;  // else the closing ends the program, through its event loop
    } cases[] = {
        {"at its renewal", std::chrono::milliseconds(200), [] {}, true},
        {"when the user closes its window", std::chrono::minutes(1), [] { mainWindow()->close(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshProgram();
        m_ends.clear();
        m_boxes.boxes.clear();
        QDir(dataHome()).removeRecursively();
        QDir().mkpath(dataFolder());
        writeBytes(dataFolder() + QStringLiteral("watch.dat"), "|article_no=1|\r\n");
        writeBytes(dataFolder() + QStringLiteral("kobrinta.ini"), "[general]\r\nx=1\r\n");
        SingleInstanceLock first(f_InstanceLockNames());
        ASSERT_EQ(startInAnotherSession(&first), SingleInstanceLock::Result::Acquired);
        ASSERT_TRUE(QFile::remove(lockFile()));
        QThread::msleep(5);
        setLockRefreshInterval(c.renewal);
        ASSERT_EQ(Main(QString()), MainStatus::Running);
        ASSERT_TRUE(m_boxes.boxes.isEmpty());
        EXPECT_EQ(first.refresh(), SingleInstanceLock::Renewal::Renewed);
        const QByteArray firstsFile = readBytes(lockFile());
        const QStringList saved = dataFiles();

        c.then();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_boxes.boxes.isEmpty() && !programInstanceLock().held(); }, 10000));
        ASSERT_EQ(m_boxes.boxes.size(), 1);
        EXPECT_EQ(m_boxes.boxes[0].prompt.toStdString(),
                  (QStringLiteral("Kobrinta läuft mit diesem Datenordner schon auf diesem Rechner:\r\n\r\n") + dataFolder()
                   + QStringLiteral("\r\n\r\nDieses Kobrinta wurde später gestartet. Damit nicht beide dieselben Dateien "
                                    "überschreiben, speichert es nichts mehr und wird jetzt beendet."))
                      .toStdString());
        EXPECT_EQ(m_boxes.boxes[0].style, vbExclamation | vbOKOnly | vbMsgBoxSetForeground);
        EXPECT_EQ(m_ends.size(), c.endsAtOnce ? 1 : 0);
        EXPECT_EQ(dataFiles(), saved);
        EXPECT_FALSE(programInstanceLock().held());
        EXPECT_EQ(readBytes(lockFile()), firstsFile);
        EXPECT_TRUE(first.held());
        EXPECT_EQ(first.refresh(), SingleInstanceLock::Renewal::Renewed);
        unloadWindows();
    }
}

// The host name changes under a running copy (DHCP, NetworkManager, hostnamectl): a lock file
// of this machine's id and boot that names another host name is this machine's. One that names
// a process no longer running is taken over at once, and the running program's file goes at its
// close also when the host name is no longer the one in the file.
TEST_P(StartupLockTest, ThisMachinesLockFileUnderAnotherHostNameIsItsOwn)
{
    if (QSysInfo::machineUniqueId().isEmpty() || QSysInfo::bootUniqueId().isEmpty())
        GTEST_SKIP() << "this system tells no machine id or boot id";
    // A copy killed under the old host name.
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    const qint64 dead = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(10000));
    ASSERT_GT(dead, 0);
    QDir().mkpath(dataFolder());
    writeBytes(lockFile(), QByteArray::number(dead) + "\nkobrinta\nalter-name\n" + QSysInfo::machineUniqueId()
                               + '\n' + QSysInfo::bootUniqueId() + "\n12345\n");

    ASSERT_EQ(Main(QString()), MainStatus::Running);
    EXPECT_TRUE(m_boxes.boxes.isEmpty());
    ASSERT_TRUE(namesThisProcess());

    // What the file says of the host is what it was called at the start.
    QFile held(lockFile());
    ASSERT_TRUE(held.open(QIODevice::ReadWrite));
    QList<QByteArray> lines = held.readAll().split('\n');
    ASSERT_GE(lines.size(), 4);
    lines[2] = "alter-name";
    ASSERT_TRUE(held.resize(0));
    ASSERT_TRUE(held.seek(0));
    ASSERT_GT(held.write(lines.join('\n')), 0);
    held.close();
    EXPECT_TRUE(mainWindow()->close());
    processDeferredDeletes();
    EXPECT_FALSE(QFileInfo::exists(lockFile()));
    EXPECT_TRUE(m_boxes.boxes.isEmpty());
}

// Machines made from one system image share the machine id, yet carry names of their own:
// a fresh lock file of such a machine refuses the start, and the box names that machine.
TEST_P(StartupLockTest, ALockFileOfAnotherHostWithThisMachinesIdRefusesTheStart)
{
    QDir().mkpath(dataFolder());
    const QByteArray clone = "4711\nkobrinta\nzweitrechner\n" + QSysInfo::machineUniqueId()
                             + "\n1e1e1e1e-1e1e-4e1e-8e1e-1e1e1e1e1e1e\n12345\n";
    writeBytes(lockFile(), clone);

    EXPECT_EQ(Main(QString()), MainStatus::AlreadyRunning);

    ASSERT_EQ(m_boxes.boxes.size(), 1);
    EXPECT_TRUE(m_boxes.boxes[0].prompt.startsWith(
        QStringLiteral("Kobrinta ist bereits auf dem Rechner \"zweitrechner\" gestartet, der denselben Datenordner "
                       "benutzt:")))
        << m_boxes.boxes[0].prompt.toStdString();
    EXPECT_FALSE(programInstanceLock().held());
    EXPECT_EQ(readBytes(lockFile()), clone);
    EXPECT_EQ(mainWindow(), nullptr);
}

// A start that cannot write its name into the lock file (a full disk, a quota) does not run:
// it would hold a file that names nobody, which every other start takes over. The box says
// that the data folder cannot be used, and why.
TEST_P(StartupLockTest, AStartThatCannotWriteItsNameIntoTheLockFileDoesNotRun)
{
    QDir().mkpath(dataFolder());
    const MainStatus status = underFileSizeLimit(0, [] { return Main(QString()); });

    EXPECT_EQ(status, MainStatus::DataFolderUnusable);
    ASSERT_EQ(m_boxes.boxes.size(), 1);
    EXPECT_EQ(m_boxes.boxes[0].prompt.toStdString(),
              (QStringLiteral("Kobrinta kann seinen Datenordner nicht benutzen:\r\n\r\n") + dataFolder()
               + QStringLiteral("\r\n\r\nKobrinta kann sich nicht in seine Sperrdatei \"kobrinta.lock\" eintragen, die "
                                "einen zweiten Start verhindert: Auf dem Datenträger ist kein Platz mehr frei, oder dein "
                                "Speicherplatz ist ausgeschöpft.\r\n\r\nOhne einen benutzbaren Datenordner kann "
                                "Kobrinta weder Einstellungen noch Sprachmodul noch Merkliste speichern und wird "
                                "deshalb beendet."))
                  .toStdString());
    EXPECT_FALSE(programInstanceLock().held());
    EXPECT_FALSE(QFileInfo::exists(lockFile()));
    EXPECT_EQ(mainWindow(), nullptr);
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}
