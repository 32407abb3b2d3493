// The main window as home of the transfer engine: its channel table, the time-out timer and
// the stop button.
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/settings.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/ResultGrid.h"
#include "mainwindow/frmThumbView.h"
#include "model/ResultModel.h"
#include "model/ResultRow.h"
#include "support/EventPump.h"
#include "support/PictureBytes.h"
#include "support/LoopbackServer.h"
#include "transfer/HTTPChannelPool.h"
#include "transfer/TransferEngine.h"
#include "transfer/clsDLbuffer.h"
#include "transfer/frmMonitor.h"
#include "transfer/requests.h"
#include "transfer/transferkinds.h"

#include "platform/GridTable.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <QMouseEvent>
#include <QStatusBar>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// An empty queue, no stop request, a data folder of the test's own, direct connections.
void freshTransferState(const QString& dataFolder)
{
    // The trailing slash matters because other paths are built by appending a file name to
    // g_DataPath, as the second test does for the INI file.
    g_DataPath = dataFolder + QStringLiteral("/");
    // Empties the shared download queue so CountBuffer starts at zero and no request from an
    // earlier test appears in the channel table.
    g_DLbuffer.resetForTests();
    g_InetTimeout = 30;
    g_UseProxy = false;
    // A cancel flag left set elsewhere would stop the new transfers at once, so each test also
    // clears it again before it ends.
    g_UserCancel = false;
}

} // namespace

TEST(FrmMainTransfer, WindowRunsTransfersAndItsStopButtonStopsThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    freshTransferState(dir.path());
    LoopbackServer server;
    // A hanging response keeps the request in its channel, so the busy state can be checked until
    // the stop.
    server.setDefault(LoopbackResponse::hang());

    auto* main = new frmMain;
    ASSERT_NE(main->engine(), nullptr);
    // The window's engine is the process-wide one while the window lives; after delete main it
    // must read nullptr again.
    EXPECT_EQ(transferEngine(), main->engine());
    HTTPChannelPool* pool = main->HTTPChannel();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->channelCount(), 1);
    EXPECT_EQ(pool->timeoutTimer(), main->Timer_Timeoutcheck);
    EXPECT_FALSE(main->Timer_Timeoutcheck->isActive());
    EXPECT_FALSE(main->stopButton()->isEnabled());
    EXPECT_EQ(main->stopButton()->shortcut(), QKeySequence(Qt::Key_Escape));

    // Queuing this request starts the timeout timer with one-second ticks and enables the stop
    // button. The returned key names the busy channel.
    const QString key = f_INETrequest(server.url("/hang"), TM_HTML, QString(), QString(), 0, QString());
    ASSERT_FALSE(key.isEmpty());
    EXPECT_TRUE(main->Timer_Timeoutcheck->isActive());
    EXPECT_EQ(main->Timer_Timeoutcheck->interval(), 1000);
    EXPECT_TRUE(main->stopButton()->isEnabled());
    EXPECT_EQ(pool->busyKeys(), QStringList{key});
    // Waiting for the server to count the request means the stop below cancels a transfer in
    // flight, not one still queued.
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 1; }, 20000));

    // Firing the action itself is expected to empty the queue and the channels, stop the timer,
    // disable the button and show the cancel text.
    main->stopButton()->trigger();
    EXPECT_TRUE(g_UserCancel);
    EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
    EXPECT_TRUE(pool->busyKeys().isEmpty());
    EXPECT_FALSE(main->Timer_Timeoutcheck->isActive());
    EXPECT_FALSE(main->stopButton()->isEnabled());
    EXPECT_EQ(main->statusPanel()->text(), QStringLiteral("Die Übertragung wurde abgebrochen."));

    // With nothing queued the button only asks the loops to stop.
    g_UserCancel = false;
    // The flag was reset first, so this shows STOPclick sets it on its own when there is no
    // transfer to cancel.
    main->STOPclick();
    EXPECT_TRUE(g_UserCancel);

    delete main;
    EXPECT_EQ(transferEngine(), nullptr);
    // Pumping lets the cancelled channel's pending events run before the deferred deletes, so no
    // object of this test outlives it.
    pumpFor(50);
    flushDeferredDeletes();
    g_UserCancel = false;
    g_DLbuffer.resetForTests();
}

TEST(FrmMainTransfer, DoubleClickOnTheStatusBarOpensTheMonitorWhichShowsTheChannels)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    freshTransferState(dir.path());
    // The INI path points into the temporary folder, so whatever the monitor reads or stores stays
    // there.
    g_INIFile = g_DataPath + QStringLiteral("kobrinta.ini");
    LoopbackServer server;
    server.setDefault(LoopbackResponse::hang());

    auto* main = new frmMain;
    // Without a monitor the refresh does nothing.
    main->s_ShowState();
    EXPECT_EQ(frmMonitor::instance(), nullptr);

    // A single click does not open it; a double-click on the status text, which passes its
    // clicks on to the bar, does; a second double-click keeps the one window.
    struct Case {
        QEvent::Type type;
        QWidget* target;
        bool opens;
    };
    // The press comes first, while no monitor exists, so its false outcome shows that a single
    // click opens nothing.
    const Case cases[] = {
        {QEvent::MouseButtonPress, main->statusBar(), false},
        {QEvent::MouseButtonDblClick, main->statusPanel(), true},
        {QEvent::MouseButtonDblClick, main->statusBar(), true},
    };
    frmMonitor* first = nullptr;
    for (const Case& c : cases) {
        const QPointF at(5, 5);
        QMouseEvent ev(c.type, at, c.target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c.target, &ev);
        EXPECT_EQ(frmMonitor::instance() != nullptr, c.opens);
        if (c.opens) {
            // The first opening sets first; the third case must find the same pointer, so a second
            // double-click reuses the window.
            if (!first)
                first = frmMonitor::instance();
            EXPECT_EQ(frmMonitor::instance(), first);
            EXPECT_TRUE(first->isVisible());
        }
    }
    ASSERT_NE(first, nullptr);

    // The window's refresh fills the monitor from its own channel table.
    first->TimerMonitorUpdate->stop();
    // The article number "42" is what the monitor's article cell must show for this channel after
    // the refresh.
    const QString key = f_INETrequest(server.url("/hang"), TM_HTML, QStringLiteral("42"), QString(), 0, QString());
    ASSERT_FALSE(key.isEmpty());
    const GridModel* grid = first->GridMonitor->grid();
    // The monitor's own timer is stopped, so the cell stays empty until s_ShowState fills it.
    EXPECT_EQ(grid->cellText(0, QStringLiteral("article")), QString());
    main->s_ShowState();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->cellText(0, QStringLiteral("article")), QStringLiteral("42"));
    EXPECT_EQ(grid->cellText(0, QStringLiteral("url")), server.url("/hang"));
    // The panel counts busy channels: one hanging request gives 1. After STOPclick and another
    // refresh it reads 0 and the article cell is empty.
    EXPECT_EQ(first->panel(QStringLiteral("channels"))->text(), QStringLiteral("Belegte Kanäle: 1"));

    main->STOPclick();
    main->s_ShowState();
    EXPECT_EQ(grid->cellText(0, QStringLiteral("article")), QString());
    EXPECT_EQ(first->panel(QStringLiteral("channels"))->text(), QStringLiteral("Belegte Kanäle: 0"));

    // After close() and the deferred deletes run, instance() must be nullptr, so no hidden monitor
    // is left behind.
    first->close();
    flushDeferredDeletes();
    EXPECT_EQ(frmMonitor::instance(), nullptr);
    delete main;
    pumpFor(50);
    flushDeferredDeletes();
    g_UserCancel = false;
    g_DLbuffer.resetForTests();
}

namespace {

// Turns the mouse wheel over the grid by whole notches (negative: down).
void wheel(ResultGrid* grid, int notches)
{
    // The event aims at the viewport's centre so that it lands over rows.
    const QPointF at(grid->viewport()->width() / 2, grid->viewport()->height() / 2);
    // In Qt's angle delta one wheel notch is 120, so -1 turns down by one notch; the pixel delta
    // stays empty.
    QWheelEvent ev(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &ev);
}

} // namespace

TEST(FrmMainTransfer, AfterAStopWhileIdleScrollingLoadsThumbnailsAndThePreviewGetsItsPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    freshTransferState(dir.path());
    g_WaitLevel = 0;
    g_GridRowHeight = 30;
    g_LoadXXLPic = true;
    LoopbackServer server;
    // Every picture request gets a 40 x 30 PNG until scrollAndStop makes the server hang.
    server.setDefault(LoopbackResponse::ok(pngBytes(40, 30), "image/png"));

    auto* main = new frmMain;
    ResultGrid* grid = main->iGrid;
    ResultModel* model = grid->resultModel();
    model->setRowCount(60);
    // Model rows run from 1 to 60 (articles 1001 to 1060), while rowAt is zero-based, which is why
    // inView adds one.
    for (int r = 1; r <= 60; ++r) {
        tArticle a;
        a.ArticleNo = QString::number(1000 + r);
        a.ArticleName = QStringLiteral("Artikel %1").arg(r);
        a.PictureKind = 2;
        a.ThumbURL = server.url(QStringLiteral("/pic/%1.png").arg(r));
        model->s_DisplayArticleDataInGrid(r, a);
    }
    main->resize(1000, 700);
    main->show();
    QApplication::setActiveWindow(main);
    ASSERT_TRUE(pumpUntil([&] { return main->isActiveWindow(); }, 5000));
    const auto inView = [&] {
        QList<int> rows;
        // rowAt returns -1 past the last row, which ends the walk from the top pixel's row to the
        // bottom pixel's row.
        for (int r = grid->rowAt(0); r >= 0 && r <= grid->rowAt(grid->viewport()->height() - 1); ++r)
            rows << r + 1;
        return rows;
    };
    const auto allLoaded = [&](const QList<int>& rows) {
        for (int r : rows)
            if (model->row(r).thumbState != kThumbLoaded || !model->row(r).a.HasThumbData)
                return false;
        return true;
    };

    // The rows in view get their pictures once the view has settled.
    main->Timer_ThumbLoadScrollDelay->start();
    const QList<int> first = inView();
    // With four rows or fewer in view, one notch might not bring new rows into view.
    ASSERT_GT(first.size(), 4);
    ASSERT_TRUE(pumpUntil([&] { return allLoaded(first); }, 20000));

    // The next rows' pictures are taken by the server and not answered; Esc stops them. Returns
    // the rows then in view and the one whose request was stopped.
    const auto scrollAndStop = [&](QList<int>& rows, int& stopped) {
        server.setDefault(LoopbackResponse::hang());
        const int before = server.requestCount();
        const QList<int> was = inView();
        wheel(grid, -1);
        rows = inView();
        // An unchanged set of rows would mean no new requests, so the case cannot go on.
        ASSERT_NE(rows, was);
        stopped = rows.last();
        EXPECT_EQ(model->row(stopped).thumbState, kThumbRequested);
        ASSERT_TRUE(pumpUntil([&] { return server.requestCount() > before; }, 20000));
        ASSERT_TRUE(main->stopButton()->isEnabled());
        // Esc reaches the stop button through its shortcut. The stopped row must fall back to
        // kThumbNone so that a later scroll asks for it again.
        QTest::keyClick(main, Qt::Key_Escape);
        EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
        EXPECT_EQ(model->row(stopped).thumbState, kThumbNone);
        server.setDefault(LoopbackResponse::ok(pngBytes(400, 300), "image/png"));
    };

    // Scrolling on asks for the stopped pictures again, and they come.
    QList<int> second;
    int stopped = 0;
    scrollAndStop(second, stopped);
    // This extra notch must leave the stopped row in view (checked next) so its new request can be
    // observed.
    wheel(grid, -1);
    const QList<int> third = inView();
    ASSERT_TRUE(third.contains(stopped));
    ASSERT_TRUE(pumpUntil([&] { return allLoaded(third); }, 20000));

    // After another stop, the preview over a drawn thumbnail still gets its large picture.
    QList<int> fourth;
    scrollAndStop(fourth, stopped);
    // The top row in view was loaded before the second stop, so the preview opens over a drawn
    // thumbnail.
    const int shown = fourth.first();
    ASSERT_EQ(model->row(shown).thumbState, kThumbLoaded);
    // Model rows and g_ColThumb both count from 1, hence the minus ones for the zero-based index.
    const QRect cell = grid->visualRect(model->index(shown - 1, g_ColThumb - 1));
    QTest::mouseMove(grid->viewport(), cell.topLeft() + QPoint(5, cell.height() / 2));
    ASSERT_TRUE(pumpUntil([] { return frmThumbView::loaded() != nullptr; }, 5000));
    frmThumbView* view = frmThumbView::loaded();
    // This stops waiting when the preview closes or its loading picture is replaced; the next line
    // requires the same window with its picture.
    ASSERT_TRUE(pumpUntil([&] { return !frmThumbView::loaded() || !view->showsLoadingPicture(); }, 20000));
    ASSERT_EQ(frmThumbView::loaded(), view);
    EXPECT_FALSE(view->showsLoadingPicture());
    view->close();

    delete main;
    pumpFor(50);
    flushDeferredDeletes();
    g_UserCancel = false;
    g_DLbuffer.resetForTests();
}
