// The main window as home of the transfer engine: its channel table, the time-out timer and
// the stop button.
#include "frame/globalobjects.h"
#include "frame/globals.h"
#include "frame/settings.h"
#include "mainwindow/frmMain.h"
#include "support/EventPump.h"
#include "support/LoopbackServer.h"
#include "transfer/HTTPChannelPool.h"
#include "transfer/TransferEngine.h"
#include "transfer/clsDLbuffer.h"
#include "transfer/requests.h"
#include "transfer/transferkinds.h"

#include <QAction>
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
