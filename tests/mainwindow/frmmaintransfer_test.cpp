// The main window as home of the transfer engine: its channel table, the time-out timer and
// the stop button.
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/settings.h"
#include "mainwindow/frmMain.h"
#include "support/EventPump.h"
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
#include <QMouseEvent>
#include <QStatusBar>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

TEST(FrmMainTransfer, WindowRunsTransfersAndItsStopButtonStopsThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    g_DataPath = dir.path() + QStringLiteral("/");
    g_DLbuffer.resetForTests();
    g_InetTimeout = 30;
    g_UseProxy = false;
    g_UserCancel = false;
    LoopbackServer server;
    server.setDefault(LoopbackResponse::hang());

    auto* main = new frmMain;
    ASSERT_NE(main->engine(), nullptr);
    EXPECT_EQ(transferEngine(), main->engine());
    HTTPChannelPool* pool = main->HTTPChannel();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->channelCount(), 1);
    EXPECT_EQ(pool->timeoutTimer(), main->Timer_Timeoutcheck);
    EXPECT_FALSE(main->Timer_Timeoutcheck->isActive());
    EXPECT_FALSE(main->stopButton()->isEnabled());
    EXPECT_EQ(main->stopButton()->shortcut(), QKeySequence(Qt::Key_Escape));

    const QString key = f_INETrequest(server.url("/hang"), TM_HTML, QString(), QString(), 0, QString());
    ASSERT_FALSE(key.isEmpty());
    EXPECT_TRUE(main->Timer_Timeoutcheck->isActive());
    EXPECT_EQ(main->Timer_Timeoutcheck->interval(), 1000);
    EXPECT_TRUE(main->stopButton()->isEnabled());
    EXPECT_EQ(pool->busyKeys(), QStringList{key});
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 1; }, 20000));

    main->stopButton()->trigger();
    EXPECT_TRUE(g_UserCancel);
    EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
    EXPECT_TRUE(pool->busyKeys().isEmpty());
    EXPECT_FALSE(main->Timer_Timeoutcheck->isActive());
    EXPECT_FALSE(main->stopButton()->isEnabled());
    EXPECT_EQ(main->statusPanel()->text(), QStringLiteral("Die Übertragung wurde abgebrochen."));

    // With nothing queued the button only asks the loops to stop.
    g_UserCancel = false;
    main->STOPclick();
    EXPECT_TRUE(g_UserCancel);

    delete main;
    EXPECT_EQ(transferEngine(), nullptr);
    pumpFor(50);
    flushDeferredDeletes();
    g_UserCancel = false;
    g_DLbuffer.resetForTests();
}

TEST(FrmMainTransfer, DoubleClickOnTheStatusBarOpensTheMonitorWhichShowsTheChannels)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    g_DataPath = dir.path() + QStringLiteral("/");
    g_INIFile = g_DataPath + QStringLiteral("kobrinta.ini");
    g_DLbuffer.resetForTests();
    g_InetTimeout = 30;
    g_UseProxy = false;
    g_UserCancel = false;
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
            if (!first)
                first = frmMonitor::instance();
            EXPECT_EQ(frmMonitor::instance(), first);
            EXPECT_TRUE(first->isVisible());
        }
    }
    ASSERT_NE(first, nullptr);

    // The window's refresh fills the monitor from its own channel table.
    first->TimerMonitorUpdate->stop();
    const QString key = f_INETrequest(server.url("/hang"), TM_HTML, QStringLiteral("42"), QString(), 0, QString());
    ASSERT_FALSE(key.isEmpty());
    const GridModel* grid = first->GridMonitor->grid();
    EXPECT_EQ(grid->cellText(0, QStringLiteral("article")), QString());
    main->s_ShowState();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->cellText(0, QStringLiteral("article")), QStringLiteral("42"));
    EXPECT_EQ(grid->cellText(0, QStringLiteral("url")), server.url("/hang"));
    EXPECT_EQ(first->panel(QStringLiteral("channels"))->text(), QStringLiteral("Belegte Kanäle: 1"));

    main->STOPclick();
    main->s_ShowState();
    EXPECT_EQ(grid->cellText(0, QStringLiteral("article")), QString());
    EXPECT_EQ(first->panel(QStringLiteral("channels"))->text(), QStringLiteral("Belegte Kanäle: 0"));

    first->close();
    flushDeferredDeletes();
    EXPECT_EQ(frmMonitor::instance(), nullptr);
    delete main;
    pumpFor(50);
    flushDeferredDeletes();
    g_UserCancel = false;
    g_DLbuffer.resetForTests();
}
