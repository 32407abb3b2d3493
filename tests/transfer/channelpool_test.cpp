/*
 * Drives the HTTP channel pool against a loopback server. Covered are how its channel table grows
 * and is reused, and exactly what each transfer kind sends: method, target, header order, body and
 * the signed Finding query. Also checked are what a finished transfer leaves in its
 * download-buffer record and log, and how error statuses, a stop from inside an error box and
 * cross-host redirects end. Records are queued through g_DLbuffer or the request builders and
 * started by the pool or the builders. waitFinished then pumps the event loop until the record is
 * marked Finished. The helpers decode the recorded query as cp1252 and pick out the header names
 * the code under test sets itself.
 */
#include "support/ChannelPoolFixture.h"

#include "common/cipher.h"
#include "support/RecordingMessageService.h"
#include "transfer/HttpClient.h"
#include "transfer/scheduler.h"
#include "transfer/transferkinds.h"

#include <QCryptographicHash>
#include <QTimer>

#include <functional>
#include <ostream>

// Lets gtest print QString values in failure messages as quoted text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using Pairs = QList<QPair<QByteArray, QByteArray>>;

// "+" is a blank, "%XX" a cp1252 code.
QString decodeQueryValue(const QByteArray& raw)
{
    // '+' is replaced before percent decoding, so an encoded "%2B" stays a literal plus; swapped
    // around, it would turn into a blank.
    QByteArray bytes = raw;
    bytes.replace('+', ' ');
    return cp1252::decode(QByteArray::fromPercentEncoding(bytes));
}

QList<QPair<QString, QString>> decodedQuery(const QByteArray& query)
{
    QList<QPair<QString, QString>> out;
    // A part without '=' becomes a name with an empty value. In the Finding query, "REST-PAYLOAD"
    // is directly followed by the payload's own '&', so it decodes to that name with an empty
    // value.
    for (const QByteArray& part : query.split('&')) {
        const qsizetype eq = part.indexOf('=');
        if (eq < 0)
            out.append({decodeQueryValue(part), QString()});
        else
            out.append({decodeQueryValue(part.left(eq)), decodeQueryValue(part.mid(eq + 1))});
    }
    return out;
}

// The first match wins. A missing name returns a null QString, which compares equal to an empty
// one.
QString valueOf(const QList<QPair<QString, QString>>& params, const QString& name)
{
    for (const auto& p : params)
        if (p.first == name)
            return p.second;
    return QString();
}

// The header names after "Host", up to the first one the network layer adds by itself.
QList<QByteArray> ourHeaderNames(const LoopbackRequest& r)
{
    // Starting at index 1 skips Host. Collection stops at the first of these network-layer
    // headers, so only the leading run set by the pool is returned.
    static const QList<QByteArray> added = {"Content-Length", "Connection", "Accept-Encoding"};
    QList<QByteArray> names;
    const QList<QByteArray> all = r.headerNames();
    for (qsizetype i = 1; i < all.size() && !added.contains(all[i]); ++i)
        names << all[i];
    return names;
}

// Every request is expected to open with these four, in this order.
const QList<QByteArray> kCommonHeaders = {"Accept", "Accept-Language", "User-Agent", "Pragma"};

class ChannelPool : public ChannelPoolFixture {
protected:
    std::shared_ptr<clsDLfile> record(const QString& key) { return g_DLbuffer->Item(key); }

    // Waits for the record's answer and leaves the record in the queue for inspection.
    bool waitFinished(const QString& key)
    {
        // Exists is checked first so that Item is never asked for a key that is already gone;
        // pumping gives up after kWaitMs.
        return pumpUntil([&] { return g_DLbuffer->Exists(key) && g_DLbuffer->Item(key)->Finished; }, kWaitMs);
    }

    QStringList entriesStartingWith(const QString& prefix) const
    {
        QStringList out;
        for (const QString& e : logEntries())
            if (e.startsWith(prefix))
                out << e;
        return out;
    }
};

} // namespace

// The pool is created with exactly one channel.
TEST_F(ChannelPool, TableGrowsOneAtATimeAndReusesTheLowestFreeChannel)
{
    EXPECT_EQ(pool->channelCount(), 1);
    ASSERT_NE(pool->channel(0), nullptr);
    // A free channel 0 is returned without growing the table.
    EXPECT_EQ(pool->SearchFreePort(), 0);
    EXPECT_EQ(pool->channelCount(), 1);

    // A tag on the request marks the channel busy.
    pool->channel(0)->request().setTag(QStringLiteral("kA"));
    EXPECT_EQ(pool->SearchFreePort(), 1);  // grows; the new element is empty
    EXPECT_EQ(pool->channelCount(), 2);
    EXPECT_EQ(pool->channel(1), nullptr);
    // Asking again while the new element is still empty neither grows the table nor skips the
    // element.
    EXPECT_EQ(pool->SearchFreePort(), 1);  // an empty element is free
    EXPECT_EQ(pool->channelCount(), 2);

    // An empty tag frees channel 0 again, and the lowest free index wins over index 1.
    pool->channel(0)->request().setTag(QString());
    EXPECT_EQ(pool->SearchFreePort(), 0);
    EXPECT_EQ(pool->busyKeys(), QStringList());

    // Stopping shrinks the table back to a single channel that exists.
    pool->s_StopHTTP();
    EXPECT_EQ(pool->channelCount(), 1);
    EXPECT_NE(pool->channel(0), nullptr);
}

TEST_F(ChannelPool, BusyChannelsAreCountedByKind)
{
    // Every answer hangs, so all six transfers stay open and occupy six channels at once.
    server.setDefault(LoopbackResponse::hang());
    struct Case {
        qint32 mode;
        int api, shopping, promo, finding;
    };
    // Only the four API kinds have counters. HTML and picture transfers occupy channels but count
    // toward none of the four.
    const Case cases[] = {
        {TM_TRADING_API, 1, 0, 0, 0}, {TM_SHOPPING_API, 0, 1, 0, 0}, {TM_PROMO, 0, 0, 1, 0},
        {TM_FINDING_API, 0, 0, 0, 1}, {TM_HTML, 0, 0, 0, 0},         {TM_PICTURE, 0, 0, 0, 0},
    };
    QStringList keys;
    int api = 0, shopping = 0, promo = 0, finding = 0;
    // Each start takes the next channel: WinsockPort equals the number of keys started before, 0
    // to 5.
    for (const Case& c : cases) {
        const QString key = g_DLbuffer->Add(server.url("/page"), c.mode, QString(), QString(), 0, QString(),
                                            QStringLiteral("Call"), 77, 0, 0);
        ASSERT_TRUE(pool->start(key));
        EXPECT_EQ(record(key)->WinsockPort, keys.size());
        keys << key;
        api += c.api;
        shopping += c.shopping;
        promo += c.promo;
        finding += c.finding;
    }
    EXPECT_EQ(pool->busyKeys(), keys);
    EXPECT_EQ(pool->channelCount(), keys.size());
    // Preset to -1 to prove that the call writes every out parameter.
    qint32 a = -1, s = -1, p = -1, f = -1;
    // The return value counts all six busy channels, while the four kind counts add up to only
    // four.
    EXPECT_EQ(engine->f_CountOpenHTTPPorts(a, s, p, f), keys.size());
    EXPECT_EQ(a, api);
    EXPECT_EQ(s, shopping);
    EXPECT_EQ(p, promo);
    EXPECT_EQ(f, finding);
    // The first free channel is taken again once its transfer is gone.
    pool->channel(2)->request().setTag(QVariant());
    EXPECT_EQ(pool->SearchFreePort(), 2);
}

TEST_F(ChannelPool, TradingCallSendsItsEnvelopeAndHeadersInOrder)
{
    const QByteArray path = rebased("api.ebay.com/ws/api.dll");
    server.script(path, {LoopbackResponse::ok("<GetItemResponse>Grüße</GetItemResponse>", "text/xml")});
    // The input is wrapped in a GetItemRequest envelope, with the credentials placed before it.
    const QString key = f_APIrequest(QStringLiteral("<ItemID>110</ItemID><DetailLevel>ReturnAll</DetailLevel>"),
                                     QStringLiteral("GetItem"), 77, 967, QStringLiteral("110"), QString(), 0);
    ASSERT_FALSE(key.isEmpty());
    ASSERT_TRUE(waitFinished(key));

    const auto requests = server.requestsFor(path);
    ASSERT_EQ(requests.size(), 1);
    const LoopbackRequest& r = requests.first();
    EXPECT_EQ(r.method, QByteArray("POST"));
    // The token appears in the body exactly as configured, between RequesterCredentials and the
    // caller's input.
    EXPECT_EQ(r.body, QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                 "<GetItemRequest xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
                                 "<RequesterCredentials><eBayAuthToken>Tok&en<1></eBayAuthToken></RequesterCredentials>"
                                 "<ItemID>110</ItemID><DetailLevel>ReturnAll</DetailLevel></GetItemRequest>"));
    // The order is the common headers, then the API headers, then Content-Type. The comparison
    // starts after Host, and the size check below makes sure nothing else follows before the
    // network layer's headers.
    const Pairs expected = {
        {"Accept", "*/*"},
        {"Accept-Language", "de"},
        {"User-Agent", "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"},
        {"Pragma", "no-cache"},
        {"X-EBAY-API-COMPATIBILITY-LEVEL", "1193"},  // whatever the record holds
        {"X-EBAY-API-SESSION-CERTIFICATE", "devKob;appKob-1;certKob"},
        {"X-EBAY-API-DEV-NAME", "devKob"},
        {"X-EBAY-API-APP-NAME", "appKob-1"},
        {"X-EBAY-API-CERT-NAME", "certKob"},
        {"X-EBAY-API-CALL-NAME", "GetItem"},
        {"X-EBAY-API-SITEID", "77"},
        {"Content-Type", "text/xml"},
    };
    EXPECT_EQ(r.headers.first().first, QByteArray("Host"));
    EXPECT_EQ(r.headers.mid(1, expected.size()), expected);
    EXPECT_EQ(ourHeaderNames(r).size(), expected.size());

    const auto rec = record(key);
    EXPECT_EQ(rec->Site, QStringLiteral("<GetItemResponse>Grüße</GetItemResponse>"));  // UTF-8 decoded
    EXPECT_EQ(rec->ErrorCode, 0);
    EXPECT_NE(rec->HeaderDoneTime, 0.0);
    const QStringList log = logEntries();
    // The logged request header block holds only the four common headers, each ending in CRLF.
    EXPECT_TRUE(log.contains(QStringLiteral("REQUEST_HEADER:\r\nAccept: */*\r\nAccept-Language: de\r\n"
                                            "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"
                                            "Pragma: no-cache\r\n")))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("API REQUEST call=GetItem url=") + server.url(path)));
}

TEST_F(ChannelPool, FindingQueryCarriesItsParametersInOrderAndASignatureTheServerCanCheck)
{
    const QByteArray path = rebased("svcs.ebay.com/services/search/FindingService/v1");
    server.script(path, {LoopbackResponse::ok("<findItemsAdvancedResponse/>", "text/xml")});
    // 15.07.2024 12:00:05 in Germany, where the tests run; the time text is local time.
    const QDateTime utc(QDate(2024, 7, 15), QTime(10, 0, 5), Qt::UTC);
    Clock::setFixedUtc(utc);
    // The DATE-TIME text is local time at second precision; it is computed the same way here for
    // comparison.
    const QString localTime = utc.toLocalTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    // The input is passed through untouched. Its %E4 must decode as cp1252 to the "ä" expected in
    // keywords.
    const QString input = QStringLiteral("&keywords=Lego%20Technic%20%E4&itemFilter(0).name=MaxPrice"
                                         "&itemFilter(0).value=25.00&paginationInput.pageNumber=1");
    // Asked for the US site: the Finding call still searches the German one.
    const QString key = f_FINDINGAPIrequest(input, QStringLiteral("findItemsAdvanced"), 0, 0, QString(), QString(), 0, 0);
    ASSERT_TRUE(waitFinished(key));

    const auto requests = server.requestsFor(path);
    ASSERT_EQ(requests.size(), 1);
    const LoopbackRequest& r = requests.first();
    EXPECT_EQ(r.method, QByteArray("GET"));
    // A GET sends only the four common headers.
    EXPECT_EQ(ourHeaderNames(r), kCommonHeaders);
    const auto params = decodedQuery(r.query);
    QStringList names;
    for (const auto& p : params)
        names << p.first;
    // Fixed service parameters first, then REST-PAYLOAD, then the caller's parameters in the order
    // given.
    EXPECT_EQ(names, (QStringList{"OPERATION-NAME", "SERVICE-VERSION", "SECURITY-APPNAME", "RESPONSE-DATA-FORMAT",
                                  "GLOBAL-ID", "PROJECT-ID", "QUENZLAR-ID", "DATE-TIME",
                                  "X-EBAY-SOA-MESSAGE-ENCODING", "REST-PAYLOAD", "keywords", "itemFilter(0).name",
                                  "itemFilter(0).value", "paginationInput.pageNumber"}));
    EXPECT_EQ(valueOf(params, "OPERATION-NAME"), QStringLiteral("findItemsAdvanced"));
    EXPECT_EQ(valueOf(params, "SERVICE-VERSION"), QStringLiteral("1.13.0"));
    EXPECT_EQ(valueOf(params, "SECURITY-APPNAME"), QStringLiteral("appKob-1"));
    EXPECT_EQ(valueOf(params, "RESPONSE-DATA-FORMAT"), QStringLiteral("XML"));
    EXPECT_EQ(valueOf(params, "GLOBAL-ID"), QStringLiteral("EBAY-DE"));
    EXPECT_EQ(valueOf(params, "PROJECT-ID"), QStringLiteral("Kobrinta 4.1.0 (#7)"));
    EXPECT_EQ(valueOf(params, "DATE-TIME"), localTime);
    EXPECT_EQ(valueOf(params, "X-EBAY-SOA-MESSAGE-ENCODING"), QStringLiteral("ISO-8859-1"));
    EXPECT_EQ(valueOf(params, "keywords"), QStringLiteral("Lego Technic ä"));

    // The server's own signature: MD5 over the payload as sent, the project text and the time.
    const qsizetype payloadAt = r.query.indexOf("&REST-PAYLOAD") + qsizetype(strlen("&REST-PAYLOAD"));
    const QByteArray payload = r.query.mid(payloadAt);
    EXPECT_EQ(payload, input.toLatin1());
    // The signature is the payload, followed by the project text encoded as cp1252, followed by
    // the local time text. It is hashed with MD5 and written as uppercase hex.
    const QByteArray signed_ = payload + cp1252::encode(valueOf(params, "PROJECT-ID")) + localTime.toLatin1();
    EXPECT_EQ(valueOf(params, "QUENZLAR-ID"),
              QString::fromLatin1(QCryptographicHash::hash(signed_, QCryptographicHash::Md5).toHex().toUpper()));

    EXPECT_TRUE(logEntries().contains(QStringLiteral("API REQUEST call=findItemsAdvanced url=") + server.url(path)));
}

TEST_F(ChannelPool, FindingSignatureFollowsTheSecond)
{
    const QByteArray path = rebased("svcs.ebay.com/services/search/FindingService/v1");
    server.script(path, {LoopbackResponse::ok("<r/>", "text/xml")});
    Clock::setFixedUtc(QDateTime(QDate(2024, 7, 15), QTime(10, 0, 5), Qt::UTC));
    QStringList signatures;
    // The steps are 0, 0 and 1 seconds: the first two requests share a second and so a signature,
    // and the third is a second later.
    for (int step : {0, 0, 1}) {
        Clock::advanceSeconds(step);
        const QString key = f_FINDINGAPIrequest(QStringLiteral("&keywords=x"), QStringLiteral("findItemsAdvanced"), 77,
                                                0, QString(), QString(), 0, 0);
        ASSERT_TRUE(waitFinished(key));
        // The finished record is taken and removed before the next request, so each loop starts
        // with an empty queue.
        g_DLbuffer->TakeFinishedKey(key);
        g_DLbuffer->Remove(key);
        signatures << valueOf(decodedQuery(server.requestsFor(path).last().query), "QUENZLAR-ID");
    }
    // 32 characters: the hex length of an MD5 hash.
    EXPECT_EQ(signatures[0].size(), 32);
    EXPECT_EQ(signatures[0], signatures[1]);
    EXPECT_NE(signatures[1], signatures[2]);
}

TEST_F(ChannelPool, ShoppingUploadDiscountAndPageRequests)
{
    EXPECT_EQ(HTTPChannelPool::shoppingAppID(), QStringLiteral("Kobrinta-Shopping-AppID-000000"));
    server.setDefault(LoopbackResponse::ok("fine"));
    // Each record is queued only when its turn comes: the scheduler would start a queued one
    // as soon as the one before completes.
    struct Case {
        const char* name;
        std::function<QString()> queue;
        QByteArray method;
        QByteArray target;
        QList<QByteArray> headers;  // after the common ones
        QByteArray body;
        QString log;
    };
    // Fixed parameters with the app id, site and version, followed by the record's input exactly
    // as queued.
    const QString shoppingTarget = QStringLiteral("/shopping?callname=GetSingleItem&responseencoding=XML"
                                                  "&appid=Kobrinta-Shopping-AppID-000000&siteid=77&version=1157"
                                                  "&ItemID=110&IncludeSelector=Details");
    const QString uploadUrl = server.url("/debug/upload.php");
    const QString pageUrl = server.url("/page?x=1");
    const Case cases[] = {
        {"shopping",
         [] {
             return g_DLbuffer->Add(QString(), TM_SHOPPING_API, "110", "", 0, "&ItemID=110&IncludeSelector=Details",
                                    "GetSingleItem", 77, 0, 0);
         },
         "GET", shoppingTarget.toLatin1(), {}, {}, "SHOPPINGCALL REQUEST url=" + server.url(shoppingTarget)},
        {"upload", [&] { return g_DLbuffer->Add(uploadUrl, TM_UPLOAD, "", "", 0, "text=Gr%FC%DFe+%26+mehr", "", 0, 0, 0); },
         "POST",
         "/debug/upload.php", {"Content-Type"}, "text=Gr%FC%DFe+%26+mehr", "POST DATA url=" + uploadUrl},
        {"discount search",
         [] { return g_DLbuffer->Add(QString(), TM_PROMO, "", "", 0, "keywords=lego&page=1", "", 0, 0, 0); },
         "POST", rebased("www.kobrinta.invalid/promo.php"), {"Content-Type"}, "keywords=lego&page=1",
         "PROMO DATA post=keywords=lego&page=1"},
        {"page", [&] { return g_DLbuffer->Add(pageUrl, TM_HTML, "", "", 0, "ignored", "", 0, 0, 0); }, "GET", "/page?x=1", {}, {},
         "HTTP REQUEST url=" + pageUrl},
    };
    // Server and log are reset per case, so requests() and the log hold only this case's traffic.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reset();
        server.setDefault(LoopbackResponse::ok("fine"));
        clearLog();
        const QString key = c.queue();
        ASSERT_TRUE(pool->start(key));
        ASSERT_TRUE(waitFinished(key));
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1);
        const LoopbackRequest& r = requests.first();
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.target, c.target);
        // Only the POST kinds add Content-Type after the common headers.
        EXPECT_EQ(ourHeaderNames(r), kCommonHeaders + c.headers);
        if (!c.headers.isEmpty()) {
            EXPECT_EQ(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        }
        EXPECT_EQ(r.body, c.body);
        EXPECT_TRUE(logEntries().contains(c.log)) << logEntries().join('\n').toStdString();
        EXPECT_EQ(record(key)->Site, QStringLiteral("fine"));
    }
}

TEST_F(ChannelPool, NotificationsOfOnePageAndWhatTheyLeaveInTheRecord)
{
    // /moved answers 302 to /target, which serves 10 bytes.
    server.script("/moved", {LoopbackResponse::withStatus(302, "").header("Location", "/target")});
    server.script("/target", {LoopbackResponse::ok("0123456789")});
    const QString url = server.url("/moved");
    const QString key = f_INETrequest(url, TM_HTML, QString(), QString(), 0, QString());
    ASSERT_TRUE(waitFinished(key));
    const auto rec = record(key);
    EXPECT_EQ(rec->Site, QStringLiteral("0123456789"));
    EXPECT_EQ(rec->URL, url);  // a redirect leaves the record's address
    // Both count the 10 bytes of the final body, not of the redirect.
    EXPECT_EQ(rec->DownloadedBytes, 10);
    EXPECT_EQ(rec->DownloadSize, 10);
    EXPECT_NE(rec->HeaderDoneTime, 0.0);
    // The only transfer runs on channel 0.
    EXPECT_EQ(rec->WinsockPort, 0);
    const QStringList notes = entriesStartingWith(QStringLiteral("IwodHttpNotify_"));
    // Each answer header of the chain, the redirect's included, is announced.
    EXPECT_EQ(notes, (QStringList{"IwodHttpNotify_Connected", "IwodHttpNotify_HeadersDone",
                                  "IwodHttpNotify_Redirect to " + server.url("/target"),
                                  "IwodHttpNotify_HeadersDone", "IwodHttpNotify_Done",
                                  "IwodHttpNotify_Disconnected"}));
    // A started transfer switched the time-out check on and the stop button.
    ASSERT_NE(pool->timeoutTimer(), nullptr);
    EXPECT_TRUE(pool->timeoutTimer()->isActive());
    // The time-out check fires every 1000 ms.
    EXPECT_EQ(pool->timeoutTimer()->interval(), 1000);
    ASSERT_FALSE(ui.stopButton.isEmpty());
    // The first recorded state of the stop button is on.
    EXPECT_TRUE(ui.stopButton.first());
}

TEST_F(ChannelPool, AnsweredStatusesCountAsFinished)
{
    struct Case {
        int status;
        QByteArray body;
    };
    // 404 and 503 with a body are handled like 200: the body is the page and no error is reported.
    const Case cases[] = {{404, "<html>nicht gefunden</html>"}, {503, "<html>Wartung</html>"}, {200, "ok"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server.reset();
        server.script("/s", {LoopbackResponse::withStatus(c.status, c.body)});
        // Preset so that the test can tell the wait cleared the error rather than leaving it
        // untouched.
        QString error = QStringLiteral("unset");
        const QString page = f_WaitForINETtransfer(server.url("/s"), error);
        // The page is the body decoded as cp1252.
        EXPECT_EQ(page, cp1252::decode(c.body));
        EXPECT_EQ(error, QString());
        EXPECT_EQ(server.requestCount(), 1);
        // The wait removes its record from the buffer.
        EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
    }
}

TEST_F(ChannelPool, StopInsideTheErrorBoxOfTheRequestBuilderStartsNothing)
{
    // The discount-search address comes from a recipe whose second step fails: its error box
    // is open while the request is being built, and the user stops everything from there.
    SMWriterOptions options;
    // Recipe addresses are rebased onto the loopback server.
    options.rebaseUrl = server.url(QString());
    QString error;
    QString source = channelTestModuleSource(7);
    source.replace(QStringLiteral("21=26^https://www.kobrinta.invalid/promo.php\n"),
                   QStringLiteral("21=26^https://www.kobrinta.invalid/promo.php^13^999\n"));
    const QString text = f_BuildSMFromSource(source, options, &error);
    ASSERT_FALSE(text.isEmpty()) << error.toStdString();
    // The built recipe is written as cp1252 to g_SMFile and read back after the key pool is reset,
    // so the discount builder uses this recipe.
    QFile f(g_SMFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(cp1252::encode(text));
    f.close();
    g_HTMLKeyPool->Reset();
    ASSERT_TRUE(f_ReadSM());

    RecordingMessageService boxes;
    int stops = 0;
    // Each box counts as a stop and calls STOPclick while the box is still open.
    boxes.onShow = [&](const RecordingMessageService::Box&) {
        ++stops;
        engine->STOPclick();
    };
    f_PROMOrequest(QStringLiteral("q=lamp"), 0);
    // The box must open exactly once; after the stop nothing is queued and no channel is busy.
    ASSERT_EQ(stops, 1);
    EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
    EXPECT_TRUE(pool->busyKeys().isEmpty());
    // Neither the time-out check nor the stop button come back on after the stop.
    EXPECT_FALSE(pool->timeoutTimer()->isActive());
    ASSERT_FALSE(ui.stopButton.isEmpty());
    // The last recorded state of the stop button is off.
    EXPECT_FALSE(ui.stopButton.last());
    // Pumping and flushing deferred deletes gives any late start time to reach the server, which
    // must see no request.
    pumpFor(300);
    flushDeferredDeletes();
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(ChannelPool, TradingCallRedirectedToAnotherServerTakesNeitherCredentialsNorBodyThere)
{
    // A second server on another port is another host for the client.
    LoopbackServer other;
    // Port 0 would mean the second server is not listening.
    ASSERT_NE(other.port(), 0);
    other.setDefault(LoopbackResponse::ok("<GetItemResponse>fremd</GetItemResponse>", "text/xml"));
    const QByteArray path = rebased("api.ebay.com/ws/api.dll");
    struct Case {
        int status;
        QString location;
        qint32 code;
    };
    // 307, 308 and 302 to the other host all end in ErrRedirect. A 307 on the same host is
    // followed.
    const Case cases[] = {
        {307, other.url(QStringLiteral("/ws/api.dll")), HttpClient::ErrRedirect},
        {308, other.url(QStringLiteral("/ws/api.dll")), HttpClient::ErrRedirect},
        {302, other.url(QStringLiteral("/ws/api.dll")), HttpClient::ErrRedirect},
        // On its own server the call goes on with all it carries.
        {307, server.url(QStringLiteral("/same")), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        SCOPED_TRACE(c.location.toStdString());
        LoopbackResponse moved = LoopbackResponse::withStatus(c.status, "moved");
        moved.header("Location", c.location.toLatin1());
        server.reset();
        server.script(path, {moved});
        // Scripted again each round because reset() clears the script.
        server.script("/same", {LoopbackResponse::ok("<GetItemResponse>hier</GetItemResponse>", "text/xml")});
        const QString key = f_APIrequest(QStringLiteral("<ItemID>110</ItemID>"), QStringLiteral("GetItem"), 77, 967,
                                         QStringLiteral("110"), QString(), 0);
        ASSERT_FALSE(key.isEmpty());
        ASSERT_TRUE(waitFinished(key));
        const auto rec = record(key);
        EXPECT_EQ(rec->ErrorCode, c.code) << qPrintable(rec->ErrorMsg);
        // For refused redirects the error text names the target and mentions the credentials.
        if (c.code != 0) {
            EXPECT_TRUE(rec->ErrorMsg.startsWith(QStringLiteral("Weiterleitung nach ") + c.location))
                << qPrintable(rec->ErrorMsg);
            EXPECT_TRUE(rec->ErrorMsg.contains(QStringLiteral("Zugangsdaten"))) << qPrintable(rec->ErrorMsg);
            // Every attempt was made and stopped at the redirect.
            EXPECT_EQ(server.requestsFor(path).size(), g_MaxRetries + 1);
        } else {
            EXPECT_EQ(rec->Site, QStringLiteral("<GetItemResponse>hier</GetItemResponse>"));
            const auto followed = server.requestsFor("/same");
            ASSERT_EQ(followed.size(), 1);
            // On the same host the certificate header and the token travel with the followed
            // request.
            EXPECT_EQ(followed.first().header("X-EBAY-API-CERT-NAME"), QByteArray("certKob"));
            EXPECT_TRUE(followed.first().body.contains("<eBayAuthToken>Tok&en<1></eBayAuthToken>"));
        }
        // Nothing at all reached the other server.
        EXPECT_EQ(other.connectionCount(), 0);
        EXPECT_EQ(other.requestCount(), 0);
        // The buffer is emptied between cases so that records do not pile up.
        g_DLbuffer->Clear();
    }

    // A plain page carries nothing of the kind: its redirect to another server is followed.
    server.reset();
    LoopbackResponse moved = LoopbackResponse::withStatus(302, "moved");
    moved.header("Location", other.url(QStringLiteral("/bild")).toLatin1());
    server.script("/seite", {moved});
    QString error = QStringLiteral("unset");
    // The plain page follows the 302 to the other server and returns that server's body with no
    // error.
    EXPECT_EQ(f_WaitForINETtransfer(server.url("/seite"), error), QStringLiteral("<GetItemResponse>fremd</GetItemResponse>"));
    EXPECT_EQ(error, QString());
    EXPECT_EQ(other.requestCount(), 1);
}
