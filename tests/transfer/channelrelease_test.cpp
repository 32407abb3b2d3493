/*
 * Checks that a Trading call given up while it runs, either by a cancelled wait or by a dropped
 * answer set, leaves no Trading channel busy, so the next Trading call runs alone on the server.
 * It also checks that every closed connection is logged as disconnected and is followed at once by
 * a scheduler line. The fixture subclass adds the rebased Trading URL, a builder for GetCategories
 * calls and a count of busy Trading channels.
 */
#include "support/ChannelPoolFixture.h"

#include "transfer/answerchecks.h"
#include "transfer/transferkinds.h"

#include <QTimer>

#include <ostream>

// Lets gtest print QString values as quoted text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class ChannelRelease : public ChannelPoolFixture {
protected:
    // The loopback server matches requests against this path in respond, requestsFor and
    // mostOpenAt.
    const QByteArray trading = rebased("api.ebay.com/ws/api.dll");

    static QString tradingCall(const QString& input)
    {
        return f_APIrequest(input, QStringLiteral("GetCategories"), 77, 1193, QString(), QString(), 0);
    }
    // f_CountOpenHTTPPorts fills four per-kind counters, and only the first one is returned; the
    // scheduler test in the other file maps that counter to TM_TRADING_API.
    qint32 runningTradingCalls() const
    {
        qint32 api = 0, shopping = 0, promo = 0, finding = 0;
        engine->f_CountOpenHTTPPorts(api, shopping, promo, finding);
        return api;
    }
};

} // namespace

TEST_F(ChannelRelease, ACallGivenUpWhileItRunsEndsOnTheWireAndFreesItsPlace)
{
    // The category update's cancel leaves its wait without stopping the other transfers; the
    // search paging drops its set when it cannot go on. Either way the next Trading call must
    // not run beside the one given up.
    enum class GiveUp { CancelledWait, DroppedSet };
    // Each round starts from a reset server and ends by stopping all transfers and flushing
    // deferred deletes, so no channel from the first round is left for the second.
    for (const GiveUp how : {GiveUp::CancelledWait, GiveUp::DroppedSet}) {
        SCOPED_TRACE(how == GiveUp::CancelledWait ? "cancelled wait" : "dropped set");
        server.reset();
        // A picture keeps the queue from running empty, which would stop everything anyway.
        server.script("/pic", {LoopbackResponse::ok("GIF89a", "image/gif").delay(4000)});
        // Only the first attempt waits 3 s, so the first call is still on the wire when it is
        // given up, while the second call answers at once.
        server.respond(trading, [](const LoopbackRequest& r) {
            return LoopbackResponse::ok("<GetCategoriesResponse><Ack>Success</Ack></GetCategoriesResponse>",
                                        "text/xml")
                .delay(r.attempt == 1 ? 3000 : 0);
        });
        const QString picture = f_INETrequest(server.url("/pic"), TM_PICTURE, QStringLiteral("1"), QString(), 0,
                                              QString());
        AnswerSet calls;
        calls.add(tradingCall(QStringLiteral("<n>1</n>")));
        ASSERT_FALSE(picture.isEmpty());
        ASSERT_EQ(calls.keys.size(), 1);
        // Waits until the first call has reached the server, so it is given up while it runs
        // rather than while it is still queued.
        ASSERT_TRUE(pumpUntil([&] { return server.requestsFor(trading).size() == 1; }, kWaitMs));

        if (how == GiveUp::CancelledWait) {
            // The flag is set 500 ms in, from the event loop the wait pumps, which is well inside
            // the 3 s delay; the wait then returns an empty key.
            QTimer::singleShot(500, engine.get(), [] { g_UserCancel = true; });
            bool cancelled = false;
            EXPECT_EQ(f_WaitForAnyFinishedKey(calls.keys, &cancelled), QString());
            EXPECT_TRUE(cancelled);
            // The next run of the update starts with the flag cleared.
            g_UserCancel = false;
        } else {
            calls.drop();
        }
        // The record is gone, only the picture keeps a channel, and no Trading channel counts as
        // busy.
        EXPECT_FALSE(g_DLbuffer->Exists(calls.keys.value(0)));
        EXPECT_EQ(pool->busyKeys(), QStringList{picture});
        EXPECT_EQ(runningTradingCalls(), 0);

        const QString second = tradingCall(QStringLiteral("<n>2</n>"));
        ASSERT_FALSE(second.isEmpty());
        EXPECT_EQ(f_WaitForDownloadFinishedKey(second), second);
        EXPECT_EQ(g_DLbuffer->Item(second)->ErrorCode, 0);
        EXPECT_EQ(server.requestsFor(trading).size(), 2);
        // At most one Trading connection was open at once, so the second call did not run beside
        // the connection of the call that was given up.
        EXPECT_EQ(server.mostOpenAt(trading), 1);

        s_STOPAllInetTranfer(false);
        flushDeferredDeletes();
    }
}

TEST_F(ChannelRelease, EveryClosedConnectionIsReportedAndCallsTheScheduler)
{
    server.setDefault(LoopbackResponse::ok("<r/>", "text/xml"));
    // Trading calls run one at a time, so each completion starts the next on the same channel.
    constexpr int kCalls = 5;
    QStringList keys;
    for (int i = 0; i < kCalls; ++i)
        keys << tradingCall(QStringLiteral("<n>%1</n>").arg(i));
    ASSERT_TRUE(pumpUntil([] { return g_DLbuffer->CountFinishedKeys() == kCalls; }, kWaitMs));
    for (const QString& k : keys)
        EXPECT_EQ(g_DLbuffer->Item(k)->WinsockPort, 0) << k.toStdString();

    const QStringList log = logEntries();
    // One Done entry and one Disconnected entry per call; on failure the whole log is printed.
    EXPECT_EQ(log.count(QStringLiteral("IwodHttpNotify_Done")), kCalls);
    EXPECT_EQ(log.count(QStringLiteral("IwodHttpNotify_Disconnected")), kCalls) << log.join('\n').toStdString();
    const QStringList schedulerLines = {QStringLiteral("Beauftrage nächsten Download"),
                                        QStringLiteral("Kein weiterer Download vorhanden..."),
                                        QStringLiteral("Alle API-Kanäle belegt: raus")};
    // log.value past the end gives an empty string, so a Disconnected entry that comes last in the
    // log also fails.
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (log.at(i) == QStringLiteral("IwodHttpNotify_Disconnected")) {
            EXPECT_TRUE(schedulerLines.contains(log.value(i + 1))) << i << ": " << log.value(i + 1).toStdString();
        }
    }
}
