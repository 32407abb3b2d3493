#pragma once
// Reads the answer of one HTTP/1.1 request from the bytes as they come off the wire, in
// whatever pieces: the status line and header, the body's framing (Content-Length, chunks, or
// up to the close) and the codings to undo. It knows no socket; the HTTP client feeds it.
//
// The framing is read strictly, so that a coded or badly framed answer never passes as a page:
// - Interim answers (1xx) are skipped, except 101: we never ask to switch protocols.
// - Content-Length: every value of every such line must be digits only, and all the same.
// - Transfer-Encoding (all lines as one list): chunked must come last; before it only codings
//   we can undo (gzip, deflate). It overrides Content-Length.
// - Content-Encoding (all lines as one list, "identity" left out): gzip and deflate, undone in
//   the reverse order of the list; any other coding is an error.
// - The body is limited to kMaxBodyBytes twice over: as it comes off the wire (framing
//   included) and as it is stored, decoded. An answer past either is an error, and one whose
//   Content-Length already says so is refused at its header. The count on the wire is what
//   ends a coded body that never ends but decodes to little or nothing.
// Bytes behind the end of a framed answer are not read.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

class HttpClientDecoder;

class HttpClientReader {
public:
    using Header = QPair<QByteArray, QByteArray>;

    enum class Event {
        NeedMore, // every byte so far is read; more must come (never after endOfInput)
        Header,   // the final answer header is in (status(), reason(), headers())
        Body,     // body bytes were read; takeBody() has what they decoded to (maybe nothing)
        Complete, // the answer ended where its framing says
        Error,    // errorCode(), errorText(); nothing more follows
    };

    static constexpr qint64 kMaxBodyBytes = qint64(64) * 1024 * 1024;

    HttpClientReader();
    ~HttpClientReader();
    HttpClientReader(const HttpClientReader&) = delete;
    HttpClientReader& operator=(const HttpClientReader&) = delete;

    // Ready for a new answer.
    void reset();
    // Further bytes of the answer, as received.
    void append(const QByteArray& bytes);
    // The connection ended: nothing more comes.
    void endOfInput();
    // Reads as far as the next event.
    Event next();

    // Any byte of the answer has arrived.
    bool sawBytes() const { return m_sawBytes; }
    // The final header is in: what comes now is body.
    bool inBody() const { return m_phase >= Phase::Body; }
    // Bytes of an unfinished header block waiting for the rest.
    qsizetype pendingHeaderBytes() const { return m_phase == Phase::Header ? m_in.size() : 0; }

    int status() const { return m_status; }
    const QString& reason() const { return m_reason; }
    const QList<Header>& headers() const { return m_headers; }
    // The size the stored body will have, when the header tells it in advance (a Content-Length
    // of an answer without codings); -1 otherwise.
    qint64 announcedSize() const { return m_announced; }

    QByteArray takeBody();

    qint32 errorCode() const { return m_errorCode; }
    const QString& errorText() const { return m_errorText; }

private:
    enum class Phase { Header, Body, Complete, Failed };

    Event fail(qint32 code, const QString& text);
    Event protocolError(const QString& detail);
    bool parseHeaderBlock(const QByteArray& block, bool& interim);
    bool readFraming();
    bool readBody();
    bool received(qint64 bytes);
    bool take(const QByteArray& raw);
    Event endOfBody();
    Event cutShort();
    Event tooLarge();

    Phase m_phase = Phase::Header;
    QByteArray m_in;
    bool m_eof = false;
    bool m_sawBytes = false;

    int m_status = 0;
    QString m_reason;
    QList<Header> m_headers;
    qint64 m_announced = -1;

    bool m_chunked = false;
    qint64 m_bodyLeft = -1;   // Content-Length still to come; -1: chunked or up to the close
    qint64 m_chunkLeft = -1;  // -1: a chunk-size line is due; -2: the line end behind a chunk
    bool m_chunkTrailer = false;
    bool m_bodyEnded = false;

    // The codings to undo, in the order they were applied; bytes go through them backwards.
    std::vector<std::unique_ptr<HttpClientDecoder>> m_decoders;
    QList<QByteArray> m_codingNames;
    qint64 m_received = 0; // body bytes off the wire, chunk framing included
    qint64 m_stored = 0;
    QByteArray m_body;

    qint32 m_errorCode = 0;
    QString m_errorText;
};
