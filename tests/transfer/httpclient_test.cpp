// The HTTP client component against the loopback test server.
#include "support/EventPump.h"
#include "support/LoopbackServer.h"
#include "support/RecordingHttpNotify.h"
#include "transfer/HttpClient.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <memory>
#include <zlib.h>

namespace {

// Generous bounds: several test programs share the machine.
constexpr int kWaitMs = 20000;

// Fixture for every test in the file. Each test gets its own loopback server, its own notification
// recorder and at most one fixture-owned client, so no events or requests carry over from one test
// to the next.
class HttpClientTest : public ::testing::Test {
protected:
    // Releases the client first and then runs the deferred deletions while sink and server still
    // exist, so anything the client left behind is handled before those members are destroyed.
    void TearDown() override
    {
        client.reset();
        flushDeferredDeletes();
    }

    // Builds a client wired to the recorder and aimed at a path on the loopback server. Assigning
    // to the member destroys any client made earlier, so only one fixture client is ever live. The
    // timeout is given in seconds, for example 2 in the slow-drip test and 1 in the hanging test.
    HttpClient* makeClient(const QString& path, int timeoutSeconds = 30)
    {
        client = std::make_unique<HttpClient>();
        client->setNotify(&sink);
        client->setUrl(server.url(path));
        client->setTimeout(timeoutSeconds);
        return client.get();
    }

    // Pumps events until the recorder holds at least one Done or ms pass, and returns whether a
    // Done arrived. The wait ends on any Done, so loops that reuse the fixture clear sink.events
    // first; otherwise an earlier case's Done would end the wait at once.
    bool waitDone(int ms = kWaitMs)
    {
        return pumpUntil([&] { return sink.count(QStringLiteral("Done")) > 0; }, ms);
    }

    // Members are destroyed in reverse order, so the server outlives both client and recorder.
    LoopbackServer server;
    RecordingHttpNotify sink;
    // Only clients made through this member are released by TearDown; the release tests create and
    // delete their own.
    std::unique_ptr<HttpClient> client;
};

// One answer status and the exact bytes the server sends as its body.
struct StatusCase {
    int status;
    QByteArray body;
};

class HttpClientStatusTest : public HttpClientTest, public ::testing::WithParamInterface<StatusCase> {};

// Checks that any answered status, success or error, counts as a finished transfer with code 0,
// and that its status, body and headers can be read from the response afterwards.
TEST_P(HttpClientStatusTest, AnyAnsweredStatusIsAFinishedTransferWithItsBody)
{
    const StatusCase c = GetParam();
    // The one scripted answer for this path is the status under test with its body.
    server.script("/page", {LoopbackResponse::withStatus(c.status, c.body)});
    // The query string is part of the target and must reach the server unchanged in the request
    // line, as the final check shows.
    HttpClient* http = makeClient(QStringLiteral("/page?q=1"));
    // get returns a start error that tests true only when the start was refused, so false here
    // means the transfer is running.
    ASSERT_FALSE(http->get());
    EXPECT_TRUE(http->isActive());

    ASSERT_TRUE(waitDone());
    // Gives a late second Done or any other stray event 300 ms to appear before the counts are
    // taken.
    pumpFor(300); // nothing more may come
    ASSERT_EQ(sink.count(QStringLiteral("Done")), 1);
    const auto done = sink.named(QStringLiteral("Done")).first();
    EXPECT_EQ(done.code, 0) << qPrintable(done.text);
    EXPECT_EQ(done.owner, http);
    EXPECT_EQ(http->response().statusCode(), c.status);
    EXPECT_EQ(http->response().body(), c.body);
    // bodyText must equal the Latin-1 reading of the raw bytes, so a body with a byte above 0x7f,
    // as in the 503 case, has to map byte for byte.
    EXPECT_EQ(http->response().bodyText(), QString::fromLatin1(c.body));
    EXPECT_EQ(http->response().header("Content-Type"), QByteArray("text/plain"));
    EXPECT_EQ(http->state(), HttpClient::StateDisconnected);
    EXPECT_FALSE(http->isActive());

    // The answer header shows as the change 5 -> 6 exactly once, before Done; Disconnected closes.
    const QStringList trace = sink.trace();
    // The header arriving must show as this transition exactly once, and before Done.
    EXPECT_EQ(trace.count(QStringLiteral("StateChange(5->6)")), 1) << qPrintable(trace.join(' '));
    EXPECT_LT(trace.indexOf(QStringLiteral("StateChange(5->6)")), trace.indexOf(QStringLiteral("Done")));
    EXPECT_EQ(sink.count(QStringLiteral("HeadersDone")), 1);
    EXPECT_EQ(sink.count(QStringLiteral("Connected")), 1);
    // Disconnected must be the very last event, after Done, and must carry code 0 for a normal
    // end.
    EXPECT_EQ(trace.last(), QStringLiteral("Disconnected"));
    EXPECT_EQ(sink.named(QStringLiteral("Disconnected")).first().code, 0);

    // Requests are looked up by path alone; the query appears only in the request line.
    const auto requests = server.requestsFor("/page");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().requestLine, QByteArray("GET /page?q=1 HTTP/1.1"));
}

// Six statuses covering 2xx, 4xx and 5xx, each with a different body, all expected to end with
// code 0.
INSTANTIATE_TEST_SUITE_P(Statuses, HttpClientStatusTest,
                         ::testing::Values(StatusCase{200, "<ok>fine</ok>"}, StatusCase{404, "nothing here"},
                                           StatusCase{503, "maintenance \xe4"}, StatusCase{500, "boom"},
                                           StatusCase{400, "bad"}, StatusCase{401, "who are you"}));

// The last progress event must report the whole body as both position and total.
TEST_F(HttpClientTest, ProgressReportsTheBodySoFarAndItsTotal)
{
    // 200000 bytes. This is the number the final Progress event must show in both its code (the
    // position) and its value (the total).
    const QByteArray body(200000, 'x');
    server.script("/big", {LoopbackResponse::ok(body)});
    HttpClient* http = makeClient(QStringLiteral("/big"));
    ASSERT_FALSE(http->get());
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(sink.named(QStringLiteral("Done")).first().code, 0);
    EXPECT_EQ(http->response().body().size(), body.size());
    const auto progress = sink.named(QStringLiteral("Progress"));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().code, body.size());
    EXPECT_EQ(progress.last().value, body.size());
    // The 64-bit progress event must also end at the full size.
    EXPECT_EQ(sink.named(QStringLiteral("Progress64")).last().code, body.size());
}

// Checks that the timeout is reset by incoming data rather than counted over the whole transfer.
TEST_F(HttpClientTest, SlowDripIsNotTimedOut)
{
    // Ten chunks 400 ms apart take about four seconds, longer than the limit of two, but
    // every chunk is a sign of life.
    const QByteArray body = "0123456789abcdefghij";
    // 20 bytes in pieces of 2 every 400 ms gives 10 pieces and about 4 s in all, against a 2 s
    // limit.
    server.script("/drip", {LoopbackResponse::drip(body, 2, 400)});
    HttpClient* http = makeClient(QStringLiteral("/drip"), 2);
    ASSERT_FALSE(http->get());
    // A longer wait than the default, since the transfer itself takes several seconds.
    ASSERT_TRUE(waitDone(60000));
    const auto done = sink.named(QStringLiteral("Done")).first();
    EXPECT_EQ(done.code, 0) << qPrintable(done.text);
    EXPECT_EQ(http->response().body(), body);
    // Three or more progress events show that the body came in pieces, not in one read at the end.
    EXPECT_GE(sink.count(QStringLiteral("Progress")), 3);
    EXPECT_EQ(sink.count(QStringLiteral("Done")), 1);
}

// With a 1-second limit and a server that never answers, the transfer must end with ErrTimedOut no
// earlier than the limit.
TEST_F(HttpClientTest, HangingServerGivesTimeoutErrorAfterTheLimit)
{
    server.script("/hang", {LoopbackResponse::hang()});
    HttpClient* http = makeClient(QStringLiteral("/hang"), 1);
    QElapsedTimer clock;
    clock.start();
    ASSERT_FALSE(http->get());
    ASSERT_TRUE(waitDone());
    // 950 rather than 1000 ms leaves room for coarse timers, while still proving the limit was not
    // cut short.
    EXPECT_GE(clock.elapsed(), 950);
    const auto done = sink.named(QStringLiteral("Done")).first();
    EXPECT_EQ(done.code, HttpClient::ErrTimedOut);
    EXPECT_FALSE(done.text.isEmpty());
    // Exactly one request: the timeout must not lead to a silent retry.
    EXPECT_EQ(server.requestsFor("/hang").size(), 1);
    // After another 1.5 s there is still only one Done. The Disconnected that follows carries the
    // timeout code too and is the last event.
    pumpFor(1500);
    EXPECT_EQ(sink.count(QStringLiteral("Done")), 1);
    EXPECT_EQ(sink.named(QStringLiteral("Disconnected")).first().code, HttpClient::ErrTimedOut);
    EXPECT_EQ(sink.trace().last(), QStringLiteral("Disconnected"));
}

// One way for the server to hang up before its answer is complete; name only labels the case.
struct CloseCase {
    const char* name;
    LoopbackResponse response;
};

class HttpClientCloseTest : public HttpClientTest, public ::testing::WithParamInterface<CloseCase> {};

// Both hang-ups must end with ErrConnectionReset and a non-empty text, never with a partial answer
// presented as success.
TEST_P(HttpClientCloseTest, EarlyCloseIsAnError)
{
    server.script("/close", {GetParam().response});
    HttpClient* http = makeClient(QStringLiteral("/close"));
    ASSERT_FALSE(http->get());
    // The short extra pump catches a second Done that a late socket event might produce.
    ASSERT_TRUE(waitDone());
    pumpFor(200);
    ASSERT_EQ(sink.count(QStringLiteral("Done")), 1);
    const auto done = sink.named(QStringLiteral("Done")).first();
    EXPECT_EQ(done.code, HttpClient::ErrConnectionReset) << qPrintable(done.text);
    EXPECT_FALSE(done.text.isEmpty());
    // One start, one request: nothing is sent again behind the caller's back.
    EXPECT_EQ(server.requestsFor("/close").size(), 1);
}

// A 10-byte OK answer with truncateAt set to 4. The suite below uses it as its mid-body case.
LoopbackResponse truncated()
{
    LoopbackResponse r = LoopbackResponse::ok("0123456789");
    r.truncateAt = 4;
    return r;
}

// The name generator maps index 0 to BeforeAnswer and 1 to MidBody. The case names contain spaces,
// which gtest does not allow in test names.
INSTANTIATE_TEST_SUITE_P(Closes, HttpClientCloseTest,
                         ::testing::Values(CloseCase{"before any answer", LoopbackResponse::closeEarly()},
                                           CloseCase{"in the middle of the body", truncated()}),
                         [](const auto& info) { return info.index == 0 ? "BeforeAnswer" : "MidBody"; });

// plain compressed by zlib: windowBits MAX_WBITS + 16 gzip, MAX_WBITS zlib-wrapped deflate,
// -MAX_WBITS raw deflate.
QByteArray compressed(const QByteArray& plain, int windowBits)
{
    // Zero-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream z{};
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and cannot be used in a
    // function that returns a value.
    EXPECT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives zlib's upper bound for this input under these settings; the extra 32
    // bytes are slack so that one call can finish the stream.
    QByteArray out(qsizetype(deflateBound(&z, uLong(plain.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // A single Z_FINISH call must report Z_STREAM_END. Because the buffer was sized from
    // deflateBound, no output loop is needed.
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Shrinks the reserve down to the bytes actually written.
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Adding 16 to MAX_WBITS makes zlib write gzip framing around the deflate data.
QByteArray gzipped(const QByteArray& plain)
{
    return compressed(plain, MAX_WBITS + 16);
}

// A body sent as it stands, with the framing headers given (no Content-Length of the server's).
LoopbackResponse rawBody(const QByteArray& body, const QList<QPair<QByteArray, QByteArray>>& headers, int status = 200)
{
    LoopbackResponse r;
    r.status = status;
    r.body = body;
    r.headers = headers;
    r.contentLength = false;
    return r;
}

// Each of nine answers goes through its own fresh client. The test checks whether its framing and
// content coding give the page or an error, and that no case is retried.
TEST_F(HttpClientTest, AnswerFramingAndCodingDecideBetweenPageAndError)
{
    const QByteArray page = "<html>Seite mit Inhalt</html>";
    const QByteArray zipped = gzipped(page);
    const QPair<QByteArray, QByteArray> chunkedHeader{"Transfer-Encoding", "chunked"};
    const QPair<QByteArray, QByteArray> gzipHeader{"Content-Encoding", "gzip"};
    struct Case {
        const char* name;
        LoopbackResponse response;
        qint32 code;
        int status;
        QByteArray body;
    };
    // A 302 without a Location header is delivered as an ordinary answer with its body. It is
    // neither followed nor treated as an error.
    LoopbackResponse movedNowhere = LoopbackResponse::withStatus(302, "moved, but where?");
    LoopbackResponse zippedWithLength = LoopbackResponse::ok(zipped);
    zippedWithLength.header("Content-Encoding", "gzip");
    // Declares gzip but sends the plain page, which cannot be inflated.
    LoopbackResponse notZipped = LoopbackResponse::ok(page);
    notZipped.header("Content-Encoding", "gzip");
    // Half of a valid gzip stream, with a Content-Length that matches the half. The framing is
    // complete but the coding is not.
    LoopbackResponse zippedCut = LoopbackResponse::ok(zipped.left(zipped.size() / 2));
    zippedCut.header("Content-Encoding", "gzip");
    // Chunk arithmetic in the chunked case: chunk "5" carries "<html", and hex 18 (24 bytes)
    // carries ">Seite mit Inhalt</html>". 5 + 24 = 29, the page's length, and the ";x=1" extension
    // must be ignored. In "chunk longer than announced", 3 bytes are announced but 6 follow, so no
    // CRLF is found after the third byte.
    const Case cases[] = {
        {"3xx without Location", movedNowhere, 0, 302, "moved, but where?"},
        {"chunked", rawBody("5\r\n<html\r\n18;x=1\r\n>Seite mit Inhalt</html>\r\n0\r\n\r\n", {chunkedHeader}), 0, 200,
         page},
        {"gzip", zippedWithLength, 0, 200, page},
        {"gzip and chunked", rawBody("10\r\n" + zipped.left(16) + "\r\n" + QByteArray::number(zipped.size() - 16, 16)
                                         + "\r\n" + zipped.mid(16) + "\r\n0\r\n\r\n",
                                     {chunkedHeader, gzipHeader}),
         0, 200, page},
        {"chunk size not a number", rawBody("zz\r\n<html>\r\n0\r\n\r\n", {chunkedHeader}), HttpClient::ErrProtocol, 200, {}},
        {"chunk longer than announced", rawBody("3\r\n<html>\r\n0\r\n\r\n", {chunkedHeader}), HttpClient::ErrProtocol, 200,
         {}},
        {"chunks end with the connection", rawBody("6\r\n<html>\r\n", {chunkedHeader}), HttpClient::ErrConnectionReset, 200,
         {}},
        {"gzip that is no gzip", notZipped, HttpClient::ErrProtocol, 200, {}},
        {"gzip cut short", zippedCut, HttpClient::ErrProtocol, 200, {}},
    };
    // Each case clears recorder and server and gets a new client, so the counts and request lists
    // cover that case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.events.clear();
        server.reset();
        server.script("/page", {c.response});
        HttpClient* http = makeClient(QStringLiteral("/page"));
        ASSERT_FALSE(http->get());
        ASSERT_TRUE(waitDone());
        const auto done = sink.named(QStringLiteral("Done")).first();
        EXPECT_EQ(done.code, c.code) << qPrintable(done.text);
        EXPECT_EQ(http->response().statusCode(), c.status);
        // Bodies are compared only on success; an error only has to explain itself with some text.
        if (c.code == 0) {
            EXPECT_EQ(http->response().body(), c.body);
        } else {
            EXPECT_FALSE(done.text.isEmpty());
        }
        // One request per case: no error makes the client send its request again.
        EXPECT_EQ(server.requestsFor("/page").size(), 1);
    }
}

// A page long enough that its coded form spans several reads, with text that compresses.
QByteArray longPage()
{
    // 400 table rows of repetitive markup, so the page compresses and its coded form is long
    // enough to cross read boundaries.
    QByteArray page = "<html><body>";
    for (int i = 0; i < 400; ++i)
        page += "<tr><td>Artikel " + QByteArray::number(i * 7919 % 10007) + "</td><td>EUR " + QByteArray::number(i) + ",99</td></tr>\n";
    return page + "</body></html>";
}

// An answer exactly as the server sends it; the client decides what its framing means.
TEST_F(HttpClientTest, RawAnswersInOnePieceOrSplitInTheBodyGiveTheSentPageOrAnError)
{
    // Every answer here is sent as raw bytes, headers included, so only the client interprets the
    // framing. Each case is also tried with four different split points.
    const QByteArray page = longPage();
    const QByteArray zlibWrapped = compressed(page, MAX_WBITS);
    QByteArray wrappedThenBroken = zlibWrapped;
    wrappedThenBroken[2] = char(0xff); // a block of the reserved type right behind a good wrapper
    const QByteArray rawDeflate = compressed(page, -MAX_WBITS);
    const QByteArray first = page.left(700);
    const QByteArray second = page.mid(700);
    // Gzip applied twice, for the cases that list gzip twice.
    const QByteArray twice = gzipped(gzipped(page));
    // A little gzip that inflates to one byte more than the reader keeps.
    static const QByteArray bomb = gzipped(QByteArray(qsizetype(HttpClientReader::kMaxBodyBytes) + 1, '\0'));
    // Lengths exactly at the limit and one past it, as decimal text for Content-Length headers.
    const QByteArray atLimit = QByteArray::number(HttpClientReader::kMaxBodyBytes);
    const QByteArray overLimit = QByteArray::number(HttpClientReader::kMaxBodyBytes + 1);
    // Frames a body as two chunks: all but its last 10 bytes, then those 10 bytes with an
    // extension, then the last-chunk. For a 74-byte body this gives "40\r\n" and 64 bytes, then
    // "a;ext=1\r\n" and 10 bytes, then "0\r\n\r\n".
    const auto chunked = [](const QByteArray& body) {
        return QByteArray::number(body.size() - 10, 16) + "\r\n" + body.left(body.size() - 10) + "\r\n"
            + QByteArray::number(10, 16) + ";ext=1\r\n" + body.right(10) + "\r\n0\r\n\r\n";
    };
    // Builds a full answer: "HTTP/1.1 " before the status and header text in head, then a
    // Content-Length of the body's size, the blank line and the body.
    const auto withLength = [](const QByteArray& head, const QByteArray& body) {
        return "HTTP/1.1 " + head + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    struct Case {
        const char* name;
        QByteArray answer;
        qint32 code;
        QByteArray body;      // a success carries exactly this
        const char* textPart; // an error's text names its cause
        int status;
    };
    const qint32 protocol = HttpClient::ErrProtocol;
    // Some cases turn on small differences. Two lengths of 12 and 14 fail even though the 14-byte
    // body fits one of them. "5, 5" plus another 5 agree and pass. A Content-Length of 3 is
    // ignored beside chunked. A 304 may announce any length with no body. A 100 answer is skipped,
    // while a 101 answer is an error.
    const Case cases[] = {
        {"raw deflate", withLength("200 OK\r\nContent-Encoding: deflate", rawDeflate), 0, page, "", 200},
        {"raw deflate of a 500", withLength("500 Internal Server Error\r\nContent-Encoding: deflate", rawDeflate), 0, page, "",
         500},
        {"wrapped deflate", withLength("200 OK\r\nContent-Encoding: deflate", zlibWrapped), 0, page, "", 200},
        {"wrapped deflate broken behind its wrapper", withLength("200 OK\r\nContent-Encoding: deflate", wrappedThenBroken),
         protocol, {}, "nicht im angegebenen Format deflate", 200},
        {"deflate of one byte", withLength("200 OK\r\nContent-Encoding: deflate", "x"), protocol, {}, "deflate unvollständig",
         200},
        {"two gzip members", withLength("200 OK\r\nContent-Encoding: gzip", gzipped(first) + gzipped(second)), 0, page, "",
         200},
        {"gzip and bytes behind it", withLength("200 OK\r\nContent-Encoding: gzip", gzipped(page) + "tail"), protocol, {},
         "nicht im angegebenen Format gzip", 200},
        {"gzip and half a member", withLength("200 OK\r\nContent-Encoding: gzip", gzipped(first) + gzipped(second).left(20)),
         protocol, {}, "gzip unvollständig", 200},
        {"br is never offered", withLength("200 OK\r\nContent-Encoding: br", page), protocol, {},
         "nicht unterstützte Inhaltskodierung br", 200},
        {"gzip listed twice", withLength("200 OK\r\nContent-Encoding: gzip, gzip", twice), 0, page, "", 200},
        {"gzip on two lines", withLength("200 OK\r\nContent-Encoding: gzip\r\nContent-Encoding: gzip", twice), 0, page, "",
         200},
        {"gzip listed twice, applied once", withLength("200 OK\r\nContent-Encoding: gzip, gzip", gzipped(page)), protocol,
         {}, "nicht im angegebenen Format gzip", 200},
        {"identity and deflate", withLength("200 OK\r\nContent-Encoding: identity, deflate", rawDeflate), 0, page, "", 200},
        {"transfer coding gzip alone", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n" + gzipped(page), protocol, {},
         "Transfer-Kodierung gzip", 200},
        {"xchunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: xchunked\r\n\r\n" + chunked(page), protocol, {},
         "Transfer-Kodierung xchunked", 200},
        {"chunked before gzip", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n" + chunked(gzipped(page)),
         protocol, {}, "Transfer-Kodierung chunked, gzip", 200},
        {"gzip then chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" + chunked(gzipped(page)), 0,
         page, "", 200},
        {"chunked overrides a length", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n"
                                           + chunked(page),
         0, page, "", 200},
        {"two different lengths", "HTTP/1.1 200 OK\r\nContent-Length: 12\r\nContent-Length: 14\r\n\r\nHallo, Welt!!!", protocol,
         {}, "Content-Length", 200},
        {"length with a sign", "HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\nHallo", protocol, {}, "Content-Length", 200},
        {"the same length twice", "HTTP/1.1 200 OK\r\nContent-Length: 5, 5\r\nContent-Length: 5\r\n\r\nHallo", 0, "Hallo", "",
         200},
        {"switching protocols", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\nHallo", protocol, {},
         "Protokollwechsel", 101},
        {"continue, then the answer", "HTTP/1.1 100 Continue\r\n\r\n" + withLength("200 OK", "Hallo"), 0, "Hallo", "", 200},
        {"gzip past the size limit", withLength("200 OK\r\nContent-Encoding: gzip", bomb), protocol, {}, "zu groß", 200},
        {"a length past the size limit", "HTTP/1.1 200 OK\r\nContent-Length: " + overLimit + "\r\n\r\nHallo", protocol, {},
         "zu groß", 200},
        {"a length past the size limit on a 304", "HTTP/1.1 304 Not Modified\r\nContent-Length: " + overLimit + "\r\n\r\n",
         0, "", "", 304},
        {"a length at the size limit, cut short", "HTTP/1.1 200 OK\r\nContent-Length: " + atLimit + "\r\n\r\nHallo",
         HttpClient::ErrConnectionReset, {}, "vorzeitig geschlossen", 200},
    };
    for (const Case& c : cases) {
        // Offset of the first body byte, just past the first blank line. In "continue, then the
        // answer" that blank line ends the 100 block, so there the split points fall in the final
        // answer's status line instead.
        const qsizetype bodyAt = c.answer.indexOf("\r\n\r\n") + 4;
        // In one piece, then with the first one, two, three body bytes in a read of their own.
        const QList<QList<int>> splits = {{}, {int(bodyAt) + 1}, {int(bodyAt) + 2}, {int(bodyAt), int(bodyAt) + 1, int(bodyAt) + 3}};
        for (const QList<int>& split : splits) {
            SCOPED_TRACE(std::string(c.name) + " split " + std::to_string(split.isEmpty() ? 0 : split.last() - bodyAt));
            sink.events.clear();
            server.reset();
            server.script("/raw", {LoopbackResponse::rawAnswer(c.answer, split, 20)});
            HttpClient* http = makeClient(QStringLiteral("/raw"));
            ASSERT_FALSE(http->get());
            ASSERT_TRUE(waitDone());
            const auto done = sink.named(QStringLiteral("Done")).first();
            EXPECT_EQ(done.code, c.code) << qPrintable(done.text);
            if (c.code == 0) {
                EXPECT_EQ(http->response().statusCode(), c.status);
                // EXPECT_TRUE on == rather than EXPECT_EQ keeps a multi-kilobyte mismatch out of
                // the failure text; only the size received is printed.
                EXPECT_TRUE(http->response().body() == c.body) << http->response().body().size() << " bytes";
            } else {
                // Errors are matched on a fragment of their text, so each case shows which cause
                // the client named.
                EXPECT_TRUE(done.text.contains(QString::fromUtf8(c.textPart))) << qPrintable(done.text);
            }
        }
    }
}

// Checks that an announced length beyond the limit is refused from the header alone, for a plain
// body and for a gzip-coded one.
TEST_F(HttpClientTest, AnswerAnnouncedAsTooLargeIsRefusedAtItsHeader)
{
    // The server sends the header of a body beyond the limit and then keeps the connection
    // open without a byte more: only the header can have decided. A coded body's length
    // counts the bytes on the wire, whatever they would decode to.
    for (const QByteArray& coding : {QByteArray(), QByteArray("Content-Encoding: gzip\r\n")}) {
        SCOPED_TRACE(coding.toStdString());
        sink.events.clear();
        // A bare TCP server instead of the loopback server, so the answer can stop right after its
        // header while the connection stays open.
        QTcpServer raw;
        ASSERT_TRUE(raw.listen(QHostAddress::LocalHost));
        // QPointer entries become null when their socket is deleted, so the cleanup below skips
        // sockets that are already gone.
        QList<QPointer<QTcpSocket>> open;
        QObject::connect(&raw, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* s = raw.nextPendingConnection()) {
                open << s;
                // The socket is the receiver context, so the handler goes away with it. coding is
                // captured by copy, so the handler does not depend on the loop variable.
                QObject::connect(s, &QTcpSocket::readyRead, s, [s, coding] {
                    // The server answers once a read contains the blank line that ends the request
                    // header.
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    // Announces kMaxBodyBytes + 1 bytes but sends only two body bytes and never
                    // closes. Only the header can therefore end the transfer.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n" + coding + "Content-Length: "
                             + QByteArray::number(HttpClientReader::kMaxBodyBytes + 1) + "\r\n\r\n\x1f\x8b");
                });
            }
        });
        client = std::make_unique<HttpClient>();
        client->setNotify(&sink);
        client->setUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(raw.serverPort()));
        ASSERT_FALSE(client->get());
        ASSERT_TRUE(waitDone());
        const auto done = sink.named(QStringLiteral("Done")).first();
        EXPECT_EQ(done.code, HttpClient::ErrProtocol);
        // The same exact text is expected whether or not the body is gzip-coded.
        EXPECT_EQ(done.text, QStringLiteral("Antwort zu groß (mehr als 64 MB)"));
        EXPECT_FALSE(client->isActive());
        EXPECT_EQ(client->state(), HttpClient::StateDisconnected);
        // Aborts the server-side sockets still open, so the next pass starts without them.
        for (const QPointer<QTcpSocket>& s : open)
            if (s)
                s->abort();
        // Released inside the loop because raw and open are local to each pass, and the next pass
        // builds a new client.
        client.reset();
        flushDeferredDeletes();
    }
}

// Checks that a stream which decodes to little or nothing is ended by counting the bytes on the
// wire, because every arriving read keeps the timeout from firing.
TEST_F(HttpClientTest, EndlessAnswerThatDecodesToNothingEndsAtTheLimitOnTheWire)
{
    // A gzip member that never ends: its header, then empty stored blocks (never the last one),
    // five bytes each, that inflate to nothing. Every read is a sign of life, so only the bytes
    // received can end it.
    const QByteArray gzipHead("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    // The piece given below as endless for the plain gzip case.
    const QByteArray emptyBlocks = QByteArray("\x00\x00\x00\xff\xff", 5).repeated(13107);
    // The same blocks wrapped in one chunk whose size line is their length in hex.
    const QByteArray emptyChunk = QByteArray::number(emptyBlocks.size(), 16) + "\r\n" + emptyBlocks + "\r\n";
    struct Case {
        const char* name;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray endless;
    };
    // In the trailer case the body ends at the zero-size chunk line. From then on only trailer
    // header lines arrive, so the body never grows past "abc".
    const Case cases[] = {
        {"gzip up to the close", {{"Content-Encoding", "gzip"}}, gzipHead, emptyBlocks},
        {"gzip in chunks", {{"Transfer-Encoding", "gzip, chunked"}},
         QByteArray::number(gzipHead.size(), 16) + "\r\n" + gzipHead + "\r\n", emptyChunk},
        {"a chunk trailer", {{"Transfer-Encoding", "chunked"}}, "3\r\nabc\r\n0\r\n",
         QByteArray("X-Pad: ").append(QByteArray(1000, 'a')).append("\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.events.clear();
        server.reset();
        // respond builds the answer when a request comes in. c is captured by reference, which
        // holds because the request and the answer both happen within this pass.
        server.respond("/endless", [&c](const LoopbackRequest&) {
            LoopbackResponse r;
            r.headers = c.headers;
            // Content-Type is placed first, ahead of the case's own coding headers.
            r.headers.prepend({"Content-Type", "text/xml"});
            r.body = c.body;
            r.endless = c.endless;
            return r;
        });
        HttpClient* http = makeClient(QStringLiteral("/endless"));
        QElapsedTimer clock;
        clock.start();
        ASSERT_FALSE(http->get());
        // A case that never finishes fails on its own and the loop moves on, so one hang does not
        // hide the others.
        if (!waitDone(kWaitMs)) {
            ADD_FAILURE() << "still reading after " << clock.elapsed() << " ms";
            continue;
        }
        const auto done = sink.named(QStringLiteral("Done")).first();
        EXPECT_EQ(done.code, HttpClient::ErrProtocol);
        EXPECT_EQ(done.text, QStringLiteral("Antwort zu groß (mehr als 64 MB)"));
        // At most 3 bytes: the "abc" of the trailer case. The gzip cases' empty blocks add nothing
        // to the body.
        EXPECT_LE(http->response().body().size(), 3);
        EXPECT_FALSE(http->isActive());
        // Releases the client and runs deferred deletions before server.reset at the top of the
        // next pass.
        client.reset();
        flushDeferredDeletes();
    }
}

// A server that always answers with a non-HTTP line must produce ErrProtocol after exactly one
// request.
TEST_F(HttpClientTest, GarbageInsteadOfAStatusLineIsOneFailedRequest)
{
    // A server that answers every request with something that is no HTTP.
    QTcpServer raw;
    ASSERT_TRUE(raw.listen(QHostAddress::LocalHost));
    // Counts complete request headers, so a retry by the client would show up as a second one.
    int requests = 0;
    QObject::connect(&raw, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = raw.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, &requests] {
                if (!s->readAll().contains("\r\n\r\n"))
                    return;
                ++requests;
                // A line that is no status line, after which the server side hangs up.
                s->write("SPAM 42 nonsense\r\n\r\n");
                s->disconnectFromHost();
            });
        }
    });
    client = std::make_unique<HttpClient>();
    client->setNotify(&sink);
    client->setUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(raw.serverPort()));
    ASSERT_FALSE(client->get());
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(sink.named(QStringLiteral("Done")).first().code, HttpClient::ErrProtocol);
    // Gives any retry 300 ms to arrive before the request count is checked.
    pumpFor(300);
    EXPECT_EQ(requests, 1);
}

TEST_F(HttpClientTest, OwnTimeLimitCoversOnlyTheWaitForTheHeader)
{
    // The header arrives at once, then the body keeps silent for longer than the limit: the
    // component leaves that to its caller and does not end the transfer.
    server.script("/silent", {LoopbackResponse::drip("abcd", 4, 2500)});
    // 1-second limit. The 4-byte body comes as one piece 2.5 s after the header, yet the transfer
    // must still end with code 0 and the whole body.
    HttpClient* http = makeClient(QStringLiteral("/silent"), 1);
    ASSERT_FALSE(http->get());
    ASSERT_TRUE(waitDone());
    const auto done = sink.named(QStringLiteral("Done")).first();
    EXPECT_EQ(done.code, 0) << qPrintable(done.text);
    EXPECT_EQ(http->response().body(), QByteArray("abcd"));
}

TEST_F(HttpClientTest, RefusedConnectionIsAnError)
{
    quint16 deadPort = 0;
    {
        // Exists only to obtain a port. The object is destroyed at the end of this block, before
        // the client tries to connect.
        LoopbackServer gone;
        deadPort = gone.port();
    }
    client = std::make_unique<HttpClient>();
    client->setNotify(&sink);
    client->setUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(deadPort));
    ASSERT_FALSE(client->get());
    ASSERT_TRUE(waitDone());
    // Connecting to that port must be reported through Done with ErrConnectionRefused, not as a
    // start error.
    EXPECT_EQ(sink.named(QStringLiteral("Done")).first().code, HttpClient::ErrConnectionRefused);
}

TEST_F(HttpClientTest, RequestCarriesOurHeadersFirstInOrderAndTheBodyAsCp1252)
{
    server.script("/post", {LoopbackResponse::ok("RESULT=OK")});
    HttpClient* http = makeClient(QStringLiteral("/post"));
    // request() returns a reference, so the headers, tag and body set here are the ones post()
    // sends.
    HttpClientRequest& req = http->request();
    req.addHeader(QStringLiteral("Accept"), QStringLiteral("*/*"));
    req.addHeader(QStringLiteral("Accept-Language"), QStringLiteral("de"));
    req.setUserAgent(QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"));
    req.addHeader(QStringLiteral("Pragma"), QStringLiteral("no-cache"));
    // The value is an integer and must arrive as its decimal text "77", as checked below.
    req.addHeader(QStringLiteral("X-EBAY-API-SITEID"), 77);
    req.addHeader(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    // The tag travels with the request and must read back unchanged after the transfer.
    req.setTag(QStringLiteral("k12"));
    req.setBody(QStringLiteral("text=Grüße & mehr"));
    ASSERT_FALSE(http->post());
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(sink.named(QStringLiteral("Done")).first().code, 0);
    EXPECT_EQ(http->request().tag().toString(), QStringLiteral("k12"));

    const auto requests = server.requestsFor("/post");
    ASSERT_EQ(requests.size(), 1);
    const LoopbackRequest& r = requests.first();
    EXPECT_EQ(r.method, QByteArray("POST"));
    EXPECT_EQ(r.body, QByteArray("text=Gr\xfc\xdf" "e & mehr"));
    // Content-Length must equal the number of body bytes the server actually received.
    EXPECT_EQ(r.header("Content-Length"), QByteArray::number(r.body.size()));
    // The network layer puts Host first; ours follow in the order added.
    QList<QByteArray> names = r.headerNames();
    ASSERT_FALSE(names.isEmpty());
    // takeFirst removes Host, so the rest of the list starts with the headers set by the test.
    EXPECT_EQ(names.takeFirst(), QByteArray("Host"));
    const QList<QByteArray> ours = {"Accept", "Accept-Language", "User-Agent", "Pragma", "X-EBAY-API-SITEID", "Content-Type"};
    ASSERT_GE(names.size(), ours.size());
    EXPECT_EQ(names.mid(0, ours.size()), ours);
    EXPECT_EQ(r.header("User-Agent"), QByteArray("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"));
    EXPECT_EQ(r.header("X-EBAY-API-SITEID"), QByteArray("77"));
    EXPECT_EQ(r.header("Accept-Language"), QByteArray("de"));
    // What the network layer adds comes after ours and is only this.
    const QList<QByteArray> added = {"Content-Length", "Connection", "Accept-Encoding"};
    // Anything after the test's own six headers must be one of these three names; their order and
    // presence are not fixed.
    for (const QByteArray& name : names.mid(ours.size()))
        EXPECT_TRUE(added.contains(name)) << name.constData();
    // Host must carry the loopback address and the server's port.
    EXPECT_EQ(r.header("Host"), QStringLiteral("127.0.0.1:%1").arg(server.port()).toLatin1());
}

TEST_F(HttpClientTest, HeadersTextRendersInOrderAndRepeatedNameKeepsItsPlace)
{
    // A standalone request object; no client or network is involved.
    HttpClientRequest req;
    req.addHeader(QStringLiteral("Accept"), QStringLiteral("*/*"));
    req.addHeader(QStringLiteral("Accept-Language"), QStringLiteral("de"));
    req.setUserAgent(QStringLiteral("UA"));
    req.addHeader(QStringLiteral("Pragma"), QStringLiteral("no-cache"));
    // The lowercase name matches the earlier Accept header, so its value is replaced in place. The
    // rendered text shows Accept first with text/xml.
    req.addHeader(QStringLiteral("accept"), QStringLiteral("text/xml"));
    EXPECT_EQ(req.headersText(),
              QStringLiteral("Accept: text/xml\r\nAccept-Language: de\r\nUser-Agent: UA\r\nPragma: no-cache\r\n"));
    // Removal also ignores case, taking the list from 4 headers to 3.
    req.removeHeader(QStringLiteral("PRAGMA"));
    EXPECT_EQ(req.headers().size(), 3);
}

// A configuration that get must refuse synchronously, together with the error number and a text
// fragment expected for it.
struct StartErrorCase {
    const char* name;
    QString url;
    int proxyType; // -1: no proxy
    QString proxyHost;
    int proxyPort;
    qint32 number;
    const char* textPart;
};

class HttpClientStartErrorTest : public HttpClientTest, public ::testing::WithParamInterface<StartErrorCase> {};

TEST_P(HttpClientStartErrorTest, RefusedAtOnceWithoutNotification)
{
    const StartErrorCase c = GetParam();
    client = std::make_unique<HttpClient>();
    client->setNotify(&sink);
    // A null url means the loopback server's own. QStringLiteral("") is not null, so EmptyUrl
    // really sends an empty string.
    client->setUrl(c.url.isNull() ? server.url(QStringLiteral("/x")) : c.url);
    if (c.proxyType >= 0) {
        client->setProxyHostName(c.proxyHost);
        client->setProxyPort(c.proxyPort);
        client->setProxyType(c.proxyType);
        client->setProxyUserName(QStringLiteral("u"));
        client->setProxyPassword(QStringLiteral("p"));
    }
    const HttpClient::StartError err = client->get();
    // true means the start was refused.
    EXPECT_TRUE(err);
    EXPECT_EQ(err.number, c.number);
    EXPECT_TRUE(err.description.contains(QString::fromUtf8(c.textPart))) << qPrintable(err.description);
    EXPECT_FALSE(client->isActive());
    EXPECT_EQ(client->state(), HttpClient::StateDisconnected);
    // A refused POST is refused the same way.
    EXPECT_EQ(client->post().number, c.number);
    pumpFor(300);
    // No recorded events at all: a refused start reports only through its return value, and no
    // connection reaches the server.
    EXPECT_TRUE(sink.events.isEmpty());
    EXPECT_EQ(server.connectionCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, HttpClientStartErrorTest,
    ::testing::Values(
        StartErrorCase{"Socks4", QString(), HttpClient::ProxySocks4, QStringLiteral("127.0.0.1"), 1080,
                       HttpClient::ErrProxyTypeUnsupported, "Socks4 wird nicht unterstützt"},
        StartErrorCase{"Socks4a", QString(), HttpClient::ProxySocks4a, QStringLiteral("127.0.0.1"), 1080,
                       HttpClient::ErrProxyTypeUnsupported, "Socks4a wird nicht unterstützt"},
        StartErrorCase{"EmptyUrl", QStringLiteral(""), -1, QString(), 0, HttpClient::ErrInvalidUrl, "Adresse"},
        StartErrorCase{"RelativeUrl", QStringLiteral("/only/a/path"), -1, QString(), 0, HttpClient::ErrInvalidUrl, "Adresse"},
        StartErrorCase{"FtpUrl", QStringLiteral("ftp://127.0.0.1/file"), -1, QString(), 0,
                       HttpClient::ErrUnsupportedScheme, "ftp"},
        StartErrorCase{"NoProxyHost", QString(), HttpClient::ProxyWebStandard, QStringLiteral("  "), 8080,
                       HttpClient::ErrProxyHostMissing, "Proxy-Server"},
        StartErrorCase{"ProxyPortZero", QString(), HttpClient::ProxyWebStandard, QStringLiteral("127.0.0.1"), 0,
                       HttpClient::ErrProxyPortInvalid, "Proxy-Port"},
        StartErrorCase{"ProxyPortTooBig", QString(), HttpClient::ProxySocks5, QStringLiteral("127.0.0.1"), 65536,
                       HttpClient::ErrProxyPortInvalid, "65536"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, SecondStartWhileRunningIsRefused)
{
    // delay(300) keeps the first transfer running while the two further starts are tried
    // synchronously.
    server.script("/slow", {LoopbackResponse::ok("late").delay(300)});
    HttpClient* http = makeClient(QStringLiteral("/slow"));
    ASSERT_FALSE(http->get());
    // While a transfer runs, both get and post are refused with ErrBusy, and neither sends a
    // second request.
    EXPECT_EQ(http->get().number, HttpClient::ErrBusy);
    EXPECT_EQ(http->post().number, HttpClient::ErrBusy);
    ASSERT_TRUE(waitDone());
    pumpFor(200);
    EXPECT_EQ(sink.count(QStringLiteral("Done")), 1);
    EXPECT_EQ(server.requestsFor("/slow").size(), 1);
}

TEST_F(HttpClientTest, SameObjectCanStartAgainAfterDone)
{
    // Two answers for one path: the first request gets 503 and the second gets 200.
    server.script("/again", {LoopbackResponse::withStatus(503, "busy"), LoopbackResponse::ok("second")});
    HttpClient* http = makeClient(QStringLiteral("/again"));
    ASSERT_FALSE(http->get());
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(http->response().statusCode(), 503);
    ASSERT_FALSE(http->get());
    // waitDone alone would return at once, since a Done is already recorded; this waits for the
    // second one.
    ASSERT_TRUE(pumpUntil([&] { return sink.count(QStringLiteral("Done")) == 2; }, kWaitMs));
    EXPECT_EQ(http->response().statusCode(), 200);
    EXPECT_EQ(http->response().body(), QByteArray("second"));
    pumpFor(200);
    EXPECT_EQ(sink.count(QStringLiteral("Done")), 2);
    // Each transfer ends with its own Disconnected, two in all.
    EXPECT_EQ(sink.count(QStringLiteral("Disconnected")), 2);
}

TEST_F(HttpClientTest, RestartInsideDoneGetsItsOwnSingleDone)
{
    server.script("/retry", {LoopbackResponse::hang(), LoopbackResponse::ok("second")});
    HttpClient* http = makeClient(QStringLiteral("/retry"), 1);
    // Restarts from inside the Done handler only after a failure, so the successful second Done
    // does not start a third transfer.
    sink.onDone = [&](HttpClient* owner, qint32 code, const QString&) {
        if (code != 0) {
            EXPECT_FALSE(owner->get());
        }
    };
    ASSERT_FALSE(http->get());
    // The first answer hangs until the 1-second limit, and the restart made inside its Done gets
    // the second scripted answer.
    ASSERT_TRUE(pumpUntil([&] { return sink.count(QStringLiteral("Done")) == 2; }, kWaitMs));
    pumpFor(300);
    const auto done = sink.named(QStringLiteral("Done"));
    ASSERT_EQ(done.size(), 2);
    EXPECT_EQ(done.at(0).code, HttpClient::ErrTimedOut);
    EXPECT_EQ(done.at(1).code, 0);
    EXPECT_EQ(http->response().body(), QByteArray("second"));
    // The old transfer's Disconnected is not delivered into the new one.
    EXPECT_EQ(sink.count(QStringLiteral("Disconnected")), 1);
}

TEST_F(HttpClientTest, AbortDuringTransferGivesOneDoneAndNoCrash)
{
    server.script("/drip", {LoopbackResponse::drip(QByteArray(40, 'd'), 4, 100)});
    HttpClient* http = makeClient(QStringLiteral("/drip"));
    // Aborts from inside the first progress event that reports data, which is while the body is
    // still dripping in.
    sink.onProgress = [&](HttpClient* owner, qint32 position, qint32) {
        if (position > 0)
            owner->abort();
    };
    ASSERT_FALSE(http->get());
    ASSERT_TRUE(waitDone());
    pumpFor(600);
    ASSERT_EQ(sink.count(QStringLiteral("Done")), 1);
    EXPECT_EQ(sink.named(QStringLiteral("Done")).first().code, HttpClient::ErrAborted);
    EXPECT_FALSE(http->isActive());
    http->abort(); // nothing runs: nothing happens
    pumpFor(100);
    EXPECT_EQ(sink.count(QStringLiteral("Done")), 1);
    // The abort must also close the connection, leaving the server with none open.
    EXPECT_TRUE(pumpUntil([&] { return server.openConnectionCount() == 0; }, kWaitMs));
}

// Where and how a test releases its client: directly or deferred, inside a progress or Done
// handler, or from outside while no answer is coming.
enum class Release { DeleteInProgress, DeleteLaterInProgress, DeleteInDone, DeleteLaterInDone, DeleteWhileHanging };

class HttpClientReleaseTest : public HttpClientTest, public ::testing::WithParamInterface<Release> {};

TEST_P(HttpClientReleaseTest, ReleasingTheObjectAnywhereIsSafe)
{
    const Release how = GetParam();
    if (how == Release::DeleteWhileHanging)
        server.script("/r", {LoopbackResponse::hang()});
    else
        server.script("/r", {LoopbackResponse::drip(QByteArray(30, 'r'), 5, 50)});
    // Created with new because a handler or the test itself deletes it, outside the fixture's
    // unique_ptr.
    auto* http = new HttpClient();
    // Becomes null when the object is deleted; the test uses it to detect the release.
    QPointer<HttpClient> watch(http);
    http->setNotify(&sink);
    http->setUrl(server.url(QStringLiteral("/r")));
    http->setTimeout(30);
    sink.onProgress = [&](HttpClient* owner, qint32 position, qint32) {
        if (position == 0)
            return;
        // The watch check stops a further progress call from deleting an object that is already
        // gone.
        if (how == Release::DeleteInProgress && watch)
            delete owner;
        else if (how == Release::DeleteLaterInProgress)
            owner->deleteLater();
    };
    sink.onDone = [&](HttpClient* owner, qint32, const QString&) {
        if (how == Release::DeleteInDone)
            delete owner;
        else if (how == Release::DeleteLaterInDone)
            owner->deleteLater();
    };
    ASSERT_FALSE(http->get());
    if (how == Release::DeleteWhileHanging) {
        // Deletes only after the server has received the request, so the release happens in the
        // middle of the transfer.
        ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 1; }, kWaitMs));
        delete http;
    }
    // Waits for the deletion itself, whether it is direct or deferred to the event loop.
    ASSERT_TRUE(pumpUntil([&] { return watch.isNull(); }, kWaitMs));
    pumpFor(300);
    flushDeferredDeletes();
    // Only releases done inside the Done handler leave a Done behind. Releasing earlier must
    // suppress Done entirely.
    const int expectedDone = (how == Release::DeleteInDone || how == Release::DeleteLaterInDone) ? 1 : 0;
    EXPECT_EQ(sink.count(QStringLiteral("Done")), expectedDone);
    // Deleting inside Done ends the event stream, so no Disconnected may follow the Done.
    if (how == Release::DeleteInDone) {
        EXPECT_EQ(sink.trace().last(), QStringLiteral("Done"));
    }
    // The connection is dropped with the object.
    EXPECT_TRUE(pumpUntil([&] { return server.openConnectionCount() == 0; }, kWaitMs));
}

INSTANTIATE_TEST_SUITE_P(Releases, HttpClientReleaseTest,
                         ::testing::Values(Release::DeleteInProgress, Release::DeleteLaterInProgress, Release::DeleteInDone,
                                           Release::DeleteLaterInDone, Release::DeleteWhileHanging));

// Credentials given to the client and the Done code expected with them.
struct ProxyCase {
    const char* name;
    QString user;
    QString password;
    qint32 code;
};

class HttpClientProxyTest : public HttpClientTest, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(HttpClientProxyTest, HttpProxyWithBasicChallenge)
{
    const ProxyCase c = GetParam();
    // The loopback server acts as a proxy that challenges requests and accepts only these
    // credentials.
    server.enableProxy("kobuser", "geheim");
    server.script("/api", {LoopbackResponse::ok("<answer/>")});
    client = std::make_unique<HttpClient>();
    client->setNotify(&sink);
    // The origin is a loopback address too; only the proxy is ever reached.
    client->setUrl(QStringLiteral("http://127.0.0.1:9/api?x=1"));
    client->setTimeout(30);
    client->setProxyHostName(QStringLiteral("127.0.0.1"));
    client->setProxyPort(server.port());
    client->setProxyType(HttpClient::ProxyWebStandard);
    client->setProxyUserName(c.user);
    client->setProxyPassword(c.password);
    ASSERT_FALSE(client->get());
    ASSERT_TRUE(waitDone());
    pumpFor(200);
    ASSERT_EQ(sink.count(QStringLiteral("Done")), 1);
    const auto done = sink.named(QStringLiteral("Done")).first();
    EXPECT_EQ(done.code, c.code) << qPrintable(done.text);
    // The proxy must have challenged at least once, whatever the credentials were.
    EXPECT_GE(server.proxyChallengeCount(), 1);
    const auto requests = server.requests();
    ASSERT_FALSE(requests.isEmpty());
    // The first request uses the absolute form with the full origin URL and carries no
    // credentials; they are sent only in answer to the challenge.
    EXPECT_TRUE(requests.first().absoluteForm);
    EXPECT_EQ(requests.first().target, QByteArray("http://127.0.0.1:9/api?x=1"));
    EXPECT_FALSE(requests.first().hasHeader("Proxy-Authorization"));
    if (c.code == 0) {
        EXPECT_EQ(client->response().body(), QByteArray("<answer/>"));
        const auto accepted = server.requestsFor("/api");
        // attempt 1 marks the request sent in answer to the challenge as the accepted one.
        ASSERT_EQ(accepted.last().attempt, 1);
        EXPECT_EQ(accepted.last().header("Proxy-Authorization"), "Basic " + QByteArray("kobuser:geheim").toBase64());
    } else {
        // The proxy's refusal stays readable for a diagnosis, but it is no answer.
        EXPECT_EQ(client->response().statusCode(), 407);
        for (const LoopbackRequest& r : server.requestsFor("/api"))
            EXPECT_EQ(r.attempt, 0) << "a request got past the proxy";
    }
}

// None uses null user and password, so the client has nothing to answer the challenge with.
INSTANTIATE_TEST_SUITE_P(
    Credentials, HttpClientProxyTest,
    ::testing::Values(ProxyCase{"Right", QStringLiteral("kobuser"), QStringLiteral("geheim"), 0},
                      ProxyCase{"Wrong", QStringLiteral("kobuser"), QStringLiteral("falsch"), HttpClient::ErrProxyAuth},
                      ProxyCase{"None", QString(), QString(), HttpClient::ErrProxyAuth}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, RedirectIsFollowedUnlessRefused)
{
    // The same redirect is run twice, first allowed and then refused through the recorder's
    // allowRedirects. Server and recorder are reset before each pass.
    for (const bool allow : {true, false}) {
        SCOPED_TRACE(allow);
        server.reset();
        sink.events.clear();
        sink.allowRedirects = allow;
        LoopbackResponse moved = LoopbackResponse::withStatus(302, "moved");
        // Location is an absolute URL on the same loopback server.
        moved.header("Location", server.url(QStringLiteral("/to")).toLatin1());
        server.script("/from", {moved});
        server.script("/to", {LoopbackResponse::ok("arrived")});
        HttpClient* http = makeClient(QStringLiteral("/from"));
        ASSERT_FALSE(http->get());
        ASSERT_TRUE(waitDone());
        pumpFor(200);
        ASSERT_EQ(sink.count(QStringLiteral("Done")), 1);
        // A Redirect event naming the target comes in both passes; refusing it is decided by the
        // recorder's answer.
        ASSERT_EQ(sink.count(QStringLiteral("Redirect")), 1);
        EXPECT_EQ(sink.named(QStringLiteral("Redirect")).first().text, server.url(QStringLiteral("/to")));
        const auto done = sink.named(QStringLiteral("Done")).first();
        if (allow) {
            EXPECT_EQ(done.code, 0);
            EXPECT_EQ(http->response().body(), QByteArray("arrived"));
            // Each answer header of the chain shows as 5 -> 6; the redirect steps back in between.
            const QStringList trace = sink.trace();
            // Two answer headers, one per hop, with the second one after the Redirect event.
            EXPECT_EQ(trace.count(QStringLiteral("StateChange(5->6)")), 2) << qPrintable(trace.join(' '));
            EXPECT_GT(trace.lastIndexOf(QStringLiteral("StateChange(5->6)")), trace.indexOf(QStringLiteral("Redirect")));
            EXPECT_EQ(http->response().statusCode(), 200);
        } else {
            EXPECT_EQ(done.code, HttpClient::ErrRedirect);
            // When the redirect is refused, the target path is never requested.
            EXPECT_TRUE(server.requestsFor("/to").isEmpty());
        }
    }
}

TEST_F(HttpClientTest, TlsFailureIsAnErrorNeverAnAnswer)
{
    client = std::make_unique<HttpClient>();
    client->setNotify(&sink);
    client->setTimeout(10);
    // The loopback server speaks no TLS and hangs up on a TLS hello.
    client->setUrl(QStringLiteral("https://127.0.0.1:%1/secure").arg(server.port()));
    const HttpClient::StartError err = client->get();
    // Without TLS support, get refuses at once with ErrTlsUnavailable and the rest of the test
    // does not apply.
    if (!QSslSocket::supportsSsl()) {
        EXPECT_EQ(err.number, HttpClient::ErrTlsUnavailable);
        return;
    }
    ASSERT_FALSE(err) << qPrintable(err.description);
    ASSERT_TRUE(waitDone());
    const auto done = sink.named(QStringLiteral("Done")).first();
    // Any nonzero code passes; the test only requires that the failed handshake is not presented
    // as an answer.
    EXPECT_NE(done.code, 0);
    // The server never parsed a single HTTP request.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(HttpClientTest, TimeoutIsClampedToSixteenBits)
{
    HttpClient http;
    http.setTimeout(40000);
    // 40000 is clamped to 32767, the largest signed 16-bit value; a negative value becomes 0 and
    // an in-range value is kept.
    EXPECT_EQ(http.timeout(), 32767);
    http.setTimeout(-5);
    EXPECT_EQ(http.timeout(), 0);
    http.setTimeout(30);
    EXPECT_EQ(http.timeout(), 30);
}

TEST_F(HttpClientTest, StateTextsNameEveryState)
{
    // Walks every state value from StateDisconnected to StateReceivingResponse, assuming they form
    // one contiguous range.
    for (qint32 s = HttpClient::StateDisconnected; s <= HttpClient::StateReceivingResponse; ++s)
        EXPECT_FALSE(HttpClient::stateText(s).isEmpty());
    EXPECT_EQ(HttpClient::stateText(HttpClient::StateDisconnected), QStringLiteral("Nicht verbunden"));
    // A value outside the range, here 99, gets the fallback text.
    EXPECT_EQ(HttpClient::stateText(99), QStringLiteral("Unbekannt"));
}

} // namespace
