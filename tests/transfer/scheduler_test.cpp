/*
 * Tests PushNextDownload, which picks the next queued record and starts it on a fake channel or
 * refuses it, with a per-kind limit or a load limit. Each test queues records through queue() or
 * g_DLbuffer->Add, occupies fake channels by kind, calls PushNextDownload, and checks which keys
 * started, the records' flags and the log lines. The cases also show that one call starts at most
 * one transfer, that only the first eligible record by priority is weighed, and that an empty
 * queue with cancel set stops everything. CountsBusyChannelsByKind checks the engine's count of
 * busy channels per kind.
 */
#include "support/TransferFixture.h"
#include "transfer/requests.h"
#include "transfer/scheduler.h"
#include "transfer/transferkinds.h"

#include <map>

namespace {

// Queues a record of the given kind and priority without starting it. Its key is what the fake's
// started list records.
class Scheduler : public TransferFixture {
protected:
    QString queue(qint32 mode, qint16 prio = 0)
    {
        return g_DLbuffer->Add(QStringLiteral("http://127.0.0.1/next"), mode, QString(), QString(), prio, QString(),
                               QString(), 0, 0, 0);
    }
};

} // namespace

TEST_F(Scheduler, LimitsPerKind)
{
    struct Case {
        const char* name;
        std::map<qint32, int> running;  // kind -> transfers already on channels
        int finishedKeys;
        qint32 next;
        bool starts;
        QString log;
    };
    const QString go = QStringLiteral("Beauftrage nächsten Download");
    // The cases expect one channel for trading, one for finding, three for discount searches and
    // six for shopping calls. All other kinds, including finding and discount searches but not
    // trading or shopping, share a limit of 20. From 50 finished answers on, no kind may start.
    // Each refusal logs its own exact text.
    const Case cases[] = {
        {"trading free", {}, 0, TM_TRADING_API, true, go},
        {"trading busy", {{TM_TRADING_API, 1}}, 0, TM_TRADING_API, false, "Alle API-Kanäle belegt: raus"},
        {"finding beside trading", {{TM_TRADING_API, 1}}, 0, TM_FINDING_API, true, go},
        {"finding busy", {{TM_FINDING_API, 1}}, 0, TM_FINDING_API, false, "Alle API Kanäle belegt: raus"},
        {"third discount search", {{TM_PROMO, 2}}, 0, TM_PROMO, true, go},
        {"fourth discount search", {{TM_PROMO, 3}}, 0, TM_PROMO, false, "Alle PROMO-Kanäle belegt: raus"},
        {"sixth shopping call", {{TM_SHOPPING_API, 5}}, 0, TM_SHOPPING_API, true, go},
        {"seventh shopping call", {{TM_SHOPPING_API, 6}}, 0, TM_SHOPPING_API, false,
         "Alle SHOPPING-Kanäle belegt: raus"},
        {"picture beside shopping and trading", {{TM_SHOPPING_API, 6}, {TM_TRADING_API, 1}, {TM_PICTURE, 19}}, 0,
         TM_PICTURE, true, go},
        {"17th picture", {{TM_FINDING_API, 1}, {TM_PROMO, 3}, {TM_PICTURE, 16}}, 0, TM_PICTURE, false,
         "Alle SHOPPING-Kanäle belegt: raus"},
        {"trading while general full", {{TM_FINDING_API, 1}, {TM_PROMO, 3}, {TM_PICTURE, 16}}, 0, TM_TRADING_API,
         true, go},
        {"page with 20 general", {{TM_HTML, 10}, {TM_UPLOAD, 10}}, 0, TM_HTML, false,
         "Alle SHOPPING-Kanäle belegt: raus"},
        {"counter with 19 general", {{TM_PICTURE, 19}}, 0, TM_COUNTER2, true, go},
        {"49 answers waiting", {}, 49, TM_HTML, true, go},
        {"50 answers waiting", {}, 50, TM_HTML, false, "Lastausgleich: voll"},
        {"50 answers waiting, trading", {}, 50, TM_TRADING_API, false, "Lastausgleich: voll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty buffer, free channels and an empty started list.
        g_DLbuffer->Clear();
        channels->stopAll();
        channels->started.clear();
        for (const auto& [kind, n] : c.running)
            for (int i = 0; i < n; ++i)
                channels->occupy(kind);
        // Finished keys stand for answers waiting to be parsed. The same key string added
        // repeatedly still counts once per call.
        for (int i = 0; i < c.finishedKeys; ++i)
            g_DLbuffer->AddFinishedKey(QStringLiteral("done"));
        const QString key = queue(c.next);
        clearLog();
        PushNextDownload();
        EXPECT_EQ(channels->started.contains(key), c.starts);
        EXPECT_EQ(g_DLbuffer->Item(key)->Downloading, c.starts);
        // Exactly one log line per call, whether the record started or not.
        EXPECT_EQ(logEntries(), QStringList{c.log});
    }
}

TEST_F(Scheduler, NothingEligibleIsLogged)
{
    const QString key = queue(TM_HTML);
    // A finished record cannot be picked, so there is nothing to start.
    g_DLbuffer->Item(key)->Finished = true;
    clearLog();
    PushNextDownload();
    EXPECT_EQ(logEntries(), QStringList{"Kein weiterer Download vorhanden..."});
    EXPECT_TRUE(channels->started.isEmpty());
}

TEST_F(Scheduler, EmptyQueueStopsEverything)
{
    // The queue is empty and cancel is set. One call must stop the channels and the timeout checks
    // once each, disable the stop button, reset the thumbnail, set no status text and clear the
    // flag.
    g_UserCancel = true;
    PushNextDownload();
    EXPECT_EQ(logEntries(), QStringList{"<<< TRANSFER STOPPED >>>"});
    EXPECT_EQ(channels->stops, 1);
    EXPECT_EQ(channels->timeoutChecksStopped, 1);
    EXPECT_EQ(ui.stopButton, QList<bool>{false});
    EXPECT_EQ(ui.thumbResets, 1);
    EXPECT_TRUE(ui.statusTexts.isEmpty());
    EXPECT_FALSE(g_UserCancel);
}

TEST_F(Scheduler, OnlyTheNextRecordIsConsidered)
{
    channels->occupy(TM_TRADING_API);
    // The trading record heads the queue and is blocked. The picture behind it is not tried, even
    // though a channel is free for it.
    const QString trading = queue(TM_TRADING_API);
    const QString picture = queue(TM_PICTURE);
    clearLog();
    PushNextDownload();
    EXPECT_TRUE(channels->started.isEmpty());
    EXPECT_EQ(logEntries(), QStringList{"Alle API-Kanäle belegt: raus"});
    // Higher priority goes first, whatever its age.
    const QString page = queue(TM_HTML, 1);
    // The page with priority 1 is picked ahead of both older records.
    PushNextDownload();
    EXPECT_EQ(channels->started, QStringList{page});
    EXPECT_FALSE(g_DLbuffer->Item(picture)->Downloading);
    EXPECT_FALSE(g_DLbuffer->Item(trading)->Downloading);
}

TEST_F(Scheduler, OneStartPerCall)
{
    const QString a = queue(TM_PICTURE);
    const QString b = queue(TM_PICTURE);
    // Both pictures could run, but each call starts only one.
    PushNextDownload();
    EXPECT_EQ(channels->started, QStringList{a});
    PushNextDownload();
    EXPECT_EQ(channels->started, (QStringList{a, b}));
}

TEST_F(Scheduler, TransferThatCannotStartIsCompletedAsFailed)
{
    // The fake refuses every start, so each record fails as soon as it is picked.
    channels->refuseStart = true;
    const QString picture = g_DLbuffer->Add("http://127.0.0.1/p.jpg", TM_PICTURE, "4711", "", 0, "", "", 0, 0, 0);
    const QString counter = queue(TM_COUNTER);
    const QString page = queue(TM_HTML);
    const QString trading = queue(TM_TRADING_API);
    clearLog();
    PushNextDownload();
    // One call gets through them all: each is given up by its kind.
    EXPECT_FALSE(g_DLbuffer->Exists(picture));
    // The picture's article is reported as failed and its record removed, and the counter record
    // is simply removed. The page and the trading call stay in the buffer, finished with an error
    // and a finished key.
    EXPECT_EQ(ui.failedPictures, QStringList{"4711"});
    EXPECT_FALSE(g_DLbuffer->Exists(counter));
    for (const QString& key : {page, trading}) {
        const auto rec = g_DLbuffer->Item(key);
        EXPECT_TRUE(rec->Finished);
        EXPECT_FALSE(rec->Downloading);
        EXPECT_NE(rec->ErrorCode, 0);
        EXPECT_FALSE(rec->ErrorMsg.isEmpty());
        EXPECT_TRUE(g_DLbuffer->HasFinishedKey(key));
    }
    EXPECT_EQ(logEntries().last(), "Kein weiterer Download vorhanden...");
}

TEST_F(Scheduler, CountsBusyChannelsByKind)
{
    // Six busy channels: the picture counts only in the returned total.
    for (qint32 kind : {TM_TRADING_API, TM_SHOPPING_API, TM_SHOPPING_API, TM_PROMO, TM_FINDING_API, TM_PICTURE})
        channels->occupy(kind);
    qint32 api = -1, shopping = -1, promo = -1, finding = -1;
    // The api count covers trading only; shopping, promo and finding each have their own count.
    EXPECT_EQ(engine->f_CountOpenHTTPPorts(api, shopping, promo, finding), 6);
    EXPECT_EQ(api, 1);
    EXPECT_EQ(shopping, 2);
    EXPECT_EQ(promo, 1);
    EXPECT_EQ(finding, 1);
}
