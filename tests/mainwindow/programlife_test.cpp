// The program's life as its user sees it: the real start-up (Main with the window's hooks) and
// the real event loop, ended each way a user or the system ends it. Each time the loop returns
// (or the process ends) by itself, the instance lock is free, the settings and the watch list
// are written with a note typed just before, and the next start works. A window closed on its
// own never ends the program; a file that cannot be written is told, at closing with the
// choice to try again. The signals are sent to a child process that runs this same test
// program in the part of a running Kobrinta.
#include "common/clsSearchmask.h"
#include "common/clsWatch.h"
#include "common/cp1252.h"
#include "common/datetime.h"
#include "common/datevalue.h"
#include "common/IniFile.h"
#include "common/files.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/languagemodulewriter.h"
#include "core/DataFile.h"
#include "core/savefailure.h"
#include "core/settings.h"
#include "frame/datafolder.h"
#include "frame/frmErrorLog.h"
#include "frame/lifecyclecalls.h"
#include "frame/startup.h"
#include "mainwindow/ResultGrid.h"
#include "mainwindow/articleactions.h"
#include "mainwindow/frmInputNote.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmReminder.h"
#include "mainwindow/frmTextSearch.h"
#include "mainwindow/mainwindowhooks.h"
#include "model/ResultModel.h"
#include "model/SearchMaskTable.h"
#include "model/textsearch.h"
#include "model/catfile.h"
#include "model/watchlist.h"
#include "platform/clock.h"
#include "platform/endsignals.h"
#include "platform/instancelock.h"
#include "platform/messagebox.h"
#include "platform/process.h"
#include "platform/regularfile.h"
#include "platform/registry.h"
#include "search/SearchPanel.h"
#include "transfer/frmMonitor.h"
#include "support/CatchesEndSignals.h"
#include "support/DemoCatalogue.h"
#include "support/DemoModule.h"
#include "support/DialogDriver.h"
#include "support/EventPump.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/FreshProgram.h"
#include "support/LoopbackServer.h"
#include "support/RecordingMessageService.h"
#include "support/UnreadableFile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <functional>
#include <optional>

namespace {

const QByteArray kFindingPath = "/svcs.ebay.com/services/search/FindingService/v1";
const QString kNote = QStringLiteral("Vor dem Ende notiert");
// The article marked while the system asks the program to end.
const QString kMarkedLast = QStringLiteral("110000000002");
// Marked while the files could be written, unmarked once they could not.
const QString kUnmarkedLast = QStringLiteral("110000000003");

QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString dataFolder()
{
    return dataHome() + QStringLiteral("/kobrinta4/");
}

QString file(const char* name)
{
    return dataFolder() + QString::fromLatin1(name);
}

// The open window of that name, as the user sees it.
QWidget* shown(const char* name)
{
    return openWindow(QString::fromLatin1(name));
}

// The article the user marks and notes.
tArticle lamp()
{
    tArticle a;
    a.ArticleNo = QStringLiteral("110000000001");
    a.ArticleName = QStringLiteral("Lampe");
    a.Price = 12.5;
    a.AuctionType = 1;
    a.StartTime = datevalue::fromDateTime(QDateTime(QDate(2024, 7, 10), QTime(9, 0)));
    a.EndTime = datevalue::fromDateTime(QDateTime(QDate(2024, 7, 20), QTime(18, 30)));
    return a;
}

// The article in the grid, as a search leaves it, and selected.
void listAndSelect(frmMain* main)
{
    ResultModel* m = main->iGrid->resultModel();
    m->clear();
    m->setRowCount(1);
    m->s_DisplayArticleDataInGrid(1, lamp());
    main->iGrid->selectionModel()->select(m->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// "Merken" on the selected row, as its toolbar button does.
void clickWatch(frmMain* main)
{
    main->listButton(QStringLiteral("watch"))->trigger();
}

// "Notiz" on the selected row; the note dialog gets the text typed and OK.
void typeNote(frmMain* main, const QString& text)
{
    whenShown<frmInputNote>([] { return qobject_cast<frmInputNote*>(shown("frmInputNote")); },
                            [text](frmInputNote* d) {
                                d->txtText->clear();
                                QTest::keyClicks(d->txtText, text);
                                QTest::mouseClick(d->cmdOK, Qt::LeftButton);
                            });
    main->listButton(QStringLiteral("note"))->trigger();
}

// The article of that number in the grid, selected and marked with "Merken"; one shown as
// watched is unmarked by it.
void markArticle(frmMain* main, const QString& articleNo, bool watched = false)
{
    tArticle a = lamp();
    a.ArticleNo = articleNo;
    a.Watched = watched;
    ResultModel* m = main->iGrid->resultModel();
    m->clear();
    m->setRowCount(1);
    m->s_DisplayArticleDataInGrid(1, a);
    main->iGrid->selectionModel()->select(m->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    clickWatch(main);
}

// "Suche speichern" with the text in the search field: the new mask's name opens in edit;
// Enter keeps it, then "Schließen".
void saveMask(frmMain* main, const QString& text)
{
    main->searchPanel->ComboSearchText->setEditText(text);
    DialogDriver driver;
    driver.add(QStringLiteral("frmSearchControl"), [](QWidget* w) {
        for (QLineEdit* e : w->findChild<QTableView*>(QStringLiteral("iGrid"))->viewport()->findChildren<QLineEdit*>())
            if (!e->isHidden())
                QTest::keyClick(e, Qt::Key_Return);
    });
    driver.add(QStringLiteral("frmSearchControl"),
               [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click(); });
    main->mainButton(QStringLiteral("mask_save"))->trigger();
    EXPECT_TRUE(driver.done());
}

// The names of the saved masks the program holds.
QStringList maskNames()
{
    QStringList names;
    for (qint32 i = 1; i <= g_Searchmask->ItemCount(); ++i)
        names << g_Searchmask->ColValue(i, QStringLiteral("name"));
    return names;
}

// The tray icon's menu opened with the right button and "&Beenden" clicked in it.
void trayExit(frmMain* main)
{
    emit main->trayIcon()->activated(QSystemTrayIcon::Context);
    auto* menu = main->findChild<QMenu*>(QStringLiteral("trayMenu"));
    ASSERT_NE(menu, nullptr);
    QAction* exit = menu->findChild<QAction*>(QStringLiteral("exit"));
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->text(), QStringLiteral("&Beenden"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(exit).center());
}

// The toolbar's "tray" button. Without a notification area (the offscreen test screen has
// none) the window only minimises; it is hidden then as the tray hides it.
void moveToTray(frmMain* main)
{
    main->mainButton(QStringLiteral("tray"))->trigger();
    if (main->isVisible())
        main->hide();
}

// Runs the program's event loop, with first run from inside it, until the loop returns by
// itself (true) or the limit forces it (false).
bool runEventLoop(const std::function<void()>& first, int limitMs = 20000)
{
    bool forced = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&forced] {
        forced = true;
        QCoreApplication::quit();
    });
    limit.start(limitMs);
    QTimer::singleShot(0, QCoreApplication::instance(), first);
    QApplication::exec();
    return !forced;
}

bool lockIsFree()
{
    SingleInstanceLock probe(f_InstanceLockNames());
    const bool free = probe.tryAcquire(dataFolder());
    probe.release();
    return free;
}

class ProgramLife : public ::testing::Test {
protected:
    void SetUp() override
    {
        installMainWindowHooks();
        s_FreshProgramForTests();
        QDir(dataHome()).removeRecursively();
        QFile::remove(registryFilePath());
        setProcessEndHook([this](int code) { m_ends << code; });
    }
    void TearDown() override
    {
        s_FreshProgramForTests();
        setProcessEndHook(nullptr);
        Clock::clearFixed();
    }

    frmMain* start()
    {
        s_FreshProgramForTests();
        return Main(QString()) == MainStatus::Running ? mainWindow() : nullptr;
    }

    // Started, the lamp marked and noted; the two files are removed, so that only the end
    // of the program can bring them back.
    frmMain* startWithANote()
    {
        QDir(dataHome()).removeRecursively();
        frmMain* main = start();
        if (!main)
            return nullptr;
        listAndSelect(main);
        clickWatch(main);
        typeNote(main, kNote);
        EXPECT_EQ(g_Watch->ColValueByArticleNo(lamp().ArticleNo, QStringLiteral("memo")), kNote);
        QFile::remove(file("kobrinta.ini"));
        QFile::remove(file("watch.dat"));
        return main;
    }

    // What every end through the closing leaves: the windows gone, the lock free, both
    // files written with the note, and a second start that runs and finds the note.
    void expectEndedAndSaved(const std::string& how)
    {
        SCOPED_TRACE(how);
        flushDeferredDeletes();
        QCoreApplication::processEvents();
        EXPECT_EQ(mainWindow(), nullptr);
        EXPECT_TRUE(lockIsFree());
        EXPECT_FALSE(readBytes(file("kobrinta.ini")).isEmpty());
        EXPECT_TRUE(f_ReadFile(file("watch.dat")).contains(kNote));
        expectSecondStart();
    }

    void expectSecondStart()
    {
        const qsizetype boxesBefore = m_boxes.boxes.size();
        frmMain* again = start();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(m_boxes.boxes.size(), boxesBefore);  // not "Kobrinta ist bereits gestartet!"
        again->close();
        flushDeferredDeletes();
    }

    QList<int> m_ends;
    RecordingMessageService m_boxes;
};

} // namespace

TEST_F(ProgramLife, EachWayOfEndingReturnsTheEventLoopAndSavesTheSession)
{
    const struct {
        const char* how;
        std::function<void(frmMain*)> end;
    } ways[] = {
        {"close box", [](frmMain* main) { main->close(); }},
        {"tray menu, window shown", [](frmMain* main) { trayExit(main); }},
        {"tray menu, window in the tray",
         [](frmMain* main) {
             moveToTray(main);
             trayExit(main);
         }},
    };
    for (const auto& way : ways) {
        frmMain* main = startWithANote();
        ASSERT_NE(main, nullptr) << way.how;
        QPointer<frmMain> window = main;
        EXPECT_TRUE(runEventLoop([&] { way.end(window); })) << way.how;
        expectEndedAndSaved(way.how);
    }
    for (const auto& box : m_boxes.boxes)
        ADD_FAILURE() << box.prompt.toStdString();
    EXPECT_TRUE(m_ends.isEmpty());
}

TEST_F(ProgramLife, ClosingWithAWaitingDialogOpenStillEndsTheProgram)
{
    const struct {
        const char* window;
        std::function<void(frmMain*)> open;
    } dialogs[] = {
        {"frmOptions", [](frmMain* main) { main->mainButton(QStringLiteral("settings"))->trigger(); }},
        {"frmSearchControl", [](frmMain* main) { main->mainButton(QStringLiteral("mask_load"))->trigger(); }},
        {"frmSearchControl",
         [](frmMain* main) {
             main->searchPanel->ComboSearchText->setEditText(QStringLiteral("lego"));
             main->mainButton(QStringLiteral("mask_save"))->trigger();
         }},
        {"frmSearchTextWizard", [](frmMain* main) { main->mainButton(QStringLiteral("wizard"))->trigger(); }},
        {"frmInputNote", [](frmMain* main) { main->listButton(QStringLiteral("note"))->trigger(); }},
        // The event log a search shows at its end; it leaves the main window usable.
        {"frmErrorLog",
         [](frmMain* main) {
             g_ErrorPool->Add(QStringLiteral("Seite 2 kam nicht an"), MSGTYPE_ERROR, QString(), -1);
             frmErrorLog::s_ShowErrorLog(main);
         }},
        {"frmGridFields", [](frmMain* main) { emit main->iGrid->columnChooserRequested(); }},
    };
    for (const auto& d : dialogs) {
        frmMain* main = startWithANote();
        ASSERT_NE(main, nullptr) << d.window;
        QPointer<frmMain> window = main;
        bool dialogWasOpen = false;
        whenShown<QWidget>([&] { return shown(d.window); },
                           [&](QWidget*) {
                               dialogWasOpen = true;
                               window->close();
                           });
        EXPECT_TRUE(runEventLoop([&] { d.open(window); })) << d.window;
        EXPECT_TRUE(dialogWasOpen) << d.window;
        expectEndedAndSaved(d.window);
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible() && w->objectName().startsWith(QLatin1String("frm"))) << w->objectName().toStdString();
    }
    EXPECT_TRUE(m_ends.isEmpty());
}

TEST_F(ProgramLife, ClosingTheLastReminderWhileInTheTrayKeepsTheProgramRunning)
{
    Clock::setFixedUtc(QDateTime(QDate(2026, 12, 12), QTime(14, 0), Qt::UTC));
    // A watched article ending in ten minutes with its reminder on, from the last session.
    QDir().mkpath(dataFolder());
    tArticle due = lamp();
    due.EndTime = datevalue::fromDateTime(Clock::now()) + 10.0 / 1440;
    due.Remind = true;
    s_AddItemRecordsetByAD(due);
    ASSERT_TRUE(f_WriteFile(file("watch.dat"), g_Watch->WriteText()));

    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    QPointer<frmMain> window = main;
    bool runningAfterwards = false;
    EXPECT_TRUE(runEventLoop([&] {
        moveToTray(window);
        // The reminder check's next tick, without its ten seconds.
        window->Timer_Reminder->setInterval(1);
        whenShown<frmReminder>([] { return qobject_cast<frmReminder*>(shown("frmReminder")); },
                               [&](frmReminder* r) {
                                   // The one visible window of the program is closed ...
                                   QTest::mouseClick(r->cmdClose, Qt::LeftButton);
                                   // ... and a moment later the program still runs; the user
                                   // ends it from the tray.
                                   QTimer::singleShot(300, window, [&] {
                                       runningAfterwards = window && !window->closingStarted();
                                       trayExit(window);
                                   });
                               });
    }));
    EXPECT_TRUE(runningAfterwards);
    flushDeferredDeletes();
    EXPECT_TRUE(lockIsFree());
    // The flag cleared by the reminder was written at the end: it does not fire again.
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(g_Watch->ColValueByArticleNo(due.ArticleNo, QStringLiteral("remind")), QStringLiteral("0"));
    mainWindow()->close();
    flushDeferredDeletes();
}

TEST_F(ProgramLife, AWatchListThatCannotBeWrittenIsToldAfterMarkingAndOfferedAgainAtClosing)
{
    const QString watchFile = file("watch.dat");
    const QString notSaved = QStringLiteral(" konnte nicht gespeichert werden.");
    const QString kept = QStringLiteral(" Die bisherige Datei bleibt erhalten.");

    // A folder where the file should be: told after "Merken", with no word of a kept file, as
    // there is none; at closing "Wiederholen" until the folder is gone writes the file.
    {
        frmMain* main = start();
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(QDir().mkpath(watchFile));
        listAndSelect(main);
        clickWatch(main);
        ASSERT_EQ(m_boxes.boxes.size(), 1);
        EXPECT_EQ(m_boxes.boxes[0].prompt, QStringLiteral("Die Datei ") + watchFile + notSaved);
        EXPECT_EQ(m_boxes.boxes[0].style, vbExclamation | vbOKOnly);
        EXPECT_EQ(main->statusPanel()->text(), QStringLiteral("Die Merkliste wurde nicht gespeichert."));
        EXPECT_EQ(g_WaitLevel, 0);
        typeNote(main, kNote);

        m_boxes.answers = {vbRetry, vbRetry};
        m_boxes.onShow = [&](const RecordingMessageService::Box&) {
            if (m_boxes.boxes.size() == 3)
                QDir(watchFile).removeRecursively();
        };
        QPointer<frmMain> window = main;
        EXPECT_TRUE(runEventLoop([&] { window->close(); }));
        m_boxes.onShow = nullptr;
        ASSERT_EQ(m_boxes.boxes.size(), 3);
        for (int i : {1, 2}) {
            EXPECT_TRUE(m_boxes.boxes[i].prompt.startsWith(QStringLiteral("Die Datei ") + watchFile + notSaved + QStringLiteral("\r\n"))) << i;
            EXPECT_TRUE(m_boxes.boxes[i].prompt.contains(QStringLiteral("\"Wiederholen\""))) << i;
            EXPECT_EQ(m_boxes.boxes[i].style, vbExclamation | vbRetryCancel) << i;
        }
        expectEndedAndSaved("folder in the file's place");
    }

    // A full disk (a file-size limit): the previous file stays after "Merken" and after a
    // closing that gives up; the program still ends.
    {
        m_boxes.boxes.clear();
        m_boxes.answers.clear();
        const QByteArray previous = "|article_no=1|article_name=Alt|\r\n";
        QDir().mkpath(dataFolder());
        writeBytes(watchFile, previous);
        QFile::remove(file("kobrinta.ini"));
        frmMain* main = start();
        ASSERT_NE(main, nullptr);
        listAndSelect(main);
        underFileSizeLimit(40, [&] {
            clickWatch(main);
            return 0;
        });
        ASSERT_EQ(m_boxes.boxes.size(), 1);
        EXPECT_EQ(m_boxes.boxes[0].prompt, QStringLiteral("Die Datei ") + watchFile + notSaved + kept);
        EXPECT_NE(main->statusPanel()->text(), QStringLiteral("Vorgang abgeschlossen."));
        EXPECT_EQ(readBytes(watchFile), previous);
        typeNote(main, kNote);

        m_boxes.answers = {vbCancel, vbCancel};
        QPointer<frmMain> window = main;
        const bool returned = underFileSizeLimit(40, [&] { return runEventLoop([&] { window->close(); }); });
        EXPECT_TRUE(returned);
        ASSERT_EQ(m_boxes.boxes.size(), 3);
        // The settings and the kept search form in one box. The settings are replaced whole or
        // not at all, so the settings file removed above is still missing: only the search
        // form has a previous file to keep.
        EXPECT_FALSE(QFileInfo::exists(file("kobrinta.ini")));
        EXPECT_TRUE(m_boxes.boxes[1].prompt.startsWith(QStringLiteral("Die Dateien ") + file("kobrinta.ini") + QStringLiteral(" und ")
                                                       + file("search.dat")
                                                       + QStringLiteral(" konnten nicht gespeichert werden. Die bisherige Datei ")
                                                       + file("search.dat") + QStringLiteral(" bleibt erhalten.")))
            << m_boxes.boxes[1].prompt.toStdString();
        EXPECT_EQ(m_boxes.boxes[1].style, vbExclamation | vbRetryCancel);
        EXPECT_TRUE(m_boxes.boxes[2].prompt.startsWith(QStringLiteral("Die Datei ") + watchFile + notSaved + kept));
        EXPECT_EQ(readBytes(watchFile), previous);
        flushDeferredDeletes();
        EXPECT_EQ(mainWindow(), nullptr);
        EXPECT_TRUE(lockIsFree());
        expectSecondStart();
    }
    EXPECT_TRUE(m_ends.isEmpty());
}

// As an ordinary user meets it (root too, without its rights to read every file), a list file
// that cannot be read is told by its name at the start, instead of a runtime error; a start and
// a close leave it byte for byte, and what the user changed in the run is in the file the box
// named beside it.
TEST_F(ProgramLife, AListFileThatCannotBeReadIsToldAndNeverReplaced)
{
    Clock::setFixedUtc(QDateTime(QDate(2026, 3, 2), QTime(9, 30, 5), Qt::UTC));
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    const struct {
        const char* file;
        QString beside;  // "" when nothing goes beside it
        std::function<QString()> contents;
        std::function<void(frmMain*)> change;  // what the user does in the run
        QString consequence;  // what the box says after the file's name
        QStringList besideHolds;
    } cases[] = {
        {"watch.dat", QStringLiteral("watch_%1.dat").arg(stamp),
         [] {
             for (int i = 0; i < 35; ++i) {
                 tArticle a = lamp();
                 a.ArticleNo = QString::number(120000000000LL + i);
                 s_AddItemRecordsetByAD(a);
             }
             return g_Watch->WriteText();
         },
         [](frmMain* main) {
             listAndSelect(main);
             clickWatch(main);
             EXPECT_EQ(main->statusPanel()->text(), QStringLiteral("Vorgang abgeschlossen."));
         },
         QString(), {QStringLiteral("|article_no=110000000001|")}},
        {"search.dat", QStringLiteral("search_%1.dat").arg(stamp),
         [] {
             return QStringLiteral("|key=k1|name=Lego|searchtext=lego|\r\n|key=k2|name=Puppe|searchtext=puppe|\r\n"
                                   "|key=search_form_save|searchtext=alt|\r\n");
         },
         [](frmMain* main) { saveMask(main, QStringLiteral("lampe")); },
         QString(), {QStringLiteral("|name=lampe|"), QStringLiteral("|key=search_form_save|")}},
        // Written only by the update, which replaces it by a complete new tree.
        {"cat.dat", QString(),
         [] {
             return f_CatFileText(7, QDate(2026, 1, 5), {CatEntry{20081, 0, QStringLiteral("Antiquitäten")}},
                                  {CatEntry{37903, 20081, QStringLiteral("Möbel")}});
         },
         [](frmMain* main) {
             EXPECT_EQ(main->searchPanel->ComboKategorie->itemText(0), QStringLiteral("Bitte Kategorien aktualisieren!"));
         },
         QStringLiteral("\r\n\r\nDie Kategorien fehlen, bis die Datei wieder lesbar ist. Eine Aktualisierung der "
                        "Kategorien ersetzt sie."),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        s_FreshProgramForTests();
        QDir(dataHome()).removeRecursively();
        QDir().mkpath(dataFolder());
        const QString path = file(c.file);
        const QByteArray before = cp1252::encode(c.contents());
        writeBytes(path, before);
        m_boxes.boxes.clear();
        {
            UnreadableFile locked(path);
            frmMain* main = start();
            ASSERT_NE(main, nullptr);
            c.change(main);
            main->close();
            flushDeferredDeletes();
        }
        ASSERT_EQ(m_boxes.boxes.size(), 1);
        EXPECT_EQ(m_boxes.boxes[0].prompt.toStdString(),
                  (f_FileNotReadText(path, c.beside.isEmpty() ? QString() : dataFolder() + c.beside) + c.consequence).toStdString());
        EXPECT_EQ(readBytes(path), before);
        const QStringList besides =
            QDir(dataFolder()).entryList({QString::fromLatin1(c.file).replace(QLatin1Char('.'), QStringLiteral("_*."))});
        EXPECT_EQ(besides, c.beside.isEmpty() ? QStringList() : QStringList{c.beside});
        // Only what the run added: none of the unread file's records.
        const QString kept = c.beside.isEmpty() ? QString() : f_ReadFile(dataFolder() + c.beside);
        for (const QString& held : c.besideHolds)
            EXPECT_TRUE(kept.contains(held)) << kept.toStdString();
        // And the line that marks it as the program's kept file.
        EXPECT_EQ(kept.count(QStringLiteral("\r\n")), c.besideHolds.size() + (kept.isEmpty() ? 0 : 1));
    }
    EXPECT_TRUE(m_ends.isEmpty());
}

// Over starts that cannot read the watch list or the saved searches, each start shows what
// the earlier ones marked and saved, and keeps it in one file beside each list. The start that
// reads them again lists everything, writes it into the lists' files, tells once how much came
// back, and the files beside them are gone.
TEST_F(ProgramLife, ListsKeptBesideOverUnreadableStartsComeBackWhenTheyReadAgain)
{
    const QByteArray watchBefore = "|article_no=120000000000|title=Alt|\r\n";
    const QByteArray searchBefore = "|key=k1|name=Lego|searchtext=lego|\r\n|key=search_form_save|searchtext=alt|\r\n";
    const struct {
        const char* name;
        bool watch;   // watch.dat cannot be read in the first two starts
        bool search;  // search.dat neither
    } cases[] = {
        {"watch.dat", true, false},
        {"search.dat", false, true},
        {"both", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clock::setFixedUtc(QDateTime(QDate(2026, 3, 2), QTime(9, 30, 5), Qt::UTC));
        const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
        const QString watchBeside = dataFolder() + QStringLiteral("watch_%1.dat").arg(stamp);
        const QString searchBeside = dataFolder() + QStringLiteral("search_%1.dat").arg(stamp);
        s_FreshProgramForTests();
        QDir(dataHome()).removeRecursively();
        QDir().mkpath(dataFolder());
        writeBytes(file("watch.dat"), watchBefore);
        writeBytes(file("search.dat"), searchBefore);
        const QStringList articles{QStringLiteral("130000000001"), QStringLiteral("130000000002")};
        const QStringList masks{QStringLiteral("erste"), QStringLiteral("zweite")};

        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            m_boxes.boxes.clear();
            std::optional<UnreadableFile> lockedWatch, lockedSearch;
            if (c.watch)
                lockedWatch.emplace(file("watch.dat"));
            if (c.search)
                lockedSearch.emplace(file("search.dat"));
            frmMain* main = start();
            ASSERT_NE(main, nullptr);
            // One box names every file that cannot be read; the second start the files an
            // earlier one kept.
            QStringList told;
            if (c.search)
                told << f_FileNotReadText(file("search.dat"), searchBeside, run > 0);
            if (c.watch)
                told << f_FileNotReadText(file("watch.dat"), watchBeside, run > 0);
            ASSERT_EQ(m_boxes.boxes.size(), 1);
            EXPECT_EQ(m_boxes.boxes[0].prompt.toStdString(), told.join(QStringLiteral("\r\n\r\n")).toStdString());
            // What the earlier start marked and saved is in view.
            for (int i = 0; i < run; ++i) {
                EXPECT_TRUE(g_Watch->IsArticleWatched(articles[i]));
                EXPECT_TRUE(maskNames().contains(masks[i])) << maskNames().join(u',').toStdString();
            }
            markArticle(main, articles[run]);
            saveMask(main, masks[run]);
            main->close();
            flushDeferredDeletes();
            lockedWatch.reset();
            lockedSearch.reset();
            EXPECT_EQ(m_boxes.boxes.size(), 1);
            EXPECT_EQ(readBytes(file("watch.dat")) == watchBefore, c.watch);
            EXPECT_EQ(readBytes(file("search.dat")) == searchBefore, c.search);
            // One file beside each list that cannot be read, not one a start.
            EXPECT_EQ(QDir(dataFolder()).entryList({QStringLiteral("watch_*")}),
                      c.watch ? QStringList{f_GetFileName(watchBeside)} : QStringList());
            EXPECT_EQ(QDir(dataFolder()).entryList({QStringLiteral("search_*")}),
                      c.search ? QStringList{f_GetFileName(searchBeside)} : QStringList());
            Clock::setFixedUtc(Clock::now().toUTC().addSecs(3600));
        }

        m_boxes.boxes.clear();
        frmMain* main = start();
        ASSERT_NE(main, nullptr);
        for (const QString& a : articles)
            EXPECT_TRUE(g_Watch->IsArticleWatched(a)) << a.toStdString();
        EXPECT_TRUE(g_Watch->IsArticleWatched(QStringLiteral("120000000000")));
        for (const QString& m : masks)
            EXPECT_TRUE(maskNames().contains(m)) << maskNames().join(u',').toStdString();
        EXPECT_TRUE(maskNames().contains(QStringLiteral("Lego")));
        QStringList told;
        // The two masks and the search form the last of those starts left at its close.
        if (c.search)
            told << QStringLiteral("Die Datei %1 ist wieder lesbar. Kobrinta hat 3 gespeicherte Suchen aus %2 in sie "
                                   "übernommen und diese Datei gelöscht.")
                        .arg(file("search.dat"), searchBeside);
        if (c.watch)
            told << QStringLiteral("Die Datei %1 ist wieder lesbar. Kobrinta hat 2 Artikel aus %2 in sie übernommen "
                                   "und diese Datei gelöscht.")
                        .arg(file("watch.dat"), watchBeside);
        ASSERT_EQ(m_boxes.boxes.size(), 1);
        EXPECT_EQ(m_boxes.boxes[0].prompt.toStdString(), told.join(QStringLiteral("\r\n\r\n")).toStdString());
        // In the files too, before the session writes anything, and nothing is left beside them.
        const QString watchText = f_ReadFile(file("watch.dat"));
        const QString searchText = f_ReadFile(file("search.dat"));
        for (const QString& a : articles)
            EXPECT_TRUE(watchText.contains(a));
        for (const QString& m : masks)
            EXPECT_TRUE(searchText.contains(QStringLiteral("|name=") + m + u'|'));
        EXPECT_TRUE(QDir(dataFolder()).entryList({QStringLiteral("watch_*"), QStringLiteral("search_*")}).isEmpty());
        main->close();
        flushDeferredDeletes();
        EXPECT_EQ(m_boxes.boxes.size(), 1);
    }
    EXPECT_TRUE(m_ends.isEmpty());
}

// The lists cannot be read for one session between two that read them: what that session
// left is what the next start shows, over what the files held of the same records: the search
// form ("Preis bis" 40 over 25), a saved mask changed and an article watched again with a new
// note. The box counts what came back, and no kept file is left.
TEST_F(ProgramLife, WhatASessionThatCouldNotReadTheListsLeftComesBack)
{
    // Held still over the first two starts: the mask saved in the second gets the key of the
    // first one's, as a change of that mask would.
    Clock::setFixedUtc(QDateTime(QDate(2026, 3, 2), QTime(9, 30, 5), Qt::UTC));
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    const auto setPriceTo = [](frmMain* main, const char* price) {
        main->searchPanel->txtPriceMax->clear();
        QTest::keyClicks(main->searchPanel->txtPriceMax, QString::fromLatin1(price));
    };
    const auto keptFiles = [] {
        return QDir(dataFolder()).entryList({QStringLiteral("watch_*"), QStringLiteral("search_*")});
    };

    m_boxes.boxes.clear();
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    setPriceTo(main, "25");
    listAndSelect(main);
    clickWatch(main);
    typeNote(main, QStringLiteral("alt"));
    saveMask(main, QStringLiteral("lego"));
    main->close();
    flushDeferredDeletes();
    ASSERT_TRUE(m_boxes.boxes.isEmpty()) << m_boxes.boxes[0].prompt.toStdString();
    ASSERT_TRUE(f_ReadFile(file("search.dat")).contains(QStringLiteral("|pricemax=25|")));
    ASSERT_TRUE(f_ReadFile(file("watch.dat")).contains(QStringLiteral("|memo=alt|")));

    {
        UnreadableFile lockedSearch(file("search.dat"));
        UnreadableFile lockedWatch(file("watch.dat"));
        main = start();
        ASSERT_NE(main, nullptr);
        ASSERT_EQ(m_boxes.boxes.size(), 1);
        EXPECT_TRUE(main->searchPanel->txtPriceMax->text().isEmpty());
        setPriceTo(main, "40");
        listAndSelect(main);
        clickWatch(main);
        typeNote(main, QStringLiteral("neu"));
        saveMask(main, QStringLiteral("lego technik"));
        main->close();
        flushDeferredDeletes();
    }
    EXPECT_EQ(m_boxes.boxes.size(), 1);
    EXPECT_EQ(keptFiles().size(), 2);

    Clock::setFixedUtc(Clock::now().toUTC().addSecs(3600));
    m_boxes.boxes.clear();
    main = start();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->searchPanel->txtPriceMax->text(), QStringLiteral("40"));
    EXPECT_EQ(g_Watch->ColValueByArticleNo(lamp().ArticleNo, QStringLiteral("memo")), QStringLiteral("neu"));
    (*g_Searchmask).ReadText(f_ReadFile(file("search.dat")));
    QStringList masks;  // the saved masks, not the search form's record
    for (qint32 i = 1; i <= g_Searchmask->ItemCount(); ++i)
        if (g_Searchmask->ItemKey(i) != kSavedSearchFormKey)
            masks << g_Searchmask->ColValue(i, QStringLiteral("name"));
    EXPECT_EQ(masks, QStringList{QStringLiteral("lego technik")});
    ASSERT_EQ(m_boxes.boxes.size(), 1);
    EXPECT_EQ(m_boxes.boxes[0].prompt.toStdString(),
              QStringLiteral("Die Datei %1 ist wieder lesbar. Kobrinta hat 2 gespeicherte Suchen aus %2 in sie "
                             "übernommen und diese Datei gelöscht.\r\n\r\n"
                             "Die Datei %3 ist wieder lesbar. Kobrinta hat 1 Artikel aus %4 in sie übernommen und "
                             "diese Datei gelöscht.")
                  .arg(file("search.dat"), dataFolder() + QStringLiteral("search_%1.dat").arg(stamp), file("watch.dat"),
                       dataFolder() + QStringLiteral("watch_%1.dat").arg(stamp))
                  .toStdString());
    EXPECT_TRUE(f_ReadFile(file("search.dat")).contains(QStringLiteral("|pricemax=40|")));
    EXPECT_TRUE(f_ReadFile(file("watch.dat")).contains(QStringLiteral("|memo=neu|")));
    EXPECT_EQ(keptFiles(), QStringList());
    main->close();
    flushDeferredDeletes();
    EXPECT_EQ(m_boxes.boxes.size(), 1);
    EXPECT_TRUE(m_ends.isEmpty());
}

// A settings file that cannot be read is named at the start; the close keeps the session's
// settings beside it without asking to try again, the next start reads them there, and the
// start that reads the file again lets them win key by key over the file's.
TEST_F(ProgramLife, UnreadableSettingsAreKeptBesideAndWinWhenTheFileReadsAgain)
{
    Clock::setFixedUtc(QDateTime(QDate(2026, 3, 2), QTime(9, 30, 5), Qt::UTC));
    const QString beside =
        dataFolder() + QStringLiteral("kobrinta_%1.ini").arg(Clock::now().toString(QStringLiteral("yyyyMMddHHmmss")));
    QDir().mkpath(dataFolder());
    const QString ini = file("kobrinta.ini");
    writeBytes(ini, "[general]\r\nremind_default=30\r\nconvert_to_eur=True\r\n[user]\r\nemail=kunde@beispiel.de\r\n");
    const QByteArray before = readBytes(ini);
    const struct {
        std::function<void()> change;  // an option the user changes in the run
        std::function<void()> sees;    // what the start shows of the earlier ones
    } runs[] = {
        {[] { g_RemindDefault = 45; }, [] {}},
        {[] { g_ConvertToEUR = false; }, [] { EXPECT_EQ(g_RemindDefault, 45); }},
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        m_boxes.boxes.clear();
        {
            UnreadableFile locked(ini);
            frmMain* main = start();
            ASSERT_NE(main, nullptr);
            ASSERT_EQ(m_boxes.boxes.size(), 1);
            EXPECT_EQ(m_boxes.boxes[0].prompt.toStdString(), f_FileNotReadText(ini, beside, run > 0).toStdString());
            runs[run].sees();
            runs[run].change();
            main->close();
            flushDeferredDeletes();
        }
        // No "Wiederholen" for a file the program does not mean to write.
        EXPECT_EQ(m_boxes.boxes.size(), 1);
        EXPECT_EQ(readBytes(ini), before);
        EXPECT_EQ(QDir(dataFolder()).entryList({QStringLiteral("kobrinta_*")}), QStringList{f_GetFileName(beside)});
        Clock::setFixedUtc(Clock::now().toUTC().addSecs(3600));
    }
    m_boxes.boxes.clear();
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(g_RemindDefault, 45);
    EXPECT_FALSE(g_ConvertToEUR);
    ASSERT_EQ(m_boxes.boxes.size(), 1);
    EXPECT_TRUE(m_boxes.boxes[0].prompt.startsWith(QStringLiteral("Die Datei %1 ist wieder lesbar.").arg(ini)))
        << m_boxes.boxes[0].prompt.toStdString();
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("general"), QStringLiteral("remind_default")), QStringLiteral("45"));
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("general"), QStringLiteral("convert_to_eur")), QStringLiteral("False"));
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("user"), QStringLiteral("email")), QStringLiteral("kunde@beispiel.de"));
    EXPECT_TRUE(QDir(dataFolder()).entryList({QStringLiteral("kobrinta_*")}).isEmpty());
    main->close();
    flushDeferredDeletes();
    EXPECT_EQ(m_boxes.boxes.size(), 1);
    g_RemindDefault = 30;
    g_ConvertToEUR = true;
    EXPECT_TRUE(m_ends.isEmpty());
}

// The user's values in a settings file that one session could not read survive that session:
// whether the file reads again only at the next start or already before the session closes,
// the session puts into it only what it changed (here the main window's size), never its
// defaults over the user's values, and no kept file is left afterwards.
TEST_F(ProgramLife, TheUsersSettingsSurviveASessionThatCouldNotReadThem)
{
    const QByteArray userValues = "[internet]\r\ninet_timeout=77\r\nuse_proxy=True\r\nproxy_server=proxy.example\r\n"
                                  "proxy_port=3128\r\n[general]\r\nremind_default=10\r\n[grid]\r\ngrid_row_height=44\r\n"
                                  "[search]\r\nquery_1=lego technik\r\n";
    const struct {
        const char* name;
        bool resize;           // the user changes the window's size
        bool readableAtClose;
    } cases[] = {
        {"nothing changed, readable again at the next start", false, false},
        {"readable again at the next start", true, false},
        {"readable again before the close", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clock::setFixedUtc(QDateTime(QDate(2026, 3, 2), QTime(9, 30, 5), Qt::UTC));
        s_FreshProgramForTests();
        QDir(dataHome()).removeRecursively();
        QDir().mkpath(dataFolder());
        const QString ini = file("kobrinta.ini");
        writeBytes(ini, userValues);
        m_boxes.boxes.clear();
        QSize chosen;
        {
            std::optional<UnreadableFile> locked;
            locked.emplace(ini);
            frmMain* main = start();
            ASSERT_NE(main, nullptr);
            ASSERT_EQ(m_boxes.boxes.size(), 1);
            EXPECT_EQ(g_InetTimeout, 30);
            main->show();
            QCoreApplication::processEvents();
            if (!c.resize) {
                // The windows that keep their own keys are opened and closed as they came.
                DialogDriver driver;
                driver.add(QStringLiteral("frmSearchControl"),
                           [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click(); });
                main->mainButton(QStringLiteral("mask_load"))->trigger();
                EXPECT_TRUE(driver.done());
                QTest::mouseDClick(main->statusBar(), Qt::LeftButton, {}, QPoint(5, 5));
                ASSERT_NE(frmMonitor::instance(), nullptr);
                frmMonitor::instance()->close();
                listAndSelect(main);
                main->listButton(QStringLiteral("textsearch"))->trigger();
                ASSERT_NE(frmTextSearch::instance(), nullptr);
                frmTextSearch::instance()->close();
                flushDeferredDeletes();
            }
            // The user makes the window smaller.
            if (c.resize)
                main->resize(main->size() - QSize(40, 30));
            QCoreApplication::processEvents();
            chosen = main->size();
            if (c.readableAtClose)
                locked.reset();
            main->close();
            flushDeferredDeletes();
        }
        EXPECT_EQ(m_boxes.boxes.size(), 1);
        const QStringList kept = QDir(dataFolder()).entryList({QStringLiteral("kobrinta_*")});
        EXPECT_EQ(kept.size(), c.resize && !c.readableAtClose ? 1 : 0);
        qsizetype keptKeys = 0;
        if (!c.readableAtClose) {
            EXPECT_EQ(readBytes(ini), userValues);
        }
        if (!kept.isEmpty()) {
            // Only what the session changed: the window's place, none of the values it started
            // on without the file.
            // The acts after the mark line, one a line: "=" section "|" key "|" value.
            const QStringList acts =
                f_ReadFile(dataFolder() + kept.value(0)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1);
            QStringList keys;
            for (const QString& act : acts) {
                EXPECT_TRUE(act.startsWith(QStringLiteral("=screen|"))) << act.toStdString();
                keys << act.section(QLatin1Char('|'), 1, 1);
            }
            keys.removeDuplicates();
            keptKeys = keys.size();
            EXPECT_GE(keptKeys, 2);
        }

        frmMain* main = start();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(g_InetTimeout, 77);
        EXPECT_EQ(g_RemindDefault, 10);
        EXPECT_EQ(g_GridRowHeight, 44);
        EXPECT_TRUE(g_UseProxy);
        EXPECT_EQ(g_ProxyServer, QStringLiteral("proxy.example"));
        EXPECT_EQ(g_ProxyPort, QStringLiteral("3128"));
        EXPECT_NE(main->searchPanel->ComboSearchText->findText(QStringLiteral("lego technik")), -1);
        if (c.resize) {
            EXPECT_EQ(main->size(), chosen);
        }
        if (!kept.isEmpty()) {
            // The box counts what really came back: the window's place.
            ASSERT_EQ(m_boxes.boxes.size(), 2);
            EXPECT_TRUE(m_boxes.boxes[1].prompt.contains(QStringLiteral("Kobrinta hat %1 Einstellungen aus ").arg(keptKeys)))
                << m_boxes.boxes[1].prompt.toStdString();
        } else {
            EXPECT_EQ(m_boxes.boxes.size(), 1);
        }
        EXPECT_TRUE(QDir(dataFolder()).entryList({QStringLiteral("kobrinta_*")}).isEmpty());
        main->close();
        flushDeferredDeletes();
        for (const char* key : {"inet_timeout", "proxy_server"})
            EXPECT_FALSE(f_ReadINIValue(ini, QStringLiteral("internet"), QString::fromLatin1(key)).isEmpty());
        EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("internet"), QStringLiteral("inet_timeout")), QStringLiteral("77"));
        EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("grid"), QStringLiteral("grid_row_height")), QStringLiteral("44"));
        EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("general"), QStringLiteral("remind_default")), QStringLiteral("10"));
    }
    g_InetTimeout = 30;
    g_RemindDefault = 30;
    g_GridRowHeight = 30;
    g_UseProxy = false;
    g_ProxyServer.clear();
    g_ProxyPort.clear();
    EXPECT_TRUE(m_ends.isEmpty());
}

namespace {

// The options dialog opened from the toolbar, the proxy entered as given, "OK". While the proxy
// is off its fields take no typing: it is switched on before them and off after them.
void setProxyInOptions(frmMain* main, bool use, const QString& server, const QString& port)
{
    DialogDriver driver;
    driver.add(QStringLiteral("frmOptions"), [&](QWidget* w) {
        auto* useProxy = w->findChild<QCheckBox*>(QStringLiteral("chkUseProxy"));
        const auto click = [useProxy] { QTest::mouseClick(useProxy, Qt::LeftButton, {}, QPoint(6, useProxy->height() / 2)); };
        if (use && !useProxy->isChecked())
            click();
        auto* serverEdit = w->findChild<QLineEdit*>(QStringLiteral("txtProxyServer"));
        auto* portEdit = w->findChild<QLineEdit*>(QStringLiteral("txtProxyPort"));
        for (auto [edit, text] : {std::pair{serverEdit, server}, std::pair{portEdit, port}}) {
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, text);
        }
        if (!use && useProxy->isChecked())
            click();
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    main->mainButton(QStringLiteral("settings"))->trigger();
    EXPECT_TRUE(driver.done());
}

// "Suchen in der Liste" opened, its text field made to hold the text, "Schließen".
void typeFindText(frmMain* main, const QString& text)
{
    listAndSelect(main);
    main->listButton(QStringLiteral("textsearch"))->trigger();
    ASSERT_NE(frmTextSearch::instance(), nullptr);
    auto* edit = frmTextSearch::instance()->findChild<QLineEdit*>(QStringLiteral("txtSearchText"));
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QTest::mouseClick(frmTextSearch::instance()->findChild<QPushButton*>(QStringLiteral("cmdClose")), Qt::LeftButton);
    flushDeferredDeletes();
}

// The saved-search manager opened, its name column's header clicked as often as given, then
// "Abbrechen".
void clickManagerNameHeader(frmMain* main, int clicks)
{
    DialogDriver driver;
    driver.add(QStringLiteral("frmSearchControl"), [clicks](QWidget* w) {
        QHeaderView* header = w->findChild<QTableView*>(QStringLiteral("iGrid"))->horizontalHeader();
        const QPoint name(header->sectionViewportPosition(SearchMaskTable::ColName) + 5, header->height() / 2);
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, name);
        w->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    });
    main->mainButton(QStringLiteral("mask_load"))->trigger();
    EXPECT_TRUE(driver.done());
}

// A search for the text, typed into the search field and started with the search button.
void searchFor(frmMain* main, const QString& text)
{
    QLineEdit* edit = main->searchPanel->ComboSearchText->lineEdit();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QTest::mouseClick(main->searchPanel->imgSearch, Qt::LeftButton);
    QElapsedTimer waited;
    waited.start();
    while (g_WaitLevel > 0 && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(g_WaitLevel, 0);
}

} // namespace

// A session that could not read the settings file keeps what the user set in it last: a proxy
// entered and then emptied again in the options, a find-in-list text typed and cleared again,
// are what the next start shows over the file's values; the saved-search manager's sorting
// changed and set back at its next opening keeps the file's value; the search texts it ran go in
// front of the history, "LEGO" in the place of the file's "lego", not beside it. The clock
// difference the program measures is not the user's: the box does not count it.
TEST_F(ProgramLife, WhatASessionSetWithoutItsSettingsIsWhatTheNextStartShows)
{
    DemoCatalogue catalogue{Clock::now().toUTC()};
    LoopbackServer server;
    catalogue.setBaseUrl(server.url(QString()));
    catalogue.installOn(server);
    QString error;
    const QByteArray module = demoModuleBytes(server.url(QString()), &error);
    ASSERT_FALSE(module.isEmpty()) << error.toStdString();
    QDir().mkpath(dataFolder());
    writeBytes(file("kobsm4.lng"), module);
    const QString ini = file("kobrinta.ini");
    writeBytes(ini, "[internet]\r\nuse_proxy=True\r\nproxy_server=proxy.example\r\nproxy_port=3128\r\n"
                    "[general]\r\npc_time_diff=0\r\n[textsearch]\r\nsearchtext=alt\r\n"
                    "[search]\r\nquery_1=lego\r\nquery_2=puppe\r\nquery_3=lampe\r\n");
    // A readable session opens the manager once: the file holds its sorting as it opens.
    {
        frmMain* main = start();
        ASSERT_NE(main, nullptr);
        clickManagerNameHeader(main, 0);
        main->close();
        flushDeferredDeletes();
    }
    const QString sorting = f_ReadINIValue(ini, QStringLiteral("searchcontrol"), QStringLiteral("grid_sorting"));
    ASSERT_FALSE(sorting.isEmpty());
    const QByteArray before = readBytes(ini);
    m_boxes.boxes.clear();
    {
        UnreadableFile locked(ini);
        frmMain* main = start();
        ASSERT_NE(main, nullptr);
        ASSERT_EQ(m_boxes.boxes.size(), 1);
        main->show();
        QCoreApplication::processEvents();
        setProxyInOptions(main, true, QStringLiteral("proxy.neu"), QStringLiteral("8080"));
        EXPECT_EQ(g_ProxyServer, QStringLiteral("proxy.neu"));
        setProxyInOptions(main, false, QString(), QStringLiteral("8080"));
        EXPECT_EQ(g_ProxyServer, QString());
        typeFindText(main, QStringLiteral("lampe"));
        typeFindText(main, QString());
        clickManagerNameHeader(main, 1);
        clickManagerNameHeader(main, 1);
        searchFor(main, QStringLiteral("puppe"));
        searchFor(main, QStringLiteral("LEGO"));
        EXPECT_EQ(main->searchHistory(), (QStringList{QStringLiteral("LEGO"), QStringLiteral("puppe")}));
        // As an answer's time stamp sets it.
        g_PCTimeDiff = 0.25;
        m_boxes.boxes.clear();
        main->close();
        flushDeferredDeletes();
        EXPECT_TRUE(m_boxes.boxes.isEmpty());
    }
    EXPECT_EQ(readBytes(ini), before);

    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(g_UseProxy);
    EXPECT_EQ(g_ProxyServer, QString());
    EXPECT_EQ(g_ProxyPort, QStringLiteral("8080"));
    EXPECT_EQ(f_ReadTextSearchSettings().searchText, QString());
    EXPECT_EQ(g_INIData.value(QStringLiteral("searchcontrol"), QStringLiteral("grid_sorting")), sorting);
    EXPECT_EQ(main->searchHistory(), (QStringList{QStringLiteral("LEGO"), QStringLiteral("puppe"), QStringLiteral("lampe")}));
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("search"), QStringLiteral("query_4")), QString());
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("general"), QStringLiteral("pc_time_diff")), QStringLiteral("0"));
    // What came back: the proxy's use, server and port, the find text, "LEGO".
    ASSERT_EQ(m_boxes.boxes.size(), 1);
    EXPECT_TRUE(m_boxes.boxes[0].prompt.contains(QStringLiteral("Kobrinta hat 5 Einstellungen aus ")))
        << m_boxes.boxes[0].prompt.toStdString();
    EXPECT_TRUE(QDir(dataFolder()).entryList({QStringLiteral("kobrinta_*")}).isEmpty());
    main->close();
    flushDeferredDeletes();
    g_UseProxy = false;
    g_ProxyServer.clear();
    g_ProxyPort.clear();
    g_PCTimeDiff = 0;
    EXPECT_TRUE(m_ends.isEmpty());
}

// The search history of a session whose settings go beside the file comes back as the user left
// it, also where nothing else came back: a text of the file deleted from it (the file became
// unreadable before the close) stays deleted, a text searched again while the file could not
// be read goes to its front, and one searched and deleted again takes the file's alike with it,
// though the search's measured clock difference does not come back.
TEST_F(ProgramLife, TheSearchHistoryOfASessionWithoutItsSettingsComesBackAsTheUserLeftIt)
{
    DemoCatalogue catalogue{Clock::now().toUTC()};
    LoopbackServer server;
    catalogue.setBaseUrl(server.url(QString()));
    catalogue.installOn(server);
    QString error;
    const QByteArray module = demoModuleBytes(server.url(QString()), &error);
    ASSERT_FALSE(module.isEmpty()) << error.toStdString();
    const struct {
        const char* name;
        bool readableAtStart;
        std::function<void(frmMain*)> use;
        QStringList history;  // what the next start shows
    } cases[] = {
        {"a text deleted with the Delete key", true,
         [](frmMain* main) {
             QLineEdit* edit = main->searchPanel->ComboSearchText->lineEdit();
             edit->setFocus();
             QTest::keyClick(edit, Qt::Key_Down);
             ASSERT_EQ(main->searchPanel->ComboSearchText->currentText(), QStringLiteral("lego"));
             QTest::keyClick(edit, Qt::Key_Delete);
             EXPECT_EQ(main->searchHistory(), (QStringList{QStringLiteral("puppe"), QStringLiteral("lampe")}));
         },
         {QStringLiteral("puppe"), QStringLiteral("lampe")}},
        {"a text of the file searched again", false, [](frmMain* main) { searchFor(main, QStringLiteral("lampe")); },
         {QStringLiteral("lampe"), QStringLiteral("lego"), QStringLiteral("puppe")}},
        // Searched and deleted again between two writes: the file's text alike in another case
        // goes, as the history compares texts without case.
        {"a text searched and deleted again before any write", false,
         [](frmMain* main) {
             searchFor(main, QStringLiteral("LEGO"));
             QLineEdit* edit = main->searchPanel->ComboSearchText->lineEdit();
             edit->setFocus();
             QTest::keyClick(edit, Qt::Key_Down);
             ASSERT_EQ(main->searchPanel->ComboSearchText->currentText(), QStringLiteral("LEGO"));
             QTest::keyClick(edit, Qt::Key_Delete);
             EXPECT_EQ(main->searchHistory(), QStringList());
         },
         {QStringLiteral("puppe"), QStringLiteral("lampe")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s_FreshProgramForTests();
        QDir(dataHome()).removeRecursively();
        QDir().mkpath(dataFolder());
        writeBytes(file("kobsm4.lng"), module);
        const QString ini = file("kobrinta.ini");
        writeBytes(ini, "[general]\r\npc_time_diff=0\r\n[search]\r\nquery_1=lego\r\nquery_2=puppe\r\nquery_3=lampe\r\n");
        const QByteArray before = readBytes(ini);
        m_boxes.boxes.clear();
        {
            std::optional<UnreadableFile> locked;
            if (!c.readableAtStart)
                locked.emplace(ini);
            frmMain* main = start();
            ASSERT_NE(main, nullptr);
            main->show();
            QCoreApplication::processEvents();
            c.use(main);
            if (!locked)
                locked.emplace(ini);
            m_boxes.boxes.clear();
            main->close();
            flushDeferredDeletes();
        }
        // The close tells a file it found unreadable only then.
        EXPECT_EQ(m_boxes.boxes.size(), c.readableAtStart ? 1 : 0);
        m_boxes.boxes.clear();
        EXPECT_EQ(readBytes(ini), before);
        frmMain* main = start();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->searchHistory(), c.history);
        // The clock difference the search measured is the program's, not a setting that came back.
        EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("general"), QStringLiteral("pc_time_diff")), QStringLiteral("0"));
        EXPECT_EQ(m_boxes.boxes.size(), 1);
        const QString told = m_boxes.boxes.isEmpty() ? QString() : m_boxes.boxes.last().prompt;
        EXPECT_TRUE(told.contains(QStringLiteral("Kobrinta hat 1 Einstellung aus "))) << told.toStdString();
        EXPECT_TRUE(QDir(dataFolder()).entryList({QStringLiteral("kobrinta_*")}).isEmpty());
        main->close();
        flushDeferredDeletes();
    }
    EXPECT_TRUE(m_ends.isEmpty());
}

// ----- The system ends the program: signals to a running copy --------------------------------

namespace {

// In the child: a line the parent reads.
void tell(const QString& line)
{
    std::printf("LIFE %s\n", qPrintable(line));
    std::fflush(stdout);
}

// In the child, for the rest of its life: the rights of an ordinary user over files and
// folders, whoever runs the test. Left out of the permitted set as well, not only the
// effective one, since a real user id 0 asks access() with the permitted set, and the writer
// asks access() whether a file may be replaced.
void dropRootsRightsOverFiles()
{
    if (::geteuid() != 0)
        return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    ASSERT_EQ(::syscall(SYS_capget, &header, caps), 0);
    const quint32 rights = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
    caps[0].effective &= ~rights;
    caps[0].permitted &= ~rights;
    ASSERT_EQ(::syscall(SYS_capset, &header, caps), 0);
}

// The proxy the child sets while its files cannot be written.
const QString kKeptProxy = QStringLiteral("proxy.example");
// The search text in the form the child leaves.
const QString kKeptSearchText = QStringLiteral("lampe messing");

// A home on a slow network file system, where every sync of a file to the disk takes a second:
// this test program's own fsync, which every file the program writes goes through. The child
// of the slow-save test switches it on and tells when the first slow sync begins.
constexpr std::chrono::milliseconds kSlowSyncTime{1000};
bool g_slowSync = false;
bool g_slowSyncTold = false;

} // namespace

extern "C" int fsync(int fd)
{
    if (g_slowSync) {
        if (!g_slowSyncTold) {
            g_slowSyncTold = true;
            tell(QStringLiteral("READY"));
        }
        // A sync is not cut short by a signal.
        struct timespec left {time_t(kSlowSyncTime.count() / 1000), long(kSlowSyncTime.count() % 1000) * 1000000L};
        while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }
    return int(::syscall(SYS_fsync, fd));
}

namespace {
// A home on a network file system that stops answering: from the moment the child of the
// hung-read test switches it on, every open of the settings file for reading waits for ever.
std::atomic<bool> g_settingsHang{false};

int openOrHang(const char* path, int flags, mode_t mode)
{
    if (g_settingsHang.load() && (flags & O_ACCMODE) == O_RDONLY && QByteArray(path).endsWith("/kobrinta.ini")) {
        tell(QStringLiteral("HUNG"));
        for (;;)
            ::pause();
    }
    return int(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}
} // namespace

extern "C" int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
    va_end(args);
    return openOrHang(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
    va_end(args);
    return openOrHang(path, flags, mode);
}

namespace {

// The child's part: the program started on the parent's data folder, the lamp marked and
// noted, the files removed, then the scenario's place, "READY", and the event loop.
void runProgramAsChild(const QString& scenario)
{
    qputenv("XDG_DATA_HOME", qgetenv("KOB_LIFE_DATA"));
    installMainWindowHooks();
    lifecycle::setCallObserver([](const QString& call) { tell(QStringLiteral("CALL ") + call); });

    // For the search: a server that takes the Finding request and never answers, reached
    // through a language module whose addresses point at it.
    DemoCatalogue catalogue{Clock::now().toUTC()};
    LoopbackServer server;
    if (scenario == QLatin1String("search")) {
        catalogue.setBaseUrl(server.url(QString()));
        catalogue.installOn(server);
        server.script(kFindingPath, {LoopbackResponse::hang()});
        QString error;
        const QByteArray module = demoModuleBytes(server.url(QString()), &error);
        ASSERT_FALSE(module.isEmpty()) << error.toStdString();
        QDir().mkpath(dataFolder());
        writeBytes(file("kobsm4.lng"), module);
    }

    if (scenario == QLatin1String("start-up box")) {
        // A folder where the watch list belongs: the start tells it in a box, which nobody answers.
        QDir().mkpath(file("watch.dat"));
        setMessageService(nullptr);
        whenShown<QWidget>([] { return QApplication::activeModalWidget(); }, [](QWidget*) { tell(QStringLiteral("READY")); },
                           20000);
        Main(QString());
        tell(QStringLiteral("MAIN RETURNED"));
        return;
    }
    // A desktop opener that takes its time (a browser started in its foreground): it tells that
    // it runs by a file, then waits.
    const QString openerRuns = dataHome() + QStringLiteral("/opener-runs");
    if (scenario.startsWith(QLatin1String("opener"))) {
        const QString bin = dataHome() + QStringLiteral("/bin");
        QDir().mkpath(bin);
        writeBytes(bin + QStringLiteral("/xdg-open"), QByteArray("#!/bin/sh\ntouch \"") + QFile::encodeName(openerRuns)
                                                           + "\"\nexec sleep 600\n");
        QFile::setPermissions(bin + QStringLiteral("/xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
    }

    if (scenario == QLatin1String("unwritable start")) {
        // A start on files that are still read-only, beside which an earlier session kept what
        // it could not write: it tells what it shows of that, then waits for the end.
        dropRootsRightsOverFiles();
        ASSERT_EQ(Main(QString()), MainStatus::Running);
        if (!g_Watch->ColValueByArticleNo(kMarkedLast, QStringLiteral("article_no")).isEmpty())
            tell(QStringLiteral("SHOWS ARTICLE"));
        if (g_ProxyServer == kKeptProxy)
            tell(QStringLiteral("SHOWS PROXY"));
        tell(QStringLiteral("READY"));
        QApplication::exec();
        tell(QStringLiteral("LOOP RETURNED"));
        return;
    }

    ASSERT_EQ(Main(QString()), MainStatus::Running);
    frmMain* main = mainWindow();
    listAndSelect(main);
    clickWatch(main);
    typeNote(main, kNote);
    QFile::remove(file("kobrinta.ini"));
    QFile::remove(file("watch.dat"));

    QPointer<frmMain> window = main;
    QTimer::singleShot(0, main, [&] {
        if (scenario == QLatin1String("idle")) {
            tell(QStringLiteral("READY"));
        } else if (scenario == QLatin1String("tray")) {
            moveToTray(window);
            tell(QStringLiteral("READY"));
        } else if (scenario == QLatin1String("dialog")) {
            whenShown<QWidget>([] { return shown("frmOptions"); }, [](QWidget*) { tell(QStringLiteral("READY")); });
            window->mainButton(QStringLiteral("settings"))->trigger();
        } else if (scenario == QLatin1String("search")) {
            whenShown<QWidget>([&]() -> QWidget* { return server.requestsFor(kFindingPath).isEmpty() ? nullptr : window.data(); },
                               [](QWidget*) { tell(QStringLiteral("READY")); }, 20000);
            window->searchPanel->ComboSearchText->setEditText(QStringLiteral("lego"));
            QTest::mouseClick(window->searchPanel->imgSearch, Qt::LeftButton);
        } else if (scenario == QLatin1String("box")) {
            // A real box with its own loop: a price the form check refuses, then "Suche speichern".
            setMessageService(nullptr);
            whenShown<QWidget>([] { return QApplication::activeModalWidget(); }, [](QWidget*) { tell(QStringLiteral("READY")); });
            window->searchPanel->txtPriceMin->setText(QStringLiteral("zwölf"));
            window->mainButton(QStringLiteral("mask_save"))->trigger();
        } else if (scenario == QLatin1String("slow save")) {
            // Another article marked: its save is under way when the system asks the program to
            // end, and still is when the forced end's grace would have run out. The grace is a
            // short one, a little longer than a sync, as the program's own is longer than a
            // sync of a slow home.
            setEndSignalGraceForTests(kSlowSyncTime * 5 / 4);
            g_slowSync = true;
            markArticle(window, kMarkedLast);
        } else if (scenario.startsWith(QLatin1String("settings pipe"))) {
            // The settings file replaced by a FIFO: the closing cannot write it and asks.
            ASSERT_EQ(::mkfifo(QFile::encodeName(file("kobrinta.ini")).constData(), 0600), 0);
            setMessageService(nullptr);
            if (scenario == QLatin1String("settings pipe")) {
                tell(QStringLiteral("READY"));
            } else {
                // Closed by its close box first: the box "Wiederholen"/"Abbrechen" waits when
                // the system asks the program to end.
                whenShown<QWidget>([] { return QApplication::activeModalWidget(); },
                                   [](QWidget*) { tell(QStringLiteral("READY")); }, 20000);
                window->close();
            }
        } else if (scenario == QLatin1String("unwritable files")) {
            // The watch list, the settings and the search form as the session has written
            // them so far, then read-only, as an ordinary user meets them; another article
            // marked, one unmarked, the proxy set in the options and a search text typed, none
            // of which can be saved now.
            markArticle(window, kUnmarkedLast);
            lifecycle::s_WriteProgramSettings();
            s_SaveWatchDB(false);
            for (const char* name : {"watch.dat", "kobrinta.ini", "search.dat"})
                ASSERT_TRUE(QFile::setPermissions(file(name), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
            dropRootsRightsOverFiles();
            markArticle(window, kMarkedLast);
            markArticle(window, kUnmarkedLast, true);
            setProxyInOptions(window, true, kKeptProxy, QStringLiteral("3128"));
            QLineEdit* searchText = window->searchPanel->ComboSearchText->lineEdit();
            searchText->setFocus();
            QTest::keyClick(searchText, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(searchText, kKeptSearchText);
            tell(QStringLiteral("READY"));
        } else if (scenario == QLatin1String("hung read")) {
            // A short grace: the test waits for it, not for the session manager's.
            setEndSignalGraceForTests(std::chrono::seconds(2));
            writeBytes(file("kobrinta.ini"), "[Kobrinta]\n");
            g_settingsHang = true;
            tell(QStringLiteral("READY"));
        } else if (scenario.startsWith(QLatin1String("opener"))) {
            // The article's page opened, as its menu does; the opener still runs at the end.
            s_StartBrowser(QStringLiteral("https://www.ebay.de/itm/") + kMarkedLast);
            whenShown<QWidget>([&]() -> QWidget* { return QFileInfo::exists(openerRuns) ? window.data() : nullptr; },
                               [&](QWidget*) {
                                   tell(QStringLiteral("READY"));
                                   // The close box.
                                   if (scenario == QLatin1String("opener closed"))
                                       window->close();
                               },
                               20000);
        } else if (scenario == QLatin1String("endprogram")) {
            tell(QStringLiteral("READY"));
            s_EndProgram();
        }
    });
    QApplication::exec();
    tell(QStringLiteral("LOOP RETURNED"));
    server.stop();
}

struct ChildEnd {
    bool ready = false;
    bool finished = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = -1;
    QStringList lines;  // what the child told, without "LIFE "
};

// Runs this test program as a child in the part of the running program, sends it the
// signals once it is in the scenario's place, and waits for it to end by itself.
ChildEnd runChild(const QString& program, const QStringList& arguments, const QString& scenario,
                  const QList<int>& signalsToSend, int signalAfterMs = 0, int endWithinMs = 20000)
{
    ChildEnd end;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KOB_LIFE_SCENARIO"), scenario);
    env.insert(QStringLiteral("KOB_LIFE_DATA"), dataHome());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    if (!child.waitForStarted(10000))
        return end;
    QByteArray out;
    const auto take = [&] {
        out += child.readAllStandardOutput();
        for (const QByteArray& l : out.split('\n'))
            if (l.startsWith("LIFE ") && !end.lines.contains(QString::fromUtf8(l.mid(5))))
                end.lines << QString::fromUtf8(l.mid(5));
    };
    QElapsedTimer clock;
    clock.start();
    // The real program tells nothing: it is in place once it catches the end signals (it may
    // still be starting then, which it must handle as well).
    const bool real = scenario.isEmpty();
    while (clock.elapsed() < 60000 && child.state() == QProcess::Running) {
        child.waitForReadyRead(real ? 5 : 50);
        take();
        if (end.lines.contains(QStringLiteral("READY")) || (real && catchesEndSignals(child.processId()))) {
            end.ready = true;
            break;
        }
    }
    if (end.ready) {
        if (signalAfterMs > 0)
            QThread::msleep(unsigned(signalAfterMs));
        for (int sig : signalsToSend)
            ::kill(pid_t(child.processId()), sig);
        end.finished = child.waitForFinished(endWithinMs);
    }
    if (!end.finished) {
        child.kill();
        child.waitForFinished(5000);
    }
    take();
    end.status = child.exitStatus();
    end.code = child.exitCode();
    return end;
}

ChildEnd runTestChild(const QString& scenario, const QList<int>& signalsToSend, int signalAfterMs = 0,
                      int endWithinMs = 20000)
{
    return runChild(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ProgramLifeChild.Run")},
                    scenario, signalsToSend, signalAfterMs, endWithinMs);
}

} // namespace

// Not a test of its own: the child process of the tests below.
TEST(ProgramLifeChild, Run)
{
    const QString scenario = qEnvironmentVariable("KOB_LIFE_SCENARIO");
    if (scenario.isEmpty())
        GTEST_SKIP() << "runs only as the child of the signal tests";
    runProgramAsChild(scenario);
}

TEST_F(ProgramLife, EndSignalsRunTheClosingFromWhereverTheProgramIs)
{
    const struct {
        const char* scenario;
        QList<int> signalsToSend;
    } cases[] = {
        {"idle", {SIGTERM}},
        {"idle", {SIGHUP}},
        {"tray", {SIGTERM}},
        {"tray", {SIGHUP}},
        {"search", {SIGTERM}},
        {"search", {SIGHUP}},
        // Ctrl-C in the terminal the program was started from.
        {"search", {SIGINT}},
        {"dialog", {SIGTERM}},
        {"box", {SIGTERM}},
        {"box", {SIGINT}},
        // A second signal while the closing runs starts no second closing.
        {"dialog", {SIGHUP, SIGTERM}},
    };
    for (const auto& c : cases) {
        const std::string how = std::string(c.scenario) + " / " + std::to_string(c.signalsToSend.first())
                                + (c.signalsToSend.size() > 1 ? " twice" : "");
        SCOPED_TRACE(how);
        s_FreshProgramForTests();
        QDir(dataHome()).removeRecursively();
        const ChildEnd end = runTestChild(QString::fromLatin1(c.scenario), c.signalsToSend);
        ASSERT_TRUE(end.ready) << end.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(end.finished);
        EXPECT_EQ(end.status, QProcess::NormalExit);
        EXPECT_EQ(end.code, 0);
        EXPECT_TRUE(end.lines.contains(QStringLiteral("LOOP RETURNED")));
        EXPECT_EQ(end.lines.count(QStringLiteral("CALL s_WriteProgramSettings")), 1);
        EXPECT_EQ(end.lines.count(QStringLiteral("CALL s_ReleaseMainTooltips")), 1);
        EXPECT_FALSE(QFileInfo::exists(file("kobrinta.lock")));
        expectEndedAndSaved(how);
    }
}

// Log-out while the save of an article just marked crawls to a slow network home (each sync
// longer than most of the forced end's grace): the save is not cut off, and the program then closes in order, however long
// its own saves take, so the article is in the watch list, no temporary file is left and the
// lock is free.
TEST_F(ProgramLife, AnEndSignalDuringASlowSaveWaitsForItAndThenClosesInOrder)
{
    const ChildEnd end = runTestChild(QStringLiteral("slow save"), {SIGTERM}, int(kSlowSyncTime.count() / 2), 300000);
    ASSERT_TRUE(end.ready) << end.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(end.finished);
    EXPECT_EQ(end.status, QProcess::NormalExit);
    EXPECT_EQ(end.code, 0);
    EXPECT_TRUE(end.lines.contains(QStringLiteral("LOOP RETURNED")));
    EXPECT_EQ(end.lines.count(QStringLiteral("CALL s_WriteProgramSettings")), 1);
    const QString watched = f_ReadFile(file("watch.dat"));
    EXPECT_TRUE(watched.contains(kMarkedLast));
    EXPECT_TRUE(watched.contains(kNote));
    EXPECT_FALSE(readBytes(file("kobrinta.ini")).isEmpty());
    EXPECT_EQ(QDir(dataFolder()).entryList({QStringLiteral("*.kobrinta-tmp-*")}, QDir::AllEntries | QDir::Hidden), QStringList());
    EXPECT_FALSE(QFileInfo::exists(file("kobrinta.lock")));
    expectEndedAndSaved("after the slow save");
}

// Log-out while a box of the start waits: nobody will answer it, so the start ends there,
// writing nothing, and frees the lock.
TEST_F(ProgramLife, AnEndSignalEndsAStartWhoseBoxNobodyAnswers)
{
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        s_FreshProgramForTests();
        QDir(dataHome()).removeRecursively();
        const ChildEnd end = runTestChild(QStringLiteral("start-up box"), {sig}, 0, 30000);
        ASSERT_TRUE(end.ready) << end.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(end.finished);
        EXPECT_EQ(end.status, QProcess::NormalExit);
        EXPECT_EQ(end.code, 0);
        EXPECT_FALSE(end.lines.contains(QStringLiteral("MAIN RETURNED")));
        EXPECT_FALSE(QFileInfo::exists(file("kobrinta.lock")));
        EXPECT_FALSE(QFileInfo::exists(file("kobrinta.ini")));
        EXPECT_TRUE(QFileInfo(file("watch.dat")).isDir());
    }
}

// Log-out while the settings file cannot be written (a FIFO in its place), before the closing
// or while its box "Wiederholen"/"Abbrechen" waits: nobody answers that box any more, so the
// closing tries again as the box's default does, a few times, then ends in order with the
// watch list saved and the FIFO left where it is.
TEST_F(ProgramLife, AtTheCloseAfterAnEndSignalTheUnwritableSettingsAskNobody)
{
    for (const char* scenario : {"settings pipe", "settings pipe, box waiting"}) {
        SCOPED_TRACE(scenario);
        s_FreshProgramForTests();
        QDir(dataHome()).removeRecursively();
        const ChildEnd end = runTestChild(QString::fromLatin1(scenario), {SIGTERM}, 0, 30000);
        ASSERT_TRUE(end.ready) << end.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(end.finished);
        EXPECT_EQ(end.status, QProcess::NormalExit);
        EXPECT_EQ(end.code, 0);
        EXPECT_TRUE(end.lines.contains(QStringLiteral("LOOP RETURNED")));
        EXPECT_TRUE(end.lines.contains(QStringLiteral("CALL s_WriteProgramSettings")));
        EXPECT_TRUE(f_ReadFile(file("watch.dat")).contains(kNote));
        EXPECT_EQ(f_WhatStands(file("kobrinta.ini")), FileStand::Pipe);
        EXPECT_FALSE(QFileInfo::exists(file("kobrinta.lock")));
    }
}

// Log-out while the watch list, the settings and the saved searches can be read but not written
// (read-only, as an ordinary user meets them): nobody answers the closing's box, so the article
// marked, the one unmarked, the proxy set and the search form of the session are kept beside the files, and the
// process ends in order. A start that still cannot write them shows what was kept and leaves
// it there; the next one that can takes all of it back into the files, tells so in one box,
// and leaves no kept file.
TEST_F(ProgramLife, AtTheCloseAfterAnEndSignalUnwritableFilesKeepTheSessionBesideThem)
{
    const QString watchFile = file("watch.dat");
    const QString iniFile = file("kobrinta.ini");
    const QString searchFile = file("search.dat");
    const auto kept = [] {
        return QDir(dataFolder()).entryList({QStringLiteral("watch_*.dat"), QStringLiteral("kobrinta_*.ini"),
                                             QStringLiteral("search_*.dat")},
                                            QDir::Files, QDir::Name);
    };
    const auto keptPath = [&](const char* prefix) {
        for (const QString& n : kept())
            if (n.startsWith(QLatin1String(prefix)))
                return file(qPrintable(n));
        return QString();
    };
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        s_FreshProgramForTests();
        QDir(dataHome()).removeRecursively();
        m_boxes.boxes.clear();
        m_boxes.answers.clear();
        const ChildEnd end = runTestChild(QStringLiteral("unwritable files"), {sig}, 0, 30000);
        ASSERT_TRUE(end.ready) << end.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(end.finished);
        EXPECT_EQ(end.status, QProcess::NormalExit);
        EXPECT_EQ(end.code, 0);
        EXPECT_TRUE(end.lines.contains(QStringLiteral("LOOP RETURNED")));
        EXPECT_FALSE(QFileInfo::exists(file("kobrinta.lock")));
        // The files as the session could last write them; the rest beside them.
        EXPECT_TRUE(f_ReadFile(watchFile).contains(kNote));
        EXPECT_FALSE(f_ReadFile(watchFile).contains(kMarkedLast));
        EXPECT_TRUE(f_ReadFile(watchFile).contains(kUnmarkedLast));
        EXPECT_NE(f_ReadINIValue(iniFile, QStringLiteral("internet"), QStringLiteral("proxy_server")), kKeptProxy);
        EXPECT_FALSE(f_ReadFile(searchFile).contains(kKeptSearchText));
        ASSERT_EQ(kept().size(), 3) << kept().join(QLatin1Char(' ')).toStdString();
        const QString keptWatch = keptPath("watch_");
        const QString keptIni = keptPath("kobrinta_");
        const QString keptSearch = keptPath("search_");

        // The kept settings hold what the session set, not its whole image: a value changed in
        // the file by hand since, which the session only read, is not undone by them.
        const QString keptIniText = f_ReadFile(keptIni);
        EXPECT_TRUE(keptIniText.contains(QStringLiteral("\r\n=internet|proxy_server|") + kKeptProxy + QStringLiteral("\r\n")))
            << keptIniText.toStdString();
        EXPECT_FALSE(keptIniText.contains(QStringLiteral("inet_timeout"))) << keptIniText.toStdString();
        ASSERT_TRUE(f_WriteINIValue(QStringLiteral("internet"), QStringLiteral("inet_timeout"), QStringLiteral("47"), iniFile));

        // A start that still cannot write the files shows what was kept and leaves it there;
        // what it cannot write at its own log-out is kept beside the files as well.
        const ChildEnd still = runTestChild(QStringLiteral("unwritable start"), {sig}, 0, 30000);
        ASSERT_TRUE(still.ready) << still.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(still.finished);
        EXPECT_EQ(still.code, 0);
        EXPECT_TRUE(still.lines.contains(QStringLiteral("SHOWS ARTICLE")));
        EXPECT_TRUE(still.lines.contains(QStringLiteral("SHOWS PROXY")));
        EXPECT_TRUE(still.lines.contains(QStringLiteral("LOOP RETURNED")));
        // It did nothing, so nothing new is kept for the watch list and the settings: the
        // journals hold acts, not what it showed. The search form it saved at its close differs
        // at most in its time of saving, when that fell into another second.
        QStringList keptLater = kept();
        for (const QString& f : {keptWatch, keptIni, keptSearch})
            EXPECT_EQ(keptLater.removeAll(f_GetFileName(f)), 1) << f.toStdString();
        ASSERT_LE(keptLater.size(), 1);
        const QString keptSearchAll =
            keptLater.isEmpty() ? keptSearch : keptSearch + QStringLiteral(" und ") + file(qPrintable(keptLater[0]));
        if (!keptLater.isEmpty()) {
            EXPECT_TRUE(keptLater[0].startsWith(QLatin1String("search_")));
            const QStringList acts = f_ReadFile(file(qPrintable(keptLater[0]))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            ASSERT_EQ(acts.size(), 2);
            EXPECT_TRUE(acts[1].startsWith(QStringLiteral("=search_form_save|date="))) << acts[1].toStdString();
        }

        // Writable again: taken back, told, and gone.
        for (const QString& f : {watchFile, iniFile, searchFile})
            ASSERT_TRUE(QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        m_boxes.boxes.clear();
        m_boxes.answers.clear();
        frmMain* main = start();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(g_Watch->ColValueByArticleNo(lamp().ArticleNo, QStringLiteral("memo")), kNote);
        EXPECT_FALSE(g_Watch->ColValueByArticleNo(kMarkedLast, QStringLiteral("article_no")).isEmpty());
        // The deletion comes back as one.
        EXPECT_FALSE(g_Watch->IsArticleWatched(kUnmarkedLast));
        EXPECT_TRUE(g_UseProxy);
        EXPECT_EQ(g_ProxyServer, kKeptProxy);
        EXPECT_EQ(g_InetTimeout, 47);
        EXPECT_EQ(main->searchPanel->ComboSearchText->currentText(), kKeptSearchText);
        // One box for all that came back, each file with what came from where.
        ASSERT_EQ(m_boxes.boxes.size(), 1);
        EXPECT_EQ(m_boxes.boxes[0].style, vbInformation | vbOKOnly);
        // In the order of the sessions that kept them.
        const struct {
            QString data, keptFiles, count, these;
        } back[] = {
            {iniFile, keptIni, QStringLiteral("3 Einstellungen"), QStringLiteral("diese Datei")},
            {searchFile, keptSearchAll, QStringLiteral("1 gespeicherte Suche"),
             keptLater.isEmpty() ? QStringLiteral("diese Datei") : QStringLiteral("diese Dateien")},
            {watchFile, keptWatch, QStringLiteral("2 Artikel"), QStringLiteral("diese Datei")},
        };
        for (const auto& b : back)
            EXPECT_TRUE(m_boxes.boxes[0].prompt.contains(QStringLiteral("Die Datei ") + b.data + QStringLiteral(" ist wieder lesbar. Kobrinta hat ")
                                                         + b.count + QStringLiteral(" aus ") + b.keptFiles
                                                         + QStringLiteral(" in sie übernommen und ") + b.these + QStringLiteral(" gelöscht.")))
                << m_boxes.boxes[0].prompt.toStdString();
        EXPECT_EQ(kept(), QStringList());
        EXPECT_TRUE(f_ReadFile(watchFile).contains(kMarkedLast));
        EXPECT_FALSE(f_ReadFile(watchFile).contains(kUnmarkedLast));
        EXPECT_TRUE(f_ReadFile(searchFile).contains(kKeptSearchText));
        EXPECT_EQ(f_ReadINIValue(iniFile, QStringLiteral("internet"), QStringLiteral("proxy_server")), kKeptProxy);
        main->close();
        flushDeferredDeletes();
    }
    EXPECT_TRUE(m_ends.isEmpty());
}

// Log-out with a home that stops answering: the closing that took the signal hangs in the
// open of the settings file, and the process still ends within the grace, at once, as the
// session manager expects.
TEST_F(ProgramLife, AClosingHungInAReadAfterTheSignalStillEnds)
{
    const ChildEnd end = runTestChild(QStringLiteral("hung read"), {SIGTERM}, 0, 40000);
    ASSERT_TRUE(end.ready) << end.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(end.lines.contains(QStringLiteral("HUNG")));
    EXPECT_TRUE(end.finished);
    EXPECT_EQ(end.status, QProcess::NormalExit);
    EXPECT_EQ(end.code, 128 + SIGTERM);
    EXPECT_FALSE(end.lines.contains(QStringLiteral("LOOP RETURNED")));
}

// The program ends, by its close box or by log-out, while the desktop opener it started for an
// article's page still runs: the wait for it ends quietly, with no box and nothing lost.
TEST_F(ProgramLife, EndingWhileTheDesktopOpenerRunsEndsQuietly)
{
    const struct {
        const char* scenario;
        QList<int> signalsToSend;
    } cases[] = {
        {"opener", {SIGTERM}},
        {"opener closed", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        s_FreshProgramForTests();
        QDir(dataHome()).removeRecursively();
        const ChildEnd end = runTestChild(QString::fromLatin1(c.scenario), c.signalsToSend);
        ASSERT_TRUE(end.ready) << end.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(end.finished);
        EXPECT_EQ(end.status, QProcess::NormalExit);
        EXPECT_EQ(end.code, 0);
        EXPECT_TRUE(end.lines.contains(QStringLiteral("LOOP RETURNED")));
        EXPECT_FALSE(QFileInfo::exists(file("kobrinta.lock")));
        expectEndedAndSaved(c.scenario);
    }
}

// s_EndProgram ends the process at once and writes nothing, but the next start is not refused.
TEST_F(ProgramLife, TheForcedEndWritesNothingButFreesTheLock)
{
    s_FreshProgramForTests();
    QDir(dataHome()).removeRecursively();
    const ChildEnd end = runTestChild(QStringLiteral("endprogram"), {});
    ASSERT_TRUE(end.ready);
    EXPECT_TRUE(end.finished);
    EXPECT_EQ(end.status, QProcess::NormalExit);
    EXPECT_EQ(end.code, 0);
    EXPECT_FALSE(end.lines.contains(QStringLiteral("LOOP RETURNED")));
    EXPECT_FALSE(end.lines.contains(QStringLiteral("CALL s_WriteProgramSettings")));
    EXPECT_FALSE(QFileInfo::exists(file("kobrinta.lock")));
    EXPECT_FALSE(QFileInfo::exists(file("watch.dat")));
    expectSecondStart();
}

TEST_F(ProgramLife, TheRealProgramEndsOnAnEndSignalAndSavesItsFiles)
{
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        s_FreshProgramForTests();
        QDir(dataHome()).removeRecursively();
        const ChildEnd end = runChild(QStringLiteral(KOB_PROGRAM_PATH), {}, QString(), {sig});
        ASSERT_TRUE(end.ready);
        EXPECT_TRUE(end.finished);
        EXPECT_EQ(end.status, QProcess::NormalExit);
        EXPECT_EQ(end.code, 0);
        EXPECT_FALSE(readBytes(file("kobrinta.ini")).isEmpty());
        EXPECT_TRUE(QFileInfo(file("watch.dat")).isFile());
        EXPECT_FALSE(QFileInfo::exists(file("kobrinta.lock")));
        expectSecondStart();
    }
}
