/*
 * Tests clsDLbuffer, the transfer queue. Add returns keys of "k" plus a counter that keeps
 * counting across Clear, wraps after 2147483646 and skips keys still queued or waiting as finished
 * keys. Each record is a shared object reachable by key or by 1-based index. GetNextDownloadKey
 * offers records that are neither Downloading nor Finished, priority 2 before 1 before all else,
 * oldest first. A separate first-in-first-out list of finished keys is filled and drained
 * independently of Remove.
 */
#include "transfer/clsDLbuffer.h"
#include "transfer/transferkinds.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Priority 0 and plain HTML unless given; every other argument is empty or zero.
QString add(clsDLbuffer& q, qint16 prio = 0, qint32 mode = TM_HTML)
{
    return q.Add(QStringLiteral("http://127.0.0.1/x"), mode, QString(), QString(), prio, QString(), QString(), 0, 0, 0);
}

} // namespace

TEST(DLbuffer, KeysCountOnAndSurviveClear)
{
    clsDLbuffer q;
    EXPECT_EQ(add(q), "k0");
    EXPECT_EQ(add(q), "k1");
    EXPECT_EQ(add(q), "k2");
    q.Clear();
    EXPECT_EQ(q.CountBuffer(), 0);
    EXPECT_EQ(add(q), "k3");
}

TEST(DLbuffer, CounterWrapsAfterLastNumberAndSkipsKeysStillInUse)
{
    clsDLbuffer q;
    EXPECT_EQ(add(q), "k0");               // still queued when the counter comes round
    EXPECT_EQ(add(q), "k1");
    q.Remove("k1");
    q.AddFinishedKey("k1");                // its answer still waits to be picked up
    // From here two keys, 2147483645 and 2147483646, are handed out before the counter starts
    // again from 0.
    q.SetKeyCounter(2147483645);
    EXPECT_EQ(add(q), "k2147483645");
    EXPECT_EQ(add(q), "k2147483646");
    EXPECT_EQ(add(q), "k2");               // k0 and k1 are skipped
    EXPECT_EQ(add(q), "k3");
    // k0, the two high keys, k2 and k3; k1 is not counted, since its record was removed.
    EXPECT_EQ(q.CountBuffer(), 5);
}

TEST(DLbuffer, NewRecordCarriesItsArguments)
{
    clsDLbuffer q;
    const QString key = q.Add("http://127.0.0.1/a", TM_TRADING_API, "123", "getitempic", 1, "<x/>", "GetItem", 77, 967, 2);
    const auto r = q.Item(key);
    // An ASSERT, since Item gives a null pointer for an unknown key.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->URL, "http://127.0.0.1/a");
    EXPECT_EQ(r->OrgURL, "http://127.0.0.1/a");
    EXPECT_EQ(r->TransferMode, TM_TRADING_API);
    EXPECT_EQ(r->ArticleNo, "123");
    EXPECT_EQ(r->CommandString, "getitempic");
    EXPECT_EQ(r->DownloadPrio, 1);
    EXPECT_EQ(r->APIXMLInput, "<x/>");
    EXPECT_EQ(r->APICallName, "GetItem");
    EXPECT_EQ(r->APISiteID, 77);
    EXPECT_EQ(r->APICompatibilityLevel, 967);
    EXPECT_EQ(r->APIRetries, 2);
    EXPECT_EQ(r->Key, key);
    EXPECT_FALSE(r->Downloading);
    EXPECT_FALSE(r->Finished);
    EXPECT_EQ(r->RetryCount, 0);
    EXPECT_EQ(r->Site, "");
    EXPECT_EQ(r->TimeStarted, 0.0);
    // Shared, not copied.
    r->Site = "changed";
    EXPECT_EQ(q.Item(key)->Site, "changed");
    // Index access counts from 1, so Item(1) is the first record queued.
    EXPECT_EQ(q.Item(1)->Key, key);
}

TEST(DLbuffer, PicksHighestPriorityThenOldest)
{
    struct Case {
        std::vector<qint16> prios;            // queued in this order as k0, k1, ...
        std::vector<int> busy;                // indexes already Downloading
        std::vector<int> done;                // indexes already Finished
        QStringList order;                    // keys in the order they are picked
    };
    // Traced: a priority-2 record queued last is still picked first, and equal priorities go in
    // queue order. In the fourth case k0 is busy and k1 done, so only k2 is offered. Priorities 5
    // and -1 rank like 0, leaving plain queue order.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, {}, {}, {"k10", "k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9"}},
        {{0, 1, 1}, {}, {}, {"k1", "k2", "k0"}},
        {{0, 0, 1, 2, 1, 0, 2}, {}, {}, {"k3", "k6", "k2", "k4", "k0", "k1", "k5"}},
        {{2, 1, 0}, {0}, {1}, {"k2"}},
        {{0, 0}, {0, 1}, {}, {}},
        {{5, -1, 0}, {}, {}, {"k0", "k1", "k2"}},   // other values count as normal
        {{}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        clsDLbuffer q;
        for (qint16 p : c.prios)
            add(q, p);
        for (int i : c.busy)
            q.Item(i + 1)->Downloading = true;
        for (int i : c.done)
            q.Item(i + 1)->Finished = true;
        QStringList picked;
        for (QString k = q.GetNextDownloadKey(); !k.isEmpty(); k = q.GetNextDownloadKey()) {
            picked << k;
            // Without marking it, the next call would offer the same key again and the loop would
            // not end.
            q.Item(k)->Downloading = true;  // what the channel does when it starts it
        }
        EXPECT_EQ(picked, c.order) << c.order.join(',').toStdString();
    }
}

TEST(DLbuffer, RemoveTakesRecordAndItsPriorityKeyOnly)
{
    clsDLbuffer q;
    add(q, 0);
    add(q, 1);
    add(q, 2);
    add(q, 2);
    // Counts of queued records for priorities 0, 1 and 2.
    EXPECT_EQ(q.DebugState(), "p0=1/p1=1/p2=2");
    q.AddFinishedKey("k2");
    q.Remove("k2");
    EXPECT_EQ(q.DebugState(), "p0=1/p1=1/p2=1");
    EXPECT_EQ(q.CountFinishedKeys(), 1);   // the consumer takes the key itself
    q.Remove("k0");
    EXPECT_EQ(q.DebugState(), "p0=0/p1=1/p2=1");
    q.Remove("k1");
    EXPECT_EQ(q.DebugState(), "p0=0/p1=0/p2=1");
    EXPECT_EQ(q.Keys(), QStringList{"k3"});
    EXPECT_EQ(q.GetNextDownloadKey(), "k3");
    EXPECT_FALSE(q.Exists("k0"));
    EXPECT_EQ(q.Item("k0"), nullptr);      // reported, no record
}

TEST(DLbuffer, FinishedRecordStaysUntilRemoved)
{
    clsDLbuffer q;
    add(q);
    q.Item("k0")->Finished = true;
    q.AddFinishedKey("k0");
    EXPECT_EQ(q.GetNextFinishedKey(), "k0");
    EXPECT_EQ(q.CountBuffer(), 1);
    // A finished record is not offered for download again, even though it is still queued.
    EXPECT_EQ(q.GetNextDownloadKey(), "");
    EXPECT_EQ(q.GetNextFinishedKey(), "");  // gone for every other consumer
}

TEST(DLbuffer, FinishedKeysFirstInFirstOut)
{
    clsDLbuffer q;
    EXPECT_EQ(q.GetNextFinishedKey(), "");
    EXPECT_EQ(q.CountFinishedKeys(), 0);
    // The same key may be added twice; both copies stay in the list.
    for (const char* k : {"k4", "k1", "k4", "k7"})
        q.AddFinishedKey(k);
    EXPECT_TRUE(q.TakeFinishedKey("k1"));   // one waiter's own key, from the middle
    EXPECT_FALSE(q.TakeFinishedKey("k1"));
    // Removes the first k4 only, so the second one is still next in line.
    EXPECT_TRUE(q.TakeFinishedKey("k4"));   // first occurrence only
    EXPECT_EQ(q.CountFinishedKeys(), 2);
    EXPECT_EQ(q.GetNextFinishedKey(), "k4");
    EXPECT_EQ(q.GetNextFinishedKey(), "k7");
    EXPECT_EQ(q.GetNextFinishedKey(), "");
}

TEST(DLbuffer, OnlyPicsInDownloadBuffer)
{
    struct Case {
        std::vector<qint32> modes;
        bool onlyPics;
    };
    // An empty buffer counts as holding only pictures.
    const Case cases[] = {
        {{}, true},
        {{TM_PICTURE}, true},
        {{TM_PICTURE, TM_PICTURE, TM_PICTURE}, true},
        {{TM_PICTURE, TM_HTML}, false},
        {{TM_COUNTER}, false},
        {{TM_PICTURE, TM_FINDING_API, TM_PICTURE}, false},
    };
    for (const Case& c : cases) {
        clsDLbuffer q;
        for (qint32 m : c.modes)
            add(q, 0, m);
        EXPECT_EQ(q.OnlyPicsInDownloadBuffer(), c.onlyPics) << c.modes.size();
    }
}

TEST(DLbuffer, DebugStateCountsEachPriority)
{
    struct Case {
        std::vector<qint16> prios;
        const char* state;
    };
    const Case cases[] = {
        {{}, "p0=0/p1=0/p2=0"},
        {{0, 0, 1, 2, 2, 2}, "p0=2/p1=1/p2=3"},
        {{3, -2, 1}, "p0=2/p1=1/p2=0"},
    };
    for (const Case& c : cases) {
        clsDLbuffer q;
        for (qint16 p : c.prios)
            add(q, p);
        EXPECT_EQ(q.DebugState(), c.state);
    }
}

TEST(DLbuffer, IncRetryAndClear)
{
    clsDLbuffer q;
    add(q, 1);
    add(q, 2);
    q.IncRetry("k0");
    q.IncRetry("k0");
    EXPECT_EQ(q.Item("k0")->RetryCount, 2);
    q.AddFinishedKey("k1");
    // Clear empties records, finished keys and priority counts, but the key counter goes on, as
    // the first test shows.
    q.Clear();
    EXPECT_EQ(q.CountBuffer(), 0);
    EXPECT_EQ(q.CountFinishedKeys(), 0);
    EXPECT_EQ(q.DebugState(), "p0=0/p1=0/p2=0");
    EXPECT_TRUE(q.OnlyPicsInDownloadBuffer());
}
