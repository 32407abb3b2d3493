// The main window as the program starts it (Main with the window's hooks): the result grid and
// the search form embedded, their settings through a close and the next start, the watch list
// written at close and read again, the list toolbar state, and a close during the busy state.
#include "common/clsWatch.h"
#include "common/datevalue.h"
#include "common/files.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/settings.h"
#include "frame/lifecyclecalls.h"
#include "frame/startup.h"
#include "mainwindow/ResultGrid.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/mainwindowhooks.h"
#include "model/BusyState.h"
#include "platform/clock.h"
#include "platform/instancelock.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "search/SearchPanel.h"
#include "search/frmCategory.h"
#include "support/FreshProgram.h"
#include "support/EventPump.h"
#include "support/FileBytes.h"
#include "support/RecordingMessageService.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Returns the folder under the writable generic data location where the tests look for
// kobrinta.ini, search.dat and watch.dat; SetUp deletes the whole location, so each test starts
// without any of them.
QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/kobrinta4/");
}

// Each test runs the real start-up through Main and closes the window the way a user would, then
// reads the files left behind or starts again to check what was restored.
class WholeWindow : public ::testing::Test {
protected:
    // The hooks are installed before the globals are reset; then the data location and the
    // registry file are removed so nothing from an earlier test is read back. The process end hook
    // becomes a no-op, and the clock is fixed at 15 July 2024 10:00 UTC.
    void SetUp() override
    {
        installMainWindowHooks();
        fresh();
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).removeRecursively();
        QFile::remove(registryFilePath());
        setProcessEndHook([](int) {});
        Clock::setFixedUtc(QDateTime(QDate(2024, 7, 15), QTime(10, 0, 0), Qt::UTC));
    }
    // Resets the globals again, then restores the real process end hook and clock so later tests
    // are not affected.
    void TearDown() override
    {
        fresh();
        setProcessEndHook(nullptr);
        Clock::clearFixed();
    }
    void fresh()
    {
        s_FreshProgramForTests();
    }
    // Resets the globals on every call, so a second start in one test sees only what the first run
    // wrote to disk. Any status from Main other than Running yields nullptr, which the tests turn
    // into a failed ASSERT.
    frmMain* start()
    {
        fresh();
        if (Main(QString()) != MainStatus::Running)
            return nullptr;
        return mainWindow();
    }
    // After close, deferred deletions and pending events are flushed so the window's close work is
    // finished before the caller reads files or starts again.
    void close(frmMain* main)
    {
        main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Collects the message boxes the program raises; tests compare the size of its boxes list
    // before and after an action.
    RecordingMessageService m_boxes;
};

// The article runs from 10 July 9:00 to 20 July 18:30, so with the clock fixed at 15 July it is
// still running.
tArticle article(const QString& number, const QString& title, double price)
{
    tArticle a;
    a.ArticleNo = number;
    a.ArticleName = title;
    a.Price = price;
    a.AuctionType = 1;
    a.StartTime = datevalue::fromDateTime(QDateTime(QDate(2024, 7, 10), QTime(9, 0)));
    a.EndTime = datevalue::fromDateTime(QDateTime(QDate(2024, 7, 20), QTime(18, 30)));
    return a;
}

// Puts the articles into the grid as a search does.
void fillGrid(frmMain* main, const QList<tArticle>& articles)
{
    ResultModel* m = main->iGrid->resultModel();
    m->clear();
    m->setRowCount(int(articles.size()));
    // Grid rows are numbered from 1: article i goes to row i+1, so three articles fill rows 1 to
    // 3.
    for (int i = 0; i < articles.size(); ++i)
        m->s_DisplayArticleDataInGrid(i + 1, articles[i]);
}

// Takes the same 1-based row numbers and maps each to model row row-1, so {1, 3} selects model
// rows 0 and 2. The selection is cleared first, so afterwards it is exactly the given rows.
void selectRows(frmMain* main, const QList<int>& rows)
{
    QItemSelectionModel* sel = main->iGrid->selectionModel();
    sel->clearSelection();
    for (int row : rows)
        sel->select(main->iGrid->resultModel()->index(row - 1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace

TEST_F(WholeWindow, GridSearchHistoryAndFormSurviveACloseAndTheNextStart)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    // Without a settings file the grid shows its default columns.
    EXPECT_EQ(main->iGrid->f_CountVisibleCols(), 12);
    EXPECT_TRUE(main->iGrid->gridColVisible(g_ColMemo));
    EXPECT_FALSE(main->iGrid->gridColVisible(g_ColSeller));

    // One column is shown and another hidden, so the visible count stays at 12 before and after
    // the restart.
    main->iGrid->setGridColVisible(g_ColSeller, true);
    main->iGrid->setGridColVisible(g_ColMemo, false);
    // The model column is g_ColPrice - 1. Descending order is saved as "price,1", as checked
    // below.
    main->iGrid->sortByColumn(g_ColPrice - 1, Qt::DescendingOrder);
    SearchPanel* panel = main->searchPanel;
    panel->ComboSearchText->setEditText(QStringLiteral("märklin"));
    // The newest entry comes first in the history: "lego 6990", added last, is saved as query_1
    // and "märklin" as query_2.
    panel->AddSearchTextToHistory();
    panel->ComboSearchText->setEditText(QStringLiteral("lego 6990"));
    panel->AddSearchTextToHistory();
    panel->txtPriceMax->setText(QStringLiteral("25"));
    close(main);

    const QString ini = dataFolder() + QStringLiteral("kobrinta.ini");
    EXPECT_FALSE(f_ReadINIValue(ini, QStringLiteral("screen"), QStringLiteral("main_width")).isEmpty());
    const QString layout = f_ReadINIValue(ini, QStringLiteral("grid"), QStringLiteral("grid_layout2"));
    EXPECT_TRUE(layout.contains(QStringLiteral("|seller,"))) << layout.toStdString();
    // Layout entries have the form |name,width,visible with visible as 1 or 0. The pattern
    // requires the entry to end at the next bar or at the end of the text, so a longer flag cannot
    // match.
    EXPECT_TRUE(layout.contains(QRegularExpression(QStringLiteral("\\|seller,\\d+,1(\\||$)")))) << layout.toStdString();
    EXPECT_TRUE(layout.contains(QRegularExpression(QStringLiteral("\\|memo,\\d+,0(\\||$)")))) << layout.toStdString();
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("grid"), QStringLiteral("grid_sorting2")), QStringLiteral("price,1"));
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("search"), QStringLiteral("query_1")), QStringLiteral("lego 6990"));
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("search"), QStringLiteral("query_2")), QStringLiteral("märklin"));
    const QString masks = f_ReadFile(dataFolder() + QStringLiteral("search.dat"));
    EXPECT_TRUE(masks.contains(QStringLiteral("|key=search_form_save|"))) << masks.toStdString();

    main = start();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->iGrid->gridColVisible(g_ColSeller));
    EXPECT_FALSE(main->iGrid->gridColVisible(g_ColMemo));
    EXPECT_EQ(main->iGrid->f_CountVisibleCols(), 12);
    // The whole layout text after the restart equals the text written at close, so reading and
    // writing it changes nothing.
    EXPECT_EQ(main->iGrid->gridLayoutText(), layout);
    EXPECT_EQ(main->iGrid->gridSortText(), QStringLiteral("price,1"));
    EXPECT_EQ(main->searchPanel->searchHistory(), (QStringList{QStringLiteral("lego 6990"), QStringLiteral("märklin")}));
    EXPECT_EQ(main->searchPanel->ComboSearchText->currentText(), QStringLiteral("lego 6990"));
    EXPECT_EQ(main->searchPanel->txtPriceMax->text(), QStringLiteral("25"));
    // Start, changes, close and the second start raise no message box at all.
    EXPECT_TRUE(m_boxes.boxes.isEmpty());
}

TEST_F(WholeWindow, WatchListMarkedInTheGridIsWrittenAtCloseAndReadAtTheNextStart)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    fillGrid(main, {article(QStringLiteral("110000000001"), QStringLiteral("Lampe"), 12.5),
                    article(QStringLiteral("110000000002"), QStringLiteral("Tisch"), 40),
                    article(QStringLiteral("110000000003"), QStringLiteral("Stuhl"), 7)});
    // Rows 1 and 3 are Lampe and Stuhl; Tisch in row 2 stays unwatched, which the file checks
    // below rely on.
    selectRows(main, {1, 3});
    main->TB_ButtonClick(QStringLiteral("watch"));
    EXPECT_EQ(g_Watch->ItemCount(), 2);
    EXPECT_TRUE(main->iGrid->resultModel()->row(1).a.Watched);
    EXPECT_TRUE(main->iGrid->resultModel()->row(1).a.Remind);
    EXPECT_FALSE(main->iGrid->resultModel()->row(2).a.Watched);
    EXPECT_EQ(main->panel(QStringLiteral("watched"))->text(), QStringLiteral("Merken: 2"));
    EXPECT_TRUE(main->listButton(QStringLiteral("watchlist"))->isEnabled());
    // A wait level of 0 shows that the watch action left the busy state it entered.
    EXPECT_EQ(g_WaitLevel, 0);
    // Above the size limit nothing but the close writes the file; here the mark already did.
    const QString watchFile = dataFolder() + QStringLiteral("watch.dat");
    const QByteArray afterMark = readBytes(watchFile);
    ASSERT_FALSE(afterMark.isEmpty());
    // The file is removed after the mark, so its presence after the close proves the close wrote
    // it again. Equal bytes show that the close writes the same content as the mark did.
    QFile::remove(watchFile);
    close(main);
    const QByteArray written = readBytes(watchFile);
    EXPECT_EQ(written, afterMark);
    EXPECT_TRUE(written.contains("110000000001"));
    EXPECT_TRUE(written.contains("110000000003"));
    EXPECT_FALSE(written.contains("110000000002"));

    main = start();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(g_Watch->ItemCount(), 2);
    EXPECT_EQ(main->panel(QStringLiteral("watched"))->text(), QStringLiteral("Merken: 2"));
    // The list shows both, watched, with their titles.
    main->TB_ButtonClick(QStringLiteral("watchlist"));
    ResultModel* m = main->iGrid->resultModel();
    ASSERT_EQ(m->rowCountAll(), 2);
    QStringList titles;
    for (int row = 1; row <= 2; ++row) {
        EXPECT_TRUE(m->row(row).a.Watched);
        titles << m->row(row).a.ArticleName;
    }
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Lampe"), QStringLiteral("Stuhl")}));
    // The panel shows selected/total rows: none selected of the two listed.
    EXPECT_EQ(main->panel(QStringLiteral("listed"))->text(), QStringLiteral("Liste: 0/2"));
    // This close writes the list that was read at start, so the comparison below checks a
    // byte-identical round trip.
    close(main);
    // Read and written again unchanged: the same bytes.
    EXPECT_EQ(readBytes(watchFile), written);
}

TEST_F(WholeWindow, ListToolbarAndPanelsFollowTheSelection)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    // Start-up filled the search form's lists and set the list state.
    EXPECT_GT(main->searchPanel->ComboGebote->count(), 1);
    EXPECT_GT(main->searchPanel->ComboLocation->count(), 5);
    EXPECT_GE(main->searchPanel->ComboKategorie->count(), 1);
    EXPECT_EQ(main->panel(QStringLiteral("listed"))->text(), QStringLiteral("Liste: 0/0"));
    EXPECT_EQ(main->panel(QStringLiteral("watched"))->text(), QStringLiteral("Merken: 0"));
    // With an empty grid there is nothing to select, so selectall is disabled.
    EXPECT_FALSE(main->listButton(QStringLiteral("selectall"))->isEnabled());

    fillGrid(main, {article(QStringLiteral("1"), QStringLiteral("a"), 1), article(QStringLiteral("2"), QStringLiteral("b"), 2),
                    article(QStringLiteral("3"), QStringLiteral("c"), 3)});
    selectRows(main, {2, 3});
    // Two selected rows out of three.
    EXPECT_EQ(main->panel(QStringLiteral("listed"))->text(), QStringLiteral("Liste: 2/3"));
    for (const char* key : {"refresh", "watch", "ebay", "note", "tools", "delete", "selectall", "textsearch"})
        EXPECT_TRUE(main->listButton(QString::fromLatin1(key))->isEnabled()) << key;
    // Watchlist stays disabled while the watch list is empty, unlike after the mark in the watch
    // list test.
    EXPECT_FALSE(main->listButton(QStringLiteral("watchlist"))->isEnabled());

    main->iGrid->selectionModel()->clearSelection();
    EXPECT_EQ(main->panel(QStringLiteral("listed"))->text(), QStringLiteral("Liste: 0/3"));
    // Without a selection the row actions are disabled, but selectall is enabled because the grid
    // has rows.
    EXPECT_FALSE(main->listButton(QStringLiteral("watch"))->isEnabled());
    EXPECT_TRUE(main->listButton(QStringLiteral("selectall"))->isEnabled());
    main->TB_ButtonClick(QStringLiteral("selectall"));
    EXPECT_EQ(main->panel(QStringLiteral("listed"))->text(), QStringLiteral("Liste: 3/3"));
}

TEST_F(WholeWindow, SearchPanelAndDiscountColumnAndBusyState)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    // An empty search text fails the check: a box says why and no search runs (the search
    // itself, against the loopback server, is in mainwindowsearch_test).
    const qsizetype boxesBefore = m_boxes.boxes.size();
    // Emitting the signal acts like pressing search. With empty text one box is added, no rows
    // appear, nothing enters the history and the stop button stays disabled.
    emit main->searchPanel->searchRequested();
    EXPECT_EQ(m_boxes.boxes.size(), boxesBefore + 1);
    EXPECT_EQ(main->iGrid->resultModel()->rowCountAll(), 0);
    EXPECT_EQ(main->searchPanel->ComboSearchText->count(), 0);
    EXPECT_FALSE(main->stopButton()->isEnabled());

    // The discount column follows the signal both ways, shown and then hidden again.
    emit main->searchPanel->discountColumnVisibleChanged(true);
    EXPECT_TRUE(main->iGrid->gridColVisible(g_ColDiscount));
    emit main->searchPanel->discountColumnVisibleChanged(false);
    EXPECT_FALSE(main->iGrid->gridColVisible(g_ColDiscount));

    // Entering the busy state disables the search and category controls and stops the countdown
    // and thumbnail delay timers. Leaving it re-enables the controls and restarts only the
    // countdown.
    s_WaitStatus(true, true);
    EXPECT_FALSE(main->searchPanel->imgSearch->isEnabled());
    EXPECT_FALSE(main->searchPanel->picCat->isEnabled());
    EXPECT_FALSE(main->Timer_Countdown->isActive());
    EXPECT_FALSE(main->Timer_ThumbLoadScrollDelay->isActive());
    s_WaitStatus(false, true);
    EXPECT_TRUE(main->searchPanel->imgSearch->isEnabled());
    EXPECT_TRUE(main->searchPanel->picClear->isEnabled());
    EXPECT_TRUE(main->Timer_Countdown->isActive());
}

TEST_F(WholeWindow, ClosingWhileBusyWithRowsInTheGrid)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    fillGrid(main, {article(QStringLiteral("1"), QStringLiteral("a"), 1), article(QStringLiteral("2"), QStringLiteral("b"), 2)});
    selectRows(main, {1});
    // Marking row 1 gives the close a watch list to write, which the last check looks for.
    main->TB_ButtonClick(QStringLiteral("watch"));
    // The guard becomes null once the window is deleted, so the waits below never touch a
    // destroyed window.
    QPointer<frmMain> guard = main;
    s_WaitStatus(true, true);
    // The close is queued on a zero timer so that it runs inside the event pump while the busy
    // state is still on.
    QTimer::singleShot(0, main, [main] { main->close(); });
    // Waits at most 5000 ms until the close has begun or the window is already gone.
    ASSERT_TRUE(pumpUntil([&] { return guard.isNull() || guard->closingStarted(); }, 5000));
    // The operation that was running returns and leaves the busy state after the close.
    s_WaitStatus(false, true);
    // Deferred deletions are flushed on each pass because leaving the busy state is what lets the
    // started close finish and the window be deleted.
    ASSERT_TRUE(pumpUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return guard.isNull();
    }, 5000));
    // The watch file holds article 1, so the list was written even though the close began during
    // the busy state.
    EXPECT_TRUE(readBytes(dataFolder() + QStringLiteral("watch.dat")).contains("article_no=1"));
}
