/*
 * Runs the transfer engine against the fixture's loopback server to check retries and timeouts,
 * proxy settings, stop and nested waits, and the per-kind channel limits of the scheduler. The
 * fixture subclass looks up records, pumps the event loop until a record is finished, and picks
 * out or builds the retry lines of the transfer log. Tests set the global timeout, retry and proxy
 * values before they queue work. Tests with several cases clear the buffer, the server or the log
 * between rounds, so that request and log counts belong to one round only.
 */
#include "support/ChannelPoolFixture.h"

#include "transfer/HttpClient.h"
#include "transfer/scheduler.h"
#include "transfer/transferkinds.h"

#include <QElapsedTimer>
#include <QTimer>

#include <map>
#include <ostream>

// Lets gtest print QString values as quoted text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class ChannelRetries : public ChannelPoolFixture {
protected:
    std::shared_ptr<clsDLfile> record(const QString& key) { return g_DLbuffer->Item(key); }

    // Exists is checked before Item, so the predicate never looks up a key that has no record.
    // Returns false if the record is not finished within ms.
    bool waitFinished(const QString& key, int ms = kWaitMs)
    {
        return pumpUntil([&] { return g_DLbuffer->Exists(key) && g_DLbuffer->Item(key)->Finished; }, ms);
    }

    // The retry and give-up lines of the transfer log.
    QStringList retryLines() const
    {
        QStringList out;
        for (const QString& e : logEntries())
            if (e.contains(QStringLiteral(" DO RETRY #")))
                out << e;
        return out;
    }

    // For code 10060 this gives three lines ending " DO RETRY #1" to "#3", then the fourth line
    // with the "ALL 4 ATTEMPTS FAILED / " prefix ending "#4", in the order the engine writes them.
    static QStringList expectedRetryLines(qint32 code, const QString& url)
    {
        const QString l = QStringLiteral(" errorcode=%1 url=%2 DO RETRY #").arg(code).arg(url);
        return {l + "1", l + "2", l + "3", QStringLiteral("ALL 4 ATTEMPTS FAILED / ") + l + "4"};
    }
};

} // namespace

TEST_F(ChannelRetries, HangingServerGivesFourAttemptsOnOneChannel)
{
    // The component's own limit (10060) and the check's limit (32000, one second more, with no
    // limit of the component's own at 0) each end an attempt of a hanging server.
    struct Case {
        // Value given to g_InetTimeout; 0 leaves only the check's limit.
        qint32 timeout;
        qint32 code;
        QString text;
    };
    const Case cases[] = {
        {1, 10060, QStringLiteral("The current connection has timeout [1 seconds]")},
        {0, 32000, QStringLiteral("Timeout: Keine Rückmeldung vom Server innerhalb 1 Sekunden")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Clears records, server scripts and log, so the four requests and retry lines counted
        // below belong to this case alone.
        g_DLbuffer->Clear();
        server.reset();
        server.setDefault(LoopbackResponse::hang());
        server.script("/other", {LoopbackResponse::ok("other").delay(300)});
        clearLog();
        g_InetTimeout = c.timeout;
        // A second transfer on the next channel shows that the retries keep to their own one.
        const QString other = f_INETrequest(server.url("/other"), TM_HTML, QString(), QString(), 0, QString());
        const QString url = server.url("/hang");
        const QString key = f_INETrequest(url, TM_HTML, QString(), QString(), 0, QString());
        bool strayChannel = false;
        // On every pump, each channel's request tag is compared with the key; finding it on any
        // channel but 1 means a retry moved to another channel.
        ASSERT_TRUE(pumpUntil(
            [&] {
                for (qint32 ch = 0; ch < pool->channelCount(); ++ch) {
                    HttpClient* client = pool->channel(ch);
                    if (client && client->request().tag().toString() == key && ch != 1)
                        strayChannel = true;
                }
                return g_DLbuffer->Exists(key) && record(key)->Finished;
            },
            kWaitMs));
        EXPECT_FALSE(strayChannel);
        EXPECT_TRUE(record(other)->Finished);
        const auto rec = record(key);
        EXPECT_EQ(rec->WinsockPort, 1);
        EXPECT_EQ(rec->RetryCount, 4);
        EXPECT_EQ(rec->ErrorCode, c.code);
        EXPECT_EQ(rec->ErrorMsg, c.text);
        // Once a channel has carried it the record stays marked as started.
        EXPECT_TRUE(rec->Downloading);
        // Four requests on the wire match RetryCount 4 and the four retry lines.
        EXPECT_EQ(server.requestsFor("/hang").size(), 4);
        EXPECT_EQ(retryLines(), expectedRetryLines(c.code, url));
        // The waiting consumer gets it with its error.
        EXPECT_TRUE(g_DLbuffer->HasFinishedKey(key));
    }
}

TEST_F(ChannelRetries, SlowDripIsNotTimedOut)
{
    g_InetTimeout = 2;  // the component's limit 2 s, the check's 3 s; the answer takes about 4 s
    const QByteArray body(24, 'x');
    // The body comes in slow pieces; no gap between pieces reaches either limit, although the
    // whole answer takes longer than both.
    server.script("/drip", {LoopbackResponse::drip(body, 2, 330)});
    const QString key = f_INETrequest(server.url("/drip"), TM_HTML, QString(), QString(), 0, QString());
    ASSERT_TRUE(waitFinished(key));
    const auto rec = record(key);
    EXPECT_EQ(rec->ErrorCode, 0);
    // Site holds the received body unchanged.
    EXPECT_EQ(rec->Site, QString::fromLatin1(body));
    EXPECT_EQ(rec->RetryCount, 0);
    EXPECT_EQ(server.requestsFor("/drip").size(), 1);
}

TEST_F(ChannelRetries, LateAnswerAfterTheTimeOutOnlyLogs)
{
    // With no retries, the single timed-out attempt ends the transfer about two seconds before the
    // 3 s answer arrives.
    g_MaxRetries = 0;
    g_InetTimeout = 0;  // the check gives up after one second of silence
    server.script("/late", {LoopbackResponse::ok("late").delay(3000)});
    const QString key = f_INETrequest(server.url("/late"), TM_HTML, QString(), QString(), 0, QString());
    ASSERT_TRUE(waitFinished(key));
    EXPECT_EQ(record(key)->ErrorCode, 32000);
    EXPECT_EQ(record(key)->Site, QString());
    // The late answer still completes its connection; the engine only logs that it finished
    // without a key and leaves the record alone.
    ASSERT_TRUE(pumpUntil([&] { return logEntries().contains(QStringLiteral("TRANSFER FINISHED without key")); },
                          kWaitMs));
    // The late answer changed nothing.
    EXPECT_EQ(record(key)->ErrorCode, 32000);
    EXPECT_EQ(record(key)->Site, QString());
    EXPECT_TRUE(pool->busyKeys().isEmpty());
    // Gives the closed channel's deferred deletions a chance to run before the fixture is torn
    // down.
    pumpFor(50);
    flushDeferredDeletes();
}

TEST_F(ChannelRetries, FailedStartIsRetriedAndGivenUpAtOnce)
{
    // Socks4 cannot be spoken: every start is refused on the spot.
    g_UseProxy = true;
    g_ProxyServer = QStringLiteral("127.0.0.1");
    g_ProxyPort = QStringLiteral("1080");
    g_ProxyType = HttpClient::ProxySocks4;
    struct Case {
        qint32 mode;
        bool getErrorLines;
    };
    // Every transfer kind leaves four retry lines, but only page and Shopping transfers also log
    // one GET ERROR line per attempt.
    for (const Case& c : {Case{TM_HTML, true}, Case{TM_SHOPPING_API, true}, Case{TM_PROMO, false},
                          Case{TM_UPLOAD, false}, Case{TM_TRADING_API, false}, Case{TM_FINDING_API, false}}) {
        SCOPED_TRACE(c.mode);
        clearLog();
        const QString url = server.url("/never");
        // Added straight to the buffer and started by PushNextDownload, so the refused start and
        // all retries happen inside that one call, with no event loop pumped.
        const QString key =
            g_DLbuffer->Add(url, c.mode, QString(), QString(), 0, QStringLiteral("&x=1"), QStringLiteral("Call"), 77, 0, 0);
        PushNextDownload();
        // Completed before the scheduler returned.
        const auto rec = record(key);
        EXPECT_TRUE(rec->Finished);
        EXPECT_TRUE(rec->Downloading);  // it had a channel, only its start failed
        EXPECT_EQ(rec->RetryCount, 4);
        EXPECT_EQ(rec->ErrorCode, HttpClient::ErrProxyTypeUnsupported);
        EXPECT_TRUE(rec->ErrorMsg.contains(QStringLiteral("Socks4"))) << rec->ErrorMsg.toStdString();
        int getErrors = 0;
        for (const QString& e : logEntries())
            getErrors += e.startsWith(QStringLiteral("!!! GET ERROR #31005: "));
        EXPECT_EQ(getErrors, c.getErrorLines ? 4 : 0);
        EXPECT_EQ(retryLines().size(), 4);
        EXPECT_TRUE(g_DLbuffer->TakeFinishedKey(key));
        // Taking the finished key and removing the record leaves the buffer empty for the next
        // kind.
        g_DLbuffer->Remove(key);
    }
    // No kind reached the server, because each start was refused before it connected.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(ChannelRetries, FailedPicturesAndCountersLeaveNoRecord)
{
    g_UseProxy = true;
    g_ProxyServer = QStringLiteral("127.0.0.1");
    g_ProxyType = HttpClient::ProxySocks4a;
    const QString keep = g_DLbuffer->Add(server.url("/x"), TM_HTML, QString(), QString(), 0, QString(), QString(), 0, 0, 0);
    g_DLbuffer->Item(keep)->Finished = true;  // keeps the queue from emptying
    // A picture or counter that fails to start leaves neither a record nor a finished key; only
    // the picture adds its id to the failed-picture list, so the list holds "4711" once for the
    // three modes.
    for (qint32 mode : {TM_PICTURE, TM_COUNTER, TM_COUNTER2}) {
        SCOPED_TRACE(mode);
        const QString key = f_INETrequest(server.url("/p"), mode, QStringLiteral("4711"), QString(), 0, QString());
        EXPECT_FALSE(g_DLbuffer->Exists(key));
        EXPECT_FALSE(g_DLbuffer->HasFinishedKey(key));
    }
    EXPECT_EQ(ui.failedPictures, QStringList{"4711"});
}

TEST_F(ChannelRetries, ProxySettingsReachTheComponent)
{
    struct Case {
        const char* name;
        bool useProxy;
        QString port;
        bool auth;
        int expectedPort;  // 0: no proxy set
    };
    // Port text that is not a number, is zero, is negative, is empty or is above 65535 falls back
    // to 8080; with the proxy off, no proxy is set whatever the port.
    const Case cases[] = {
        {"off", false, "3128", true, 0},      {"port", true, "3128", false, 3128}, {"text", true, "abc", false, 8080},
        {"zero", true, "0", false, 8080},     {"too big", true, "70000", false, 8080},
        {"negative", true, "-5", false, 8080}, {"empty", true, "", true, 8080},
    };
    server.setDefault(LoopbackResponse::hang());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_DLbuffer->Clear();
        // Each round clears the buffer and stops the pool, so the key started below is read back
        // from channel 0.
        pool->s_StopHTTP();
        g_UseProxy = c.useProxy;
        g_ProxyServer = QStringLiteral("proxy.kobrinta.invalid");
        g_ProxyPort = c.port;
        g_ProxyType = HttpClient::ProxyWebStandard;
        g_ProxyAuth = c.auth;
        g_ProxyUsername = QStringLiteral("anna");
        g_ProxyPW = QStringLiteral("geheim");
        g_InetTimeout = 70000;  // more than the component can take
        const QString key = g_DLbuffer->Add(server.url("/p"), TM_HTML, QString(), QString(), 0, QString(), QString(), 0, 0, 0);
        ASSERT_TRUE(pool->start(key));
        HttpClient* client = pool->channel(0);
        ASSERT_NE(client, nullptr);
        // The 70000 s setting reaches the component as 32767.
        EXPECT_EQ(client->timeout(), 32767);
        EXPECT_EQ(client->proxySet(), c.expectedPort != 0);
        if (c.expectedPort != 0) {
            EXPECT_EQ(client->proxyHostName(), QStringLiteral("proxy.kobrinta.invalid"));
            EXPECT_EQ(client->proxyPort(), c.expectedPort);
            EXPECT_EQ(client->proxyType(), HttpClient::ProxyWebStandard);
        }
    }
}

TEST_F(ChannelRetries, OnlyTheSixProxyTypesReachTheComponent)
{
    // A code edited into the settings file by hand goes out as WebStandard.
    const std::map<qint32, qint32> cases = {{2, 2}, {3, 3}, {4, 4}, {6, 6}, {0, 3}, {7, 3}, {9, 3}, {-3, 3}};
    server.setDefault(LoopbackResponse::hang());
    g_UseProxy = true;
    g_ProxyServer = QStringLiteral("proxy.kobrinta.invalid");
    g_ProxyPort = QStringLiteral("3128");
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored);
        g_DLbuffer->Clear();
        pool->s_StopHTTP();
        g_ProxyType = stored;
        const QString key = g_DLbuffer->Add(server.url("/p"), TM_HTML, QString(), QString(), 0, QString(), QString(), 0, 0, 0);
        ASSERT_TRUE(pool->start(key));
        HttpClient* client = pool->channel(0);
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->proxyType(), expected);
    }
}

TEST_F(ChannelRetries, TransferThroughAnAuthenticatingProxy)
{
    // The server also acts as a proxy that demands these credentials.
    server.enableProxy("anna", "geheim");
    server.script("/p", {LoopbackResponse::ok("via proxy")});
    g_UseProxy = true;
    g_ProxyServer = QStringLiteral("127.0.0.1");
    // The proxy port is the server's own port, so one server plays both proxy and origin.
    g_ProxyPort = QString::number(server.port());
    g_ProxyType = HttpClient::ProxyWebStandard;
    g_ProxyAuth = true;
    g_ProxyUsername = QStringLiteral("anna");
    g_ProxyPW = QStringLiteral("geheim");
    QString error;
    // The target host is under the reserved .invalid domain, which never resolves, so the page can
    // only arrive through the proxy.
    EXPECT_EQ(f_WaitForINETtransfer(QStringLiteral("http://shop.kobrinta.invalid/p"), error), QStringLiteral("via proxy"));
    EXPECT_EQ(error, QString());
    QList<LoopbackRequest> answered;
    // Only requests with an attempt number above 0 are kept; exactly one must remain, sent in
    // absolute form with Basic credentials.
    for (const LoopbackRequest& r : server.requestsFor("/p"))
        if (r.attempt > 0)
            answered << r;
    ASSERT_EQ(answered.size(), 1);
    EXPECT_TRUE(answered.first().absoluteForm);
    // HTTP Basic credentials: the base64 form of user:password after "Basic ".
    EXPECT_EQ(answered.first().header("Proxy-Authorization"), QByteArray("Basic ") + QByteArray("anna:geheim").toBase64());
    EXPECT_GE(server.proxyChallengeCount(), 1);
}

TEST_F(ChannelRetries, StopDuringAHangingTransferReachesTheWaitingCaller)
{
    server.setDefault(LoopbackResponse::hang());
    // Fires 300 ms in, from the event loop the wait pumps while the hanging page blocks it.
    QTimer::singleShot(300, engine.get(), [this] { engine->STOPclick(); });
    QString error;
    const QString page = f_WaitForINETtransfer(server.url("/hang"), error);
    EXPECT_EQ(page, QString());
    EXPECT_EQ(error, QStringLiteral("Abbruch durch Benutzer"));
    EXPECT_TRUE(g_UserCancel);
    // After stop there are no records, no finished keys and no busy channels, the pool is back to
    // one channel, the timeout timer is stopped and the stop button was disabled last.
    EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
    EXPECT_EQ(g_DLbuffer->CountFinishedKeys(), 0);
    EXPECT_TRUE(pool->busyKeys().isEmpty());
    EXPECT_EQ(pool->channelCount(), 1);
    EXPECT_FALSE(pool->timeoutTimer()->isActive());
    EXPECT_EQ(ui.stopButton.last(), false);
    EXPECT_TRUE(logEntries().contains(QStringLiteral("<<< TRANSFER STOPPED >>>")));
    // The dropped channel's transfer ends without a word; nothing runs any more.
    clearLog();
    pumpFor(200);
    flushDeferredDeletes();
    EXPECT_TRUE(logEntries().isEmpty()) << logEntries().join('\n').toStdString();
}

TEST_F(ChannelRetries, NestedWaitsEachGetTheirOwnAnswer)
{
    server.script("/outer", {LoopbackResponse::ok("outer page").delay(1200)});
    server.script("/inner", {LoopbackResponse::ok("inner page").delay(200)});
    QString innerPage, innerError = QStringLiteral("unset");
    bool innerRan = false;
    // Starts 100 ms in, inside the outer wait, and finishes near 300 ms, long before the outer one
    // at about 1200 ms; each wait must still return its own page and not the first one that
    // finished.
    QTimer::singleShot(100, engine.get(), [&] {
        innerRan = true;
        innerPage = f_WaitForINETtransfer(server.url("/inner"), innerError);
    });
    QString outerError = QStringLiteral("unset");
    const QString outerPage = f_WaitForINETtransfer(server.url("/outer"), outerError);
    ASSERT_TRUE(innerRan);
    EXPECT_EQ(innerPage, QStringLiteral("inner page"));
    EXPECT_EQ(innerError, QString());
    EXPECT_EQ(outerPage, QStringLiteral("outer page"));
    EXPECT_EQ(outerError, QString());
    // Both waits removed their records.
    EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
}

TEST_F(ChannelRetries, SchedulerLimitsHoldOnRealChannels)
{
    struct Case {
        const char* name;
        qint32 mode;
        int count;
        int limit;
    };
    // Each kind queues more transfers than its limit, so the peak running count must stop at the
    // limit, for example 3 Trading calls with at most 1 running.
    const Case cases[] = {
        {"trading", TM_TRADING_API, 3, 1}, {"finding", TM_FINDING_API, 3, 1}, {"shopping", TM_SHOPPING_API, 8, 6},
        {"discount search", TM_PROMO, 5, 3}, {"pages", TM_HTML, 24, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reset();
        server.setDefault(LoopbackResponse::ok("<r/>", "text/xml").delay(400));
        QStringList keys;
        for (int i = 0; i < c.count; ++i)
            keys << g_DLbuffer->Add(server.url(QStringLiteral("/page?n=%1").arg(i)), c.mode, QString(), QString(), 0,
                                    QStringLiteral("&n=%1").arg(i), QStringLiteral("Call"), 77, 0, 0);
        int most = 0;
        // Reads the counter for the case's kind; for pages it reads the total of busy channels
        // returned by the call.
        auto running = [&] {
            qint32 api = 0, shopping = 0, promo = 0, finding = 0;
            const qint32 busy = engine->f_CountOpenHTTPPorts(api, shopping, promo, finding);
            switch (c.mode) {
            case TM_TRADING_API: return int(api);
            case TM_FINDING_API: return int(finding);
            case TM_SHOPPING_API: return int(shopping);
            case TM_PROMO: return int(promo);
            default: return int(busy);
            }
        };
        // The scheduler starts one per call; the channels' notifications call it again.
        for (int i = 0; i < c.count; ++i) {
            PushNextDownload();
            most = qMax(most, running());
        }
        // Keeps tracking the peak while the channels' notifications start the rest.
        ASSERT_TRUE(pumpUntil(
            [&] {
                most = qMax(most, running());
                return g_DLbuffer->CountFinishedKeys() == c.count;
            },
            kWaitMs));
        EXPECT_EQ(most, c.limit);
        // Every queued transfer reached the server exactly once.
        EXPECT_EQ(server.requestCount(), c.count);
        for (const QString& k : keys) {
            EXPECT_TRUE(g_DLbuffer->TakeFinishedKey(k));
            EXPECT_EQ(record(k)->ErrorCode, 0);
            g_DLbuffer->Remove(k);
        }
    }
}

TEST_F(ChannelRetries, TimeOutCheckCompletesOneLateChannelPerTickLowestFirst)
{
    g_MaxRetries = 0;
    // With no retries and no component limit, only the check's one-second silence limit ends the
    // two hanging transfers.
    g_InetTimeout = 0;
    server.setDefault(LoopbackResponse::hang());
    const QString first = f_INETrequest(server.url("/a"), TM_HTML, QString(), QString(), 0, QString());
    const QString second = f_INETrequest(server.url("/b"), TM_HTML, QString(), QString(), 0, QString());
    // The first transfer is on channel 0 and the second on channel 1; the test relies on this
    // order.
    ASSERT_EQ(record(first)->WinsockPort, 0);
    ASSERT_EQ(record(second)->WinsockPort, 1);
    QElapsedTimer clock;
    clock.start();
    qint64 firstAt = -1, secondAt = -1;
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (firstAt < 0 && record(first)->Finished)
                firstAt = clock.elapsed();
            if (secondAt < 0 && record(second)->Finished)
                secondAt = clock.elapsed();
            return firstAt >= 0 && secondAt >= 0;
        },
        kWaitMs));
    // Finished keys come out in completion order: channel 0 before channel 1.
    EXPECT_EQ(g_DLbuffer->GetNextFinishedKey(), first);
    EXPECT_EQ(g_DLbuffer->GetNextFinishedKey(), second);
    EXPECT_GE(firstAt, 1000);  // more than a second of silence first
    EXPECT_GE(secondAt - firstAt, 500);  // the next one on a later tick
    EXPECT_EQ(record(first)->ErrorCode, 32000);
    EXPECT_EQ(record(second)->ErrorCode, 32000);
}

TEST_F(ChannelRetries, EveryAttemptStartsWithoutTheHeaderTimeOfTheOneBefore)
{
    LoopbackResponse cut = LoopbackResponse::ok("0123456789");
    cut.truncateAt = 3;  // the header comes, then the connection ends early
    // The first attempt gets a cut-off answer and the retry hangs, so the record can be read while
    // the second attempt is still open.
    server.script("/t", {cut, LoopbackResponse::hang()});
    const QString key = f_INETrequest(server.url("/t"), TM_HTML, QString(), QString(), 0, QString());
    // Waits until the first retry has been counted and its request has reached the server.
    ASSERT_TRUE(pumpUntil([&] { return record(key)->RetryCount == 1 && server.requestsFor("/t").size() == 2; }, kWaitMs));
    const auto rec = record(key);
    EXPECT_TRUE(rec->Downloading);
    EXPECT_EQ(rec->ErrorCode, 0);  // the new attempt starts clean
    // The header time and byte count of the cut-off first attempt are cleared.
    EXPECT_EQ(rec->HeaderDoneTime, 0.0);
    EXPECT_EQ(rec->DownloadedBytes, 0);
    EXPECT_TRUE(retryLines().first().endsWith(QStringLiteral(" DO RETRY #1")));
}

TEST_F(ChannelRetries, OneAttemptIsOneRequestOnTheWire)
{
    // A connection that closes before the first answer byte: the engine's four attempts are
    // the only requests, for a GET as for a POST; a working transfer is one request.
    struct Case {
        const char* name;
        qint32 mode;
        QByteArray path;
        LoopbackResponse response;
        int requests;
        qint32 code;
    };
    // closeEarly ends the connection before any answer byte. The page uses GET and the upload
    // posts "text=x", and both should show exactly the four engine attempts on the wire.
    const Case cases[] = {
        {"page closes early", TM_HTML, "/early", LoopbackResponse::closeEarly(), 4, HttpClient::ErrConnectionReset},
        {"upload closes early", TM_UPLOAD, "/early-post", LoopbackResponse::closeEarly(), 4,
         HttpClient::ErrConnectionReset},
        {"page works", TM_HTML, "/fine", LoopbackResponse::ok("fine"), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reset();
        server.script(c.path, {c.response});
        const QString key = g_DLbuffer->Add(server.url(QString::fromLatin1(c.path)), c.mode, QString(), QString(), 0,
                                            QStringLiteral("text=x"), QString(), 0, 0, 0);
        PushNextDownload();
        ASSERT_TRUE(waitFinished(key));
        EXPECT_EQ(record(key)->ErrorCode, c.code) << record(key)->ErrorMsg.toStdString();
        // Pumps a further 300 ms after finishing, so any extra request sent late would still be
        // counted.
        pumpFor(300);
        EXPECT_EQ(server.requestsFor(c.path).size(), c.requests);
        g_DLbuffer->TakeFinishedKey(key);
        g_DLbuffer->Remove(key);
    }
}

TEST_F(ChannelRetries, SilenceAfterTheHeaderIsTheChecksToEnd)
{
    // With a limit of 2 s the component ends what only it sees (no answer header) after 2 s;
    // a transfer whose header came and whose body keeps silent is ended by the check after 3 s.
    g_InetTimeout = 2;
    g_MaxRetries = 0;
    struct Case {
        const char* name;
        LoopbackResponse response;
        qint32 code;
        QString text;
    };
    // A header followed by a 20 s gap is ended by the check at 3 s with code 32000; no answer at
    // all is ended by the component at 2 s with 10060.
    const Case cases[] = {
        {"header, then silence", LoopbackResponse::drip("abcdef", 2, 20000), 32000,
         QStringLiteral("Timeout: Keine Rückmeldung vom Server innerhalb 3 Sekunden")},
        {"no answer at all", LoopbackResponse::hang(), 10060, QStringLiteral("The current connection has timeout [2 seconds]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reset();
        server.script("/quiet", {c.response});
        const QString key = f_INETrequest(server.url("/quiet"), TM_HTML, QString(), QString(), 0, QString());
        ASSERT_TRUE(waitFinished(key));
        EXPECT_EQ(record(key)->ErrorCode, c.code);
        EXPECT_EQ(record(key)->ErrorMsg, c.text);
        // With g_MaxRetries at 0, each case sends a single request.
        EXPECT_EQ(server.requestsFor("/quiet").size(), 1);
        g_DLbuffer->TakeFinishedKey(key);
        g_DLbuffer->Remove(key);
    }
}
