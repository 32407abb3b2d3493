// The loopback test server on its own, spoken to with a plain socket.
#include "support/LoopbackServer.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// Upper bound in milliseconds for every blocking wait below: connecting, writing and reading by
// default.
constexpr int kWaitMs = 15000;

// Sends raw bytes and reads until the peer closes or `until` bytes were seen.
class RawClient {
public:
    // Blocks until the connection is made or kWaitMs passes; tests check connected() before
    // relying on it.
    explicit RawClient(quint16 port)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        m_connected = m_socket.waitForConnected(kWaitMs);
    }
    bool connected() const { return m_connected; }
    // Blocks until the bytes are handed to the socket, so the server can see the whole request
    // before the test starts reading.
    void send(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.waitForBytesWritten(kWaitMs);
    }
    // Reads until text contains `marker` (and, when the head announces one, its whole body), the
    // peer closes, or the time is up.
    QByteArray readAnswer(int timeoutMs = kWaitMs)
    {
        // Bytes beyond the first complete answer stay in m_buffer, so two pipelined answers come
        // back from two calls in order.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (complete())
                break;
            // Stops early once the peer has gone and nothing is left unread, instead of waiting
            // out the timeout.
            if (m_socket.state() != QAbstractSocket::ConnectedState && m_socket.bytesAvailable() == 0)
                break;
            if (m_socket.waitForReadyRead(100))
                m_buffer += m_socket.readAll();
        }
        // Picks up bytes that arrived after the last wait, such as the tail sent just before a
        // close.
        m_buffer += m_socket.readAll();
        const qsizetype end = answerEnd();
        // With no complete answer, the whole buffer is returned. This is how a truncated body or
        // an empty reply from a hung or closed server reaches the tests.
        const QByteArray answer = end < 0 ? m_buffer : m_buffer.left(end);
        m_buffer.remove(0, answer.size());
        return answer;
    }
    // Reading while polling lets the socket notice the disconnect. Any bytes read are kept in
    // m_buffer, so a later readAnswer still returns them, as the /cut case relies on.
    bool closedByPeer(int timeoutMs = kWaitMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (m_socket.state() == QAbstractSocket::UnconnectedState)
                return true;
            m_socket.waitForReadyRead(50);
            m_buffer += m_socket.readAll();
        }
        return m_socket.state() == QAbstractSocket::UnconnectedState;
    }

private:
    // Finds the end of the first answer from its Content-Length. For example, a head ending at
    // index 30 with "Content-Length: 5" gives 30 + 4 + 5 = 39, so a buffer of at least 39 bytes is
    // complete. Without the header it returns -1, and the answer is read until close or timeout.
    qsizetype answerEnd() const
    {
        const qsizetype head = m_buffer.indexOf("\r\n\r\n");
        if (head < 0)
            return -1;
        const QByteArray lower = m_buffer.left(head).toLower();
        const qsizetype cl = lower.indexOf("content-length: ");
        if (cl < 0)
            return -1;
        const qsizetype eol = lower.indexOf("\r\n", cl);
        // 16 is the length of "content-length: ", so the value is the text between that prefix and
        // the end of its line.
        const qsizetype length = lower.mid(cl + 16, eol - cl - 16).toLongLong();
        const qsizetype end = head + 4 + length;
        return m_buffer.size() >= end ? end : -1;
    }
    bool complete() const { return answerEnd() >= 0; }

    QTcpSocket m_socket;
    bool m_connected = false;
    QByteArray m_buffer;
};

// Any extra header lines must each end in CRLF; the final CRLF closes the head, and no body is
// sent.
QByteArray get(const QByteArray& target, const QByteArray& extra = QByteArray())
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

// Two servers alive at once must get different nonzero ports, and url() joins the loopback
// address, port and target unchanged.
TEST(LoopbackServer, ListensOnLoopbackWithEphemeralPort)
{
    LoopbackServer server;
    ASSERT_NE(server.port(), 0);
    EXPECT_EQ(server.url(QStringLiteral("/a?b=1")), QStringLiteral("http://127.0.0.1:%1/a?b=1").arg(server.port()));
    LoopbackServer other;
    EXPECT_NE(other.port(), server.port());
}

// The scripted answers are used one per request in order, and once they run out the last one
// repeats, so attempts 3 and 4 both get "again". Each RawClient opens its own connection, which
// gives four connections for four requests.
TEST(LoopbackServer, AnswersPerAttemptAndRepeatsTheLast)
{
    LoopbackServer server;
    server.script("/p", {LoopbackResponse::withStatus(503, "later"), LoopbackResponse::ok("first ok"),
                         LoopbackResponse::ok("again").header("X-Try", "3")});
    const struct {
        int attempt;
        QByteArray statusLine;
        QByteArray body;
    } expected[] = {
        {1, "HTTP/1.1 503 Service Unavailable", "later"},
        {2, "HTTP/1.1 200 OK", "first ok"},
        {3, "HTTP/1.1 200 OK", "again"},
        {4, "HTTP/1.1 200 OK", "again"},
    };
    for (const auto& e : expected) {
        RawClient c(server.port());
        ASSERT_TRUE(c.connected());
        c.send(get("/p?attempt=" + QByteArray::number(e.attempt)));
        const QByteArray answer = c.readAnswer();
        EXPECT_TRUE(answer.startsWith(e.statusLine + "\r\n")) << answer.constData();
        EXPECT_TRUE(answer.endsWith("\r\n\r\n" + e.body)) << answer.constData();
        EXPECT_TRUE(answer.contains("Content-Length: " + QByteArray::number(e.body.size()) + "\r\n"));
    }
    const auto records = server.requestsFor("/p");
    ASSERT_EQ(records.size(), 4);
    // Attempts are counted from 1 per path, and the query is recorded without the leading '?'.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(records.at(i).attempt, i + 1);
        EXPECT_EQ(records.at(i).query, "attempt=" + QByteArray::number(i + 1));
    }
    EXPECT_EQ(server.connectionCount(), 4);
}

// Both requests share one connection: the first gets the built-in 404, and after setDefault the
// next unscripted path gets the new default.
TEST(LoopbackServer, UnscriptedPathGetsTheDefault)
{
    LoopbackServer server;
    RawClient c(server.port());
    c.send(get("/nowhere"));
    EXPECT_TRUE(c.readAnswer().startsWith("HTTP/1.1 404 Not Found\r\n"));
    server.setDefault(LoopbackResponse::ok("default"));
    c.send(get("/elsewhere"));
    EXPECT_TRUE(c.readAnswer().endsWith("default"));
}

// The recorded request keeps the header names in their sent order and case, while header() matches
// names regardless of case. The body's non-ASCII bytes are compared byte for byte, and raw must
// equal the exact bytes written.
TEST(LoopbackServer, RecordsTheRawRequestWithHeadersInOrderAndBody)
{
    LoopbackServer server;
    server.script("/form", {LoopbackResponse::ok("RESULT=OK")});
    RawClient c(server.port());
    const QByteArray request = "POST /form HTTP/1.1\r\nHost: 127.0.0.1\r\nZeta: 1\r\nalpha: two words\r\n"
                               "Content-Length: 9\r\n\r\ntext=\xe4\xf6\xfc!";
    c.send(request);
    EXPECT_TRUE(c.readAnswer().endsWith("RESULT=OK"));
    const auto records = server.requests();
    ASSERT_EQ(records.size(), 1);
    const LoopbackRequest& r = records.first();
    EXPECT_EQ(r.requestLine, QByteArray("POST /form HTTP/1.1"));
    EXPECT_EQ(r.method, QByteArray("POST"));
    EXPECT_EQ(r.path, QByteArray("/form"));
    EXPECT_EQ(r.headerNames(), (QList<QByteArray>{"Host", "Zeta", "alpha", "Content-Length"}));
    EXPECT_EQ(r.header("ALPHA"), QByteArray("two words"));
    EXPECT_EQ(r.body, QByteArray("text=\xe4\xf6\xfc!"));
    EXPECT_EQ(r.raw, request);
    EXPECT_EQ(r.connection, 1);
}

// After the "Connection: close" request the server echoes that header and hangs up, yet all three
// requests count as one connection.
TEST(LoopbackServer, KeepsTheConnectionAliveUnlessAskedToClose)
{
    LoopbackServer server;
    server.script("/k", {LoopbackResponse::ok("one"), LoopbackResponse::ok("two"), LoopbackResponse::ok("three")});
    RawClient c(server.port());
    // Two requests in one write are answered one after the other.
    c.send(get("/k") + get("/k"));
    EXPECT_TRUE(c.readAnswer().endsWith("one"));
    EXPECT_TRUE(c.readAnswer().endsWith("two"));
    c.send(get("/k", "Connection: close\r\n"));
    const QByteArray last = c.readAnswer();
    EXPECT_TRUE(last.contains("Connection: close\r\n"));
    EXPECT_TRUE(last.endsWith("three"));
    EXPECT_TRUE(c.closedByPeer());
    EXPECT_EQ(server.connectionCount(), 1);
    const auto records = server.requests();
    ASSERT_EQ(records.size(), 3);
    for (const LoopbackRequest& r : records)
        EXPECT_EQ(r.connection, 1);
}

// truncated still announces Content-Length 10 but sends only 3 body bytes before closing.
TEST(LoopbackServer, DelayDripHangAndCloses)
{
    LoopbackServer server;
    LoopbackResponse truncated = LoopbackResponse::ok("0123456789");
    truncated.truncateAt = 3;
    server.script("/delay", {LoopbackResponse::ok("late").delay(300)});
    // "abcdef" in chunks of 2 gives three chunks with 100 ms before each, so about 300 ms; the
    // check allows 250 for timer slack.
    server.script("/drip", {LoopbackResponse::drip("abcdef", 2, 100)});
    server.script("/hang", {LoopbackResponse::hang()});
    server.script("/close", {LoopbackResponse::closeEarly()});
    server.script("/cut", {truncated});

    QElapsedTimer clock;
    clock.start();
    {
        RawClient c(server.port());
        c.send(get("/delay"));
        EXPECT_TRUE(c.readAnswer().endsWith("late"));
        EXPECT_GE(clock.elapsed(), 250);
    }
    {
        clock.restart();
        RawClient c(server.port());
        c.send(get("/drip"));
        EXPECT_TRUE(c.readAnswer().endsWith("\r\n\r\nabcdef"));
        EXPECT_GE(clock.elapsed(), 250); // three chunks, 100 ms before each
    }
    {
        RawClient c(server.port());
        c.send(get("/hang"));
        // A hung answer sends nothing and keeps the socket open past the 600 ms read and the 200
        // ms close check.
        EXPECT_TRUE(c.readAnswer(600).isEmpty());
        EXPECT_FALSE(c.closedByPeer(200));
    }
    {
        RawClient c(server.port());
        c.send(get("/close"));
        EXPECT_TRUE(c.closedByPeer());
        // closeEarly drops the connection without writing a single byte.
        EXPECT_TRUE(c.readAnswer(100).isEmpty());
    }
    {
        RawClient c(server.port());
        c.send(get("/cut"));
        EXPECT_TRUE(c.closedByPeer());
        // Because the body is shorter than announced, readAnswer never finds a complete answer and
        // returns the buffered bytes as they are.
        const QByteArray answer = c.readAnswer(100);
        EXPECT_TRUE(answer.contains("Content-Length: 10\r\n"));
        EXPECT_TRUE(answer.endsWith("\r\n\r\n012")) << answer.constData();
    }
    // All five count as requests, including the ones that were never answered or were cut short.
    EXPECT_EQ(server.requestCount(), 5);
}

// In proxy mode the absolute-form target is matched on its path, so "/api" finds the script. Both
// the request without credentials and the one with wrong credentials are challenged with 407; all
// three are recorded. Only the request that gets through consumes attempt 1, while the challenged
// ones show attempt 0.
TEST(LoopbackServer, ProxyModeChallengesUntilBasicCredentialsMatch)
{
    LoopbackServer server;
    server.enableProxy("user", "pass");
    server.script("/api", {LoopbackResponse::ok("through")});
    RawClient c(server.port());
    c.send("GET http://origin.invalid/api?x=1 HTTP/1.1\r\nHost: origin.invalid\r\n\r\n");
    const QByteArray challenge = c.readAnswer();
    EXPECT_TRUE(challenge.startsWith("HTTP/1.1 407 Proxy Authentication Required\r\n"));
    EXPECT_TRUE(challenge.contains("Proxy-Authenticate: Basic realm=\"kobtest\"\r\n"));
    c.send("GET http://origin.invalid/api?x=1 HTTP/1.1\r\nHost: origin.invalid\r\nProxy-Authorization: Basic "
           + QByteArray("user:wrong").toBase64() + "\r\n\r\n");
    EXPECT_TRUE(c.readAnswer().startsWith("HTTP/1.1 407 "));
    c.send("GET http://origin.invalid/api?x=1 HTTP/1.1\r\nHost: origin.invalid\r\nProxy-Authorization: Basic "
           + QByteArray("user:pass").toBase64() + "\r\n\r\n");
    EXPECT_TRUE(c.readAnswer().endsWith("through"));
    EXPECT_EQ(server.proxyChallengeCount(), 2);
    const auto records = server.requestsFor("/api");
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records.at(0).attempt, 0);
    EXPECT_EQ(records.at(1).attempt, 0);
    EXPECT_EQ(records.at(2).attempt, 1);
    EXPECT_TRUE(records.at(2).absoluteForm);
    EXPECT_EQ(records.at(2).query, QByteArray("x=1"));
    EXPECT_EQ(server.connectionCount(), 1);
}

// Neither the TLS bytes nor the malformed request line is recorded as a request, though both
// connections are counted. The malformed line gets a 400 before the hang-up; the TLS bytes get
// none.
TEST(LoopbackServer, HangsUpOnGarbageAndBadRequests)
{
    LoopbackServer server;
    {
        RawClient c(server.port());
        c.send(QByteArray("\x16\x03\x01\x02\x00", 5)); // a TLS hello
        EXPECT_TRUE(c.closedByPeer());
    }
    {
        RawClient c(server.port());
        c.send("NONSENSE\r\n\r\n");
        EXPECT_TRUE(c.readAnswer().startsWith("HTTP/1.1 400 "));
        EXPECT_TRUE(c.closedByPeer());
    }
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(server.connectionCount(), 2);
}

TEST(LoopbackServer, StopClosesOpenConnectionsAndKeepsRecords)
{
    LoopbackServer server;
    server.script("/hang", {LoopbackResponse::hang()});
    RawClient a(server.port());
    RawClient b(server.port());
    a.send(get("/hang"));
    b.send(get("/hang"));
    QElapsedTimer clock;
    clock.start();
    // Waits until the server has recorded both hanging requests, so stop() is tested against
    // connections that are really open.
    while (server.requestCount() < 2 && clock.elapsed() < kWaitMs)
        QThread::msleep(10);
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.openConnectionCount(), 2);
    // stop() closes both open connections but keeps the records, so both /hang requests stay
    // visible afterwards.
    server.stop();
    EXPECT_TRUE(a.closedByPeer());
    EXPECT_TRUE(b.closedByPeer());
    EXPECT_EQ(server.openConnectionCount(), 0);
    EXPECT_EQ(server.requestsFor("/hang").size(), 2);
    server.stop(); // twice is harmless
}

// reset() drops the script for /a, which then falls back to 404. It clears the request and
// connection counts, and the attempt numbering for /a starts again at 1.
TEST(LoopbackServer, ResetForgetsScriptsAndRecords)
{
    LoopbackServer server;
    server.script("/a", {LoopbackResponse::ok("scripted")});
    {
        RawClient c(server.port());
        c.send(get("/a"));
        EXPECT_TRUE(c.readAnswer().endsWith("scripted"));
    }
    server.reset();
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(server.connectionCount(), 0);
    RawClient c(server.port());
    c.send(get("/a"));
    EXPECT_TRUE(c.readAnswer().startsWith("HTTP/1.1 404 "));
    EXPECT_EQ(server.requestsFor("/a").first().attempt, 1);
}

} // namespace
