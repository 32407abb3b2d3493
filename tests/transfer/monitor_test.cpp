/*
 * Tests the transfer monitor window: its grid rows, its status panels, its column layout and
 * timer, and how it saves and restores its placement. The Monitor test class installs
 * FakeChannelView as the channel view and pins the clock. Its tests fill view.rows with keys of
 * records made by running(), call s_ShowMonitor and then s_ShowState, and read grid cells by
 * column key. MonitorOnPool leaves the view unset so that the monitor reads the real channel pool,
 * runs transfers against the loopback server, and waits with pumpUntil for the monitor's own
 * timer. Both close the monitor and flush deferred deletes in TearDown, so each test gets a new
 * window.
 */
#include "common/files.h"
#include "common/window.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "platform/GridTable.h"
#include "platform/clock.h"
#include "support/ChannelPoolFixture.h"
#include "support/EventPump.h"
#include "support/TransferFixture.h"
#include "transfer/ChannelMonitorView.h"
#include "transfer/HttpClient.h"
#include "transfer/frmMonitor.h"
#include "transfer/requests.h"
#include "transfer/transferkinds.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <cmath>

namespace {

// Gives the monitor fixed channel rows. QList::value returns a default-constructed row for an
// index outside rows, so such a channel reads as having no key.
class FakeChannelView final : public ChannelMonitorView {
public:
    int channelCount() const override { return int(rows.size()); }
    ChannelMonitorRow channelRow(int channel) const override { return rows.value(channel); }
    QList<ChannelMonitorRow> rows;
};

class Monitor : public TransferFixture {
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        // Puts the INI file under the test data path, so the placement written on close is read
        // back on the next open.
        g_INIFile = g_DataPath + QStringLiteral("kobrinta.ini");
        g_ErrorPool.resetForTests();
        // The monitor reads this fake view until TearDown sets the view back to null, which
        // happens only after the window is closed.
        setChannelMonitorView(&view);
        // Pins the clock so the time panel shows a predictable value.
        Clock::setFixedUtc(QDateTime(QDate(2026, 12, 8), QTime(9, 11, 12), Qt::UTC));
    }
    void TearDown() override
    {
        // Closes the window while the fake view is still installed, so its close path reads
        // nothing that has already been taken down.
        if (frmMonitor* m = frmMonitor::instance())
            m->close();
        // Deletion is deferred. Without this flush, instance() would still return the closed
        // window, which GridColumnsAndTimer checks against.
        flushDeferredDeletes();
        setChannelMonitorView(nullptr);
        Clock::clearFixed();
        g_ErrorPool.resetForTests();
        TransferFixture::TearDown();
    }

    // A record on a channel, as the pool keeps it while it runs.
    QString running(qint32 mode, const QString& article, qint32 received, qint32 size, qint16 retries = 0)
    {
        // The record is only queued in g_DLbuffer, not started. The fields below are set by hand
        // so the monitor reads it as a busy transfer, and a view row must carry the returned key
        // for the monitor to find it.
        const QString key = g_DLbuffer->Add(QStringLiteral("http://127.0.0.1/x"), mode, article, QString(), 0, QString(),
                                            QString(), 0, 0, 0);
        const auto rec = g_DLbuffer->Item(key);
        rec->DownloadedBytes = received;
        rec->DownloadSize = size;
        rec->RetryCount = retries;
        // Every record gets the same start time, so every busy row expects the same started text.
        rec->TimeStarted = datevalue::make(2026, 12, 8, 10, 11, 0);
        return key;
    }

    QString cell(int row, const char* key) const
    {
        // Looks cells up by column key rather than index. The keys are the ones
        // GridColumnsAndTimer checks.
        return frmMonitor::instance()->GridMonitor->grid()->cellText(row, QString::fromLatin1(key));
    }

    FakeChannelView view;
};

TEST_F(Monitor, ProgressIsCutAndEmptyForAnUnknownSize)
{
    // The percentage is received times 100 over size, cut rather than rounded: 199 of 200 gives 99
    // %. A size of 0 gives an empty text instead of a division.
    EXPECT_EQ(f_ProgressText(50, 200), QStringLiteral("25 %"));
    EXPECT_EQ(f_ProgressText(199, 200), QStringLiteral("99 %"));
    EXPECT_EQ(f_ProgressText(200, 200), QStringLiteral("100 %"));
    EXPECT_EQ(f_ProgressText(0, 200), QStringLiteral("0 %"));
    EXPECT_EQ(f_ProgressText(5, 0), QString());
    // Beyond 21,474,836 bytes the product leaves 32 bits.
    EXPECT_EQ(f_ProgressText(30000000, 60000000), QStringLiteral("50 %"));
    // The largest qint32 over itself must still read 100 %, so the result must not come from a
    // product held in 32 bits.
    EXPECT_EQ(f_ProgressText(2147483647, 2147483647), QStringLiteral("100 %"));
}

TEST_F(Monitor, RowsShowEveryChannel)
{
    // The four records cover a known size, a picture on its second retry, an upload with size 0
    // and a large page. The fourth view row between them is an idle channel with no key.
    const QString a = running(TM_FINDING_API, QStringLiteral("123456789"), 50, 200);
    const QString b = running(TM_PICTURE, QString(), 199, 200, 2);
    const QString c = running(TM_UPLOAD, QString(), 7, 0);
    const QString d = running(TM_HTML, QString(), 30000000, 60000000);
    // Each view row gives the key, the URL, the state text and the chunked flag. The monitor takes
    // URL and state from the view and everything else from the record behind the key.
    view.rows = {
        {a, QStringLiteral("http://127.0.0.1/finding"), QStringLiteral("Empfange"), false},
        {b, QStringLiteral("http://127.0.0.1/pic.jpg"), QStringLiteral("Empfange"), false},
        {c, QStringLiteral("http://127.0.0.1/report"), QStringLiteral("Sende"), false},
        {QString(), QString(), QString(), false},
        {d, QStringLiteral("http://127.0.0.1/big"), QStringLiteral("Empfange"), true},
    };
    // s_ShowMonitor creates the window. s_ShowState then fills the grid once, separately from the
    // timer.
    frmMonitor::s_ShowMonitor();
    s_ShowState();

    struct Row {
        const char* port;
        const char* activity;
        const char* article;
        const char* url;
        const char* state;
        const char* received;
        const char* total;
        const char* progress;
        const char* retry;
        const char* started;
    };
    // Retry is empty for 0 and shows the number otherwise. The upload with size 0 still shows
    // total 0 but has no percentage. The chunked row hides total and progress even though its
    // record holds a size of 60000000.
    const Row expected[] = {
        {"0", "F-API", "123456789", "http://127.0.0.1/finding", "Empfange", "50", "200", "25 %", "", "08.12.2026 10:11:00"},
        {"1", "Bild", "", "http://127.0.0.1/pic.jpg", "Empfange", "199", "200", "99 %", "2", "08.12.2026 10:11:00"},
        {"2", "Upload", "", "http://127.0.0.1/report", "Sende", "7", "0", "", "", "08.12.2026 10:11:00"},
        {"3", "", "", "", "", "", "", "", "", ""},
        // An answer in chunks has no known size.
        {"4", "HTML", "", "http://127.0.0.1/big", "Empfange", "30000000", "", "", "", "08.12.2026 10:11:00"},
    };
    // There is one grid row per view row, including the idle one in the middle.
    ASSERT_EQ(frmMonitor::instance()->GridMonitor->grid()->rowCount2(), 5);
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        const Row& e = expected[r];
        EXPECT_EQ(cell(r, "port"), QString::fromLatin1(e.port));
        EXPECT_EQ(cell(r, "activity"), QString::fromLatin1(e.activity));
        EXPECT_EQ(cell(r, "article"), QString::fromLatin1(e.article));
        EXPECT_EQ(cell(r, "url"), QString::fromLatin1(e.url));
        EXPECT_EQ(cell(r, "state"), QString::fromLatin1(e.state));
        EXPECT_EQ(cell(r, "received"), QString::fromLatin1(e.received));
        EXPECT_EQ(cell(r, "total"), QString::fromLatin1(e.total));
        EXPECT_EQ(cell(r, "progress"), QString::fromLatin1(e.progress));
        EXPECT_EQ(cell(r, "retry"), QString::fromLatin1(e.retry));
        EXPECT_EQ(cell(r, "started"), QString::fromLatin1(e.started));
    }
}

TEST_F(Monitor, IdleChannelsAndArticleLessTransfersClearTheirCells)
{
    const QString a = running(TM_TRADING_API, QStringLiteral("111"), 10, 100);
    view.rows = {{a, QStringLiteral("u"), QStringLiteral("s"), false}};
    frmMonitor::s_ShowMonitor();
    s_ShowState();
    EXPECT_EQ(cell(0, "article"), QStringLiteral("111"));

    // The channel's next transfer has no article: the old number must not stay.
    const QString b = running(TM_HTML, QString(), 10, 100);
    // The same channel now points at a record without an article. The refresh must overwrite the
    // old cell with the empty value, not skip it.
    view.rows = {{b, QStringLiteral("u"), QStringLiteral("s"), false}};
    s_ShowState();
    EXPECT_EQ(cell(0, "article"), QString());
    EXPECT_EQ(cell(0, "activity"), QStringLiteral("HTML"));

    // Idle, and a key whose record has gone: only the channel number.
    g_DLbuffer->Remove(b);
    // Row 1 keeps the removed key, so a key that no longer finds a record must be shown like an
    // idle channel.
    view.rows = {{QString(), QString(), QString(), false}, {b, QStringLiteral("u"), QStringLiteral("s"), false}};
    s_ShowState();
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(cell(r, "port"), QString::number(r));
        for (const char* k : {"activity", "article", "url", "state", "received", "total", "progress", "retry", "started"})
            EXPECT_EQ(cell(r, k), QString()) << r << k;
    }

    // A stop shrinks the table to one channel, and the grid follows.
    view.rows = {{QString(), QString(), QString(), false}};
    s_ShowState();
    // Grid rows beyond the view's channel count are dropped.
    EXPECT_EQ(frmMonitor::instance()->GridMonitor->grid()->rowCount2(), 1);
}

TEST_F(Monitor, UnchangedValuesChangeNoCell)
{
    const QString a = running(TM_FINDING_API, QStringLiteral("1"), 10, 100);
    view.rows = {{a, QStringLiteral("u"), QStringLiteral("s"), false}, {QString(), QString(), QString(), false}};
    frmMonitor* m = frmMonitor::s_ShowMonitor();
    // With the timer stopped, only the explicit s_ShowState calls write to the grid, so
    // changeCount measures them alone.
    m->TimerMonitorUpdate->stop();
    s_ShowState();
    const GridModel* g = m->GridMonitor->grid();
    // changeCount counts cell writes. Two more refreshes with the same data must add none.
    const quint64 before = g->changeCount();
    s_ShowState();
    s_ShowState();
    EXPECT_EQ(g->changeCount(), before);

    // Going from 10 to 20 of 100 changes received from 10 to 20 and progress from 10 % to 20 %,
    // two writes. Total, started and the other cells keep their text.
    g_DLbuffer->Item(a)->DownloadedBytes = 20;
    s_ShowState();
    // Received and progress moved; nothing else.
    EXPECT_EQ(g->changeCount(), before + 2);
}

TEST_F(Monitor, PanelsCountTheQueueAndErrors)
{
    // The two occupied channels feed the channels panel, and the one finished key feeds the parse
    // panel.
    channels->occupy(TM_FINDING_API);
    channels->occupy(TM_PICTURE);
    const QString done = running(TM_HTML, QString(), 1, 1);
    g_DLbuffer->AddFinishedKey(done);
    running(TM_HTML, QString(), 0, 0);
    g_ErrorPool->Add(QStringLiteral("a"), 3, QString(), 0);
    g_ErrorPool->Add(QStringLiteral("b"), 1, QString(), 0);
    g_ErrorPool->Add(QStringLiteral("c"), 3, QString(), 0);
    frmMonitor* m = frmMonitor::s_ShowMonitor();
    s_ShowState();
    EXPECT_EQ(m->windowTitle(), QStringLiteral("Onlinemonitor"));
    EXPECT_EQ(m->panel(QStringLiteral("channels"))->text(), QStringLiteral("Belegte Kanäle: 2"));
    EXPECT_EQ(m->panel(QStringLiteral("buffer"))->text(), QStringLiteral("Zu laden: 3"));
    EXPECT_EQ(m->panel(QStringLiteral("parse"))->text(), QStringLiteral("Zu parsen: 1"));
    EXPECT_EQ(m->panel(QStringLiteral("error"))->text(), QStringLiteral("Fehler: 2"));
    EXPECT_EQ(m->panel(QStringLiteral("time"))->text(), QStringLiteral("08.12.2026 10:11:12"));
}

TEST_F(Monitor, GridColumnsAndTimer)
{
    frmMonitor* m = frmMonitor::s_ShowMonitor();
    const GridModel* g = m->GridMonitor->grid();
    // Column keys, headers and design widths, in display order.
    const QStringList keys = {"port", "activity", "article", "url", "state", "received", "total", "progress", "retry", "started"};
    const QStringList headers = {"Port", "Auftrag", "Artikelnr.", "Zieladresse", "Status",
                                 "Empfangen", "Gesamt", "Fortschritt", "Versuche", "Gestartet"};
    const QList<int> widths = {40, 80, 80, 150, 100, 80, 80, 60, 60, 120};
    ASSERT_EQ(g->colCount(), 10);
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(g->column(c).key, keys[c]);
        EXPECT_EQ(g->column(c).header, headers[c]);
        // The design widths, widened where our font needs more room.
        EXPECT_GE(m->GridMonitor->columnWidth(c), widths[c]);
        // Each column must also be wider than its header text in the header font, so no header is
        // cut off.
        EXPECT_GT(m->GridMonitor->columnWidth(c), QFontMetrics(m->GridMonitor->horizontalHeader()->font()).horizontalAdvance(headers[c]));
    }
    const QFontMetrics fm(m->GridMonitor->font());
    // The article column must fit twelve digits and the started column a full timestamp, both in
    // the grid font.
    EXPECT_GT(m->GridMonitor->columnWidth(2), fm.horizontalAdvance(QStringLiteral("000000000000")));
    EXPECT_GT(m->GridMonitor->columnWidth(9), fm.horizontalAdvance(QStringLiteral("08.12.2026 10:11:12")));
    EXPECT_EQ(m->GridMonitor->font().family().toLower(), QStringLiteral("tahoma"));
    EXPECT_EQ(m->GridMonitor->font().pointSize(), 8);
    // Showing the window starts the 10 ms refresh timer.
    EXPECT_TRUE(m->TimerMonitorUpdate->isActive());
    EXPECT_EQ(m->TimerMonitorUpdate->interval(), 10);

    // The timer refreshes by itself.
    view.rows = {{QString(), QString(), QString(), false}, {QString(), QString(), QString(), false}};
    // Nothing here calls s_ShowState, so only the timer can bring the grid to two rows within 2000
    // ms.
    EXPECT_TRUE(pumpUntil([g] { return g->rowCount2() == 2; }, 2000));

    // Not loaded: the refresh does nothing.
    m->close();
    flushDeferredDeletes();
    EXPECT_EQ(frmMonitor::instance(), nullptr);
    // With the window gone, s_ShowState must not create it again.
    s_ShowState();
    EXPECT_FALSE(f_IsFormLoaded(QStringLiteral("frmMonitor")));
}

namespace {
// The design size on this test's screen, which is narrower than the design: the window is as
// high as designed and only as much narrower as it needs to stay on the screen with its frame.
void expectDesignSizeWithinTheScreen(frmMonitor* m)
{
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize design = m->designSize();
    // Precondition: on a screen at least as wide as the design, this stops the test rather than
    // checking the wrong case.
    ASSERT_GT(design.width(), avail.width()) << "the screen of this test is narrower than the monitor";
    EXPECT_EQ(m->height(), design.height());
    // The width may shrink only as far as the frame needs, which here means less than 20 pixels
    // below the available width.
    EXPECT_GT(m->width(), avail.width() - 20);
    EXPECT_TRUE(avail.contains(m->frameGeometry())) << m->frameGeometry().x() << "," << m->frameGeometry().width();
}
} // namespace

TEST_F(Monitor, FirstOpeningIsCentredInItsDesignSize)
{
    frmMonitor* m = frmMonitor::s_ShowMonitor();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize design = m->designSize();
    expectDesignSizeWithinTheScreen(m);
    // Centred with integer halves: a screen 768 high and a design 500 high give 384 - 250 = 134.
    EXPECT_EQ(m->pos().y(), screen.height() / 2 - design.height() / 2);
}

TEST_F(Monitor, PlacementIsSavedAndRestored)
{
    // Placement is stored in twips. These factors convert the pixel sizes used below.
    const double tx = f_TwipsPerPixelX();
    const double ty = f_TwipsPerPixelY();
    frmMonitor* m = frmMonitor::s_ShowMonitor();
    m->move(40, 30);
    m->resize(700, 200);
    // Pumping lets the move and resize take effect before close saves them.
    pumpFor(20);
    m->close();
    flushDeferredDeletes();
    const auto ini = [](const char* key) { return f_ReadINIValue(g_INIFile, QStringLiteral("monitor"), QString::fromLatin1(key)); };
    EXPECT_EQ(ini("form_state"), QStringLiteral("0"));
    // The width is saved in twips: 700 pixels at 15 twips per pixel would be 10500.
    EXPECT_EQ(ini("form_width"), QString::number(std::lround(700 * tx)));
    EXPECT_EQ(ini("form_height"), QString::number(std::lround(200 * ty)));
    // Left and top are compared after reopening with what s_GetWorkArea reports, rounded the same
    // way, not with the pixels passed to move.
    const QString savedLeft = ini("form_left");
    const QString savedTop = ini("form_top");

    m = frmMonitor::s_ShowMonitor();
    // Reopening restores the saved size in pixels.
    EXPECT_EQ(m->size(), QSize(700, 200));
    float left = 0, top = 0, width = 0, height = 0;
    s_GetWorkArea(m, left, top, width, height);
    EXPECT_EQ(QString::number(std::lround(left)), savedLeft);
    EXPECT_EQ(QString::number(std::lround(top)), savedTop);

    // Maximised: the restored rectangle is kept, with state 2, and comes back maximised.
    m->showMaximized();
    pumpFor(20);
    m->close();
    flushDeferredDeletes();
    // The state becomes 2, while width and height still hold the 700 by 200 restored rectangle
    // rather than the maximised size.
    EXPECT_EQ(ini("form_state"), QStringLiteral("2"));
    EXPECT_EQ(ini("form_width"), QString::number(std::lround(700 * tx)));
    EXPECT_EQ(ini("form_height"), QString::number(std::lround(200 * ty)));
    m = frmMonitor::s_ShowMonitor();
    EXPECT_TRUE(m->isMaximized());
    m->close();
    flushDeferredDeletes();

    // A saved minimised state comes back normal; values that are no numbers are ignored.
    f_WriteINIValue(QStringLiteral("monitor"), QStringLiteral("form_state"), QStringLiteral("1"), g_INIFile);
    // A width that is not a number and a negative height both leave the design size, so the window
    // is placed as on first opening.
    f_WriteINIValue(QStringLiteral("monitor"), QStringLiteral("form_width"), QStringLiteral("breit"), g_INIFile);
    f_WriteINIValue(QStringLiteral("monitor"), QStringLiteral("form_height"), QStringLiteral("-5"), g_INIFile);
    m = frmMonitor::s_ShowMonitor();
    EXPECT_FALSE(m->isMinimized());
    EXPECT_FALSE(m->isMaximized());
    expectDesignSizeWithinTheScreen(m);
}

// The monitor over the real channel pool, against the loopback server.
class MonitorOnPool : public ChannelPoolFixture {
protected:
    void SetUp() override
    {
        ChannelPoolFixture::SetUp();
        // Same INI location as the Monitor test class, for the same reason.
        g_INIFile = g_DataPath + QStringLiteral("kobrinta.ini");
        g_ErrorPool.resetForTests();
        // No view of its own: the monitor finds the running engine's pool.
        setChannelMonitorView(nullptr);
    }
    void TearDown() override
    {
        if (frmMonitor* m = frmMonitor::instance())
            m->close();
        flushDeferredDeletes();
        g_ErrorPool.resetForTests();
        ChannelPoolFixture::TearDown();
    }

    QString cell(int row, const char* key) const
    {
        return frmMonitor::instance()->GridMonitor->grid()->cellText(row, QString::fromLatin1(key));
    }
    int rows() const { return frmMonitor::instance()->GridMonitor->grid()->rowCount(); }
    QString panelText(const char* key) const
    {
        return frmMonitor::instance()->panel(QString::fromLatin1(key))->text();
    }
    // A row is idle when all nine data cells are empty and the port cell still shows the row's own
    // index.
    bool rowIsIdle(int row) const
    {
        static const char* const kCells[] = {"activity", "article", "url",      "state",   "received",
                                             "total",    "progress", "retry", "started"};
        for (const char* c : kCells)
            if (!cell(row, c).isEmpty())
                return false;
        return cell(row, "port") == QString::number(row);
    }
};

TEST_F(MonitorOnPool, TheRealPoolIsTheMonitorsView)
{
    // With no view installed, channelMonitorView() resolves to the pool itself.
    EXPECT_EQ(channelMonitorView(), static_cast<const ChannelMonitorView*>(pool));
    // Before any request the pool holds one channel, so the grid has one row.
    EXPECT_EQ(pool->channelCount(), 1);
    const ChannelMonitorRow idle = pool->channelRow(0);
    EXPECT_TRUE(idle.key.isEmpty());
    EXPECT_FALSE(idle.chunked);
    // Outside the table a channel reads as idle.
    EXPECT_TRUE(pool->channelRow(-1).key.isEmpty());
    EXPECT_TRUE(pool->channelRow(5).url.isEmpty());

    // With no channel busy every row shows only its channel number.
    frmMonitor::s_ShowMonitor();
    s_ShowState();
    ASSERT_EQ(rows(), 1);
    EXPECT_TRUE(rowIsIdle(0));
    EXPECT_EQ(panelText("channels"), QStringLiteral("Belegte Kanäle: 0"));
}

TEST_F(MonitorOnPool, RunningTransfersShowTheirProgressAndClearTheRowWhenDone)
{
    // The same 200 bytes are dripped out, but without a Content-Length header, so the pool marks
    // the channel as chunked.
    LoopbackResponse unknown = LoopbackResponse::drip(QByteArray(200, 'u'), 50, 400);
    unknown.contentLength = false;
    // The header comes, then the connection ends early: the pool tries again.
    LoopbackResponse cut = LoopbackResponse::ok("abcdef");
    // The first answer is cut after 3 bytes. The second scripted answer then succeeds, so the row
    // shows retry 1.
    cut.truncateAt = 3;
    struct Case {
        const char* what;
        QList<LoopbackResponse> answers;
        // The cells to wait for, then the rest of the row as it must be at that moment.
        const char* received;
        const char* total;
        const char* progress;
        const char* retry;
    };
    // Each case waits until received shows 50, then checks the whole row at that moment.
    const Case cases[] = {
        {"known size", {LoopbackResponse::drip(QByteArray(200, 'k'), 50, 400)}, "50", "200", "25 %", ""},
        {"unknown size", {unknown}, "50", "", "", ""},
        {"second attempt", {cut, LoopbackResponse::drip(QByteArray(200, 'r'), 50, 400)},
         "50", "200", "25 %", "1"},
    };
    frmMonitor::s_ShowMonitor();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new path per case keeps each case's scripted answers separate on the server.
        const QByteArray path = "/drip" + QByteArray::number(++n);
        server.script(path, c.answers);
        const QString url = server.url(QString::fromLatin1(path));
        // The request goes through the real queue. Its key is what the pool's row 0 must carry.
        const QString key = f_INETrequest(url, TM_HTML, QStringLiteral("123456789"), QString(), 0, QString());
        ASSERT_FALSE(key.isEmpty());

        // The monitor's own timer refreshes it while the events run.
        ASSERT_TRUE(pumpUntil([&] { return rows() >= 1 && cell(0, "received") == QLatin1String(c.received); },
                              kWaitMs))
            << cell(0, "received").toStdString();
        // The next chunk is far off; the row stands still meanwhile.
        const auto rec = g_DLbuffer->Item(key);
        // DownloadedBytes must match the cell exactly, which holds only while the rest of the body
        // is still delayed.
        EXPECT_EQ(rec->DownloadedBytes, 50);
        // The chunked flag is set exactly in the case whose expected total is empty.
        EXPECT_EQ(pool->channelRow(0).chunked, QByteArray(c.total).isEmpty());
        EXPECT_EQ(cell(0, "port"), QStringLiteral("0"));
        EXPECT_EQ(cell(0, "activity"), QStringLiteral("HTML"));
        EXPECT_EQ(cell(0, "article"), QStringLiteral("123456789"));
        EXPECT_EQ(cell(0, "url"), url);
        // The state text is taken from HttpClient's own state names, so the test does not copy the
        // string.
        EXPECT_EQ(cell(0, "state"), HttpClient::stateText(HttpClient::StateReceivingResponse));
        EXPECT_EQ(cell(0, "total"), QLatin1String(c.total));
        EXPECT_EQ(cell(0, "progress"), QLatin1String(c.progress));
        EXPECT_EQ(cell(0, "retry"), QLatin1String(c.retry));
        EXPECT_EQ(cell(0, "started"),
                  datevalue::toDateTime(rec->TimeStarted).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
        EXPECT_FALSE(cell(0, "started").isEmpty());
        EXPECT_EQ(panelText("channels"), QStringLiteral("Belegte Kanäle: 1"));
        // Only this request is queued, because each case removes its record at the end.
        EXPECT_EQ(panelText("buffer"), QStringLiteral("Zu laden: 1"));

        // Done: the channel is idle again and its row forgets the article.
        ASSERT_TRUE(pumpUntil([&] { return rec->Finished && rowIsIdle(0); }, kWaitMs));
        // Site holds the body of the last scripted answer decoded as windows-1252. In the retried
        // case that is the second answer, not the cut one.
        EXPECT_EQ(rec->Site, cp1252::decode(c.answers.last().body));
        EXPECT_EQ(rec->DownloadedBytes, 200);
        EXPECT_EQ(cell(0, "article"), QString());
        EXPECT_EQ(panelText("channels"), QStringLiteral("Belegte Kanäle: 0"));
        EXPECT_EQ(panelText("parse"), QStringLiteral("Zu parsen: 1"));
        // Dropping the finished key and the record brings the buffer and parse panels back to zero
        // for the next case.
        g_DLbuffer->DropFinishedKey(key);
        g_DLbuffer->Remove(key);
    }
}

TEST_F(MonitorOnPool, RowsFollowTheChannelTableAndAStopLeavesOneRow)
{
    // Hanging answers keep every channel waiting for a response for the whole test.
    server.setDefault(LoopbackResponse::hang());
    QStringList keys;
    for (int i = 0; i < 3; ++i)
        keys << f_INETrequest(server.url(QStringLiteral("/hang%1").arg(i)), TM_PICTURE, QString(), QString(), 0,
                              QString());
    // Three hanging requests take three channels, so the channel table has grown to three.
    ASSERT_EQ(pool->channelCount(), 3);
    frmMonitor::s_ShowMonitor();
    // Waits until the server has seen every request and the grid shows every channel.
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 3 && rows() == 3; }, kWaitMs));
    ASSERT_TRUE(pumpUntil(
        [&] {
            for (int i = 0; i < 3; ++i)
                if (cell(i, "state") != HttpClient::stateText(HttpClient::StateWaitingForResponse))
                    return false;
            return true;
        },
        kWaitMs));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Channel i carries the i-th key, so rows follow the order of the requests.
        EXPECT_EQ(pool->channelRow(i).key, keys[i]);
        EXPECT_EQ(cell(i, "port"), QString::number(i));
        EXPECT_EQ(cell(i, "activity"), QStringLiteral("Bild"));
        EXPECT_EQ(cell(i, "url"), server.url(QStringLiteral("/hang%1").arg(i)));
        // Nothing received yet: the size is 0 and there is no percentage.
        EXPECT_EQ(cell(i, "received"), QStringLiteral("0"));
        EXPECT_EQ(cell(i, "total"), QStringLiteral("0"));
        EXPECT_EQ(cell(i, "progress"), QString());
    }
    EXPECT_EQ(panelText("channels"), QStringLiteral("Belegte Kanäle: 3"));

    // After STOPclick the table has one channel at once. The grid only follows on a later refresh,
    // hence the wait below.
    engine->STOPclick();
    ASSERT_EQ(pool->channelCount(), 1);
    ASSERT_TRUE(pumpUntil([&] { return rows() == 1 && rowIsIdle(0); }, kWaitMs));
    EXPECT_EQ(panelText("channels"), QStringLiteral("Belegte Kanäle: 0"));
    EXPECT_EQ(panelText("buffer"), QStringLiteral("Zu laden: 0"));
    // Clears the cancel flag so it does not carry into later tests.
    g_UserCancel = false;
}

} // namespace
