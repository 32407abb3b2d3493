#pragma once
// One scripted answer of the loopback test server.
#include <QByteArray>
#include <QList>
#include <QPair>

struct LoopbackResponse {
    enum class Action {
        Answer,     // send the answer below
        Hang,       // read the request, then never answer (the connection stays open)
        CloseEarly, // read the request, then close the connection without a byte
    };

    Action action = Action::Answer;
    int status = 200;
    QByteArray reason; // empty: the usual phrase of the status
    QList<QPair<QByteArray, QByteArray>> headers; // sent in this order, before Content-Length
    QByteArray body;
    int delayMs = 0;        // wait this long before doing anything (answer, hang or close)
    int dripBytes = 0;      // > 0: the body goes out in chunks of this size ...
    int dripIntervalMs = 0; // ... with this pause before each chunk
    int truncateAt = -1;    // >= 0: announce the whole body, send only this many bytes, then close
    bool contentLength = true; // false: no Content-Length; the body ends with the connection
    bool closeAfter = false;   // close the connection after the answer
    // Non-empty: an answer that never ends. Behind the body these bytes go out again and again,
    // as fast as the client takes them, until the client closes the connection (no
    // Content-Length is sent).
    QByteArray endless;
    // Non-empty: the whole answer, status line and header included, sent byte for byte as it
    // stands (nothing added), in pieces that begin at the offsets of splitAt, dripIntervalMs
    // apart; the connection closes behind the last piece.
    QByteArray raw;
    QList<int> splitAt;

    static LoopbackResponse ok(const QByteArray& body, const QByteArray& contentType = "text/plain")
    {
        LoopbackResponse r;
        r.body = body;
        r.headers.append({"Content-Type", contentType});
        return r;
    }
    static LoopbackResponse withStatus(int status, const QByteArray& body)
    {
        LoopbackResponse r = ok(body);
        r.status = status;
        return r;
    }
    static LoopbackResponse hang()
    {
        LoopbackResponse r;
        r.action = Action::Hang;
        return r;
    }
    static LoopbackResponse closeEarly()
    {
        LoopbackResponse r;
        r.action = Action::CloseEarly;
        return r;
    }
    static LoopbackResponse drip(const QByteArray& body, int chunkBytes, int intervalMs)
    {
        LoopbackResponse r = ok(body);
        r.dripBytes = chunkBytes;
        r.dripIntervalMs = intervalMs;
        return r;
    }
    static LoopbackResponse rawAnswer(const QByteArray& bytes, const QList<int>& splitAt = {}, int intervalMs = 30)
    {
        LoopbackResponse r;
        r.raw = bytes;
        r.splitAt = splitAt;
        r.dripIntervalMs = intervalMs;
        return r;
    }
    LoopbackResponse& header(const QByteArray& name, const QByteArray& value)
    {
        headers.append({name, value});
        return *this;
    }
    LoopbackResponse& delay(int ms)
    {
        delayMs = ms;
        return *this;
    }
};
