/*
 * Serves one accepted TCP connection. onReadyRead gathers bytes into m_buffer, and processNext
 * parses one complete request and asks the server for a scripted LoopbackResponse. play then
 * writes that answer at once, drips it on m_timer, sends raw pieces or streams an endless body.
 * m_busy holds further requests in the buffer until answered() either closes the connection or
 * clears the flag and parses the next one. m_closed makes connectionClosed reach the server only
 * once, whichever of closeNow, onDisconnected or the destructor comes first.
 */
#include "support/LoopbackConnection.h"

#include "support/LoopbackServer.h"

#include <QTcpSocket>

namespace {

// A head longer than 64 KiB that still has no blank line is refused with 431.
constexpr qsizetype kMaxHead = 64 * 1024;
// How much of an endless body waits in the socket's buffer at most.
constexpr qint64 kEndlessBuffered = 1024 * 1024;

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 411: return "Length Required";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Only a letter can begin an HTTP method, so any other first byte marks a client that is not
// speaking HTTP.
bool isTokenChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

LoopbackConnection::LoopbackConnection(QTcpSocket* socket, LoopbackServer* server, int number, QObject* parent)
    : QObject(parent), m_socket(socket), m_server(server), m_number(number), m_timer(this)
{
    m_socket->setParent(this);
    m_timer.setSingleShot(true);
    connect(m_socket, &QTcpSocket::readyRead, this, &LoopbackConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &LoopbackConnection::onDisconnected);
    // Bytes that arrived before readyRead was connected would raise no signal, so they are read on
    // a queued call instead.
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &LoopbackConnection::onReadyRead, Qt::QueuedConnection);
}

LoopbackConnection::~LoopbackConnection()
{
    // Notifies the server here only if neither closeNow nor onDisconnected already did.
    if (!m_closed) {
        m_closed = true;
        m_server->connectionClosed(m_number);
    }
}

void LoopbackConnection::closeNow()
{
    m_timer.stop();
    // Detaching first keeps the hang-up from abort from running onDisconnected for this object.
    disconnect(m_socket, nullptr, this, nullptr);
    m_socket->abort();
    if (!m_closed) {
        m_closed = true;
        m_server->connectionClosed(m_number);
    }
}

void LoopbackConnection::onDisconnected()
{
    m_timer.stop();
    disconnect(m_socket, nullptr, this, nullptr);
    if (!m_closed) {
        m_closed = true;
        m_server->connectionClosed(m_number);
    }
    // The socket is a child of this object, so deleting the connection also deletes the socket.
    deleteLater();
}

void LoopbackConnection::onReadyRead()
{
    m_buffer += m_socket->readAll();
    if (!m_busy)
        processNext();
}

void LoopbackConnection::processNext()
{
    if (m_closed || m_buffer.isEmpty())
        return;
    // A TLS hello or other binary talk is no HTTP: hang up at once.
    if (!isTokenChar(m_buffer.at(0))) {
        closeNow();
        deleteLater();
        return;
    }
    // Nothing is parsed until the blank line after the head has arrived; the next readyRead tries
    // again.
    const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (m_buffer.size() > kMaxHead)
            sendErrorAndClose(431);
        return;
    }
    const QByteArray head = m_buffer.left(headEnd);
    const QList<QByteArray> lines = head.split('\n');
    LoopbackRequest req;
    req.connection = m_number;
    // Lines were split on LF only, so trimmed strips the CR of the request line; header lines drop
    // theirs with chopped below.
    req.requestLine = lines.first().trimmed();
    const QList<QByteArray> parts = req.requestLine.split(' ');
    // For example, "GET /a HTTP/1.1" gives three parts, while "GET /a" gives two and is answered
    // with 400.
    if (parts.size() != 3 || !parts.at(2).startsWith("HTTP/")) {
        sendErrorAndClose(400);
        return;
    }
    req.method = parts.at(0);
    req.target = parts.at(1);
    req.version = parts.at(2);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).endsWith('\r') ? lines.at(i).chopped(1) : lines.at(i);
        const qsizetype colon = line.indexOf(':');
        // A header line with no colon, or one that starts with a colon, is malformed.
        if (colon <= 0) {
            sendErrorAndClose(400);
            return;
        }
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        req.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            contentLength = value.toLongLong(&ok);
            if (!ok || contentLength < 0) {
                sendErrorAndClose(400);
                return;
            }
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            // Chunked bodies are not parsed, so any Transfer-Encoding header is refused.
            sendErrorAndClose(411);
            return;
        }
    }
    // Example: a head ending at 40 with Content-Length 10 needs 40+4+10=54 bytes; fewer means the
    // body is still arriving.
    const qsizetype total = headEnd + 4 + contentLength;
    if (m_buffer.size() < total)
        return;
    req.body = m_buffer.mid(headEnd + 4, contentLength);
    req.raw = m_buffer.left(total);
    // Only this request's bytes are removed, so pipelined bytes behind it stay for the next
    // processNext.
    m_buffer.remove(0, total);

    QByteArray target = req.target;
    if (target.startsWith("http://") || target.startsWith("https://")) {
        req.absoluteForm = true;
        const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
        target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    const qsizetype q = target.indexOf('?');
    req.path = q < 0 ? target : target.left(q);
    req.query = q < 0 ? QByteArray() : target.mid(q + 1);

    const QByteArray connection = req.header("Connection").toLower();
    // HTTP/1.0 closes unless it asks for keep-alive; any version closes when its Connection header
    // says close.
    m_clientWantsClose = connection.contains("close") || (req.version == "HTTP/1.0" && !connection.contains("keep-alive"));

    m_response = m_server->answerFor(req);
    // While the answer plays, onReadyRead only buffers new bytes and parses nothing.
    m_busy = true;
    if (m_response.delayMs > 0) {
        // m_timer serves the delay, the drip and the pieces alike; dropping its earlier
        // connections leaves one slot per timeout.
        m_timer.disconnect();
        connect(&m_timer, &QTimer::timeout, this, &LoopbackConnection::play);
        m_timer.start(m_response.delayMs);
    } else {
        play();
    }
}

void LoopbackConnection::play()
{
    if (m_closed)
        return;
    switch (m_response.action) {
    case LoopbackResponse::Action::Hang:
        return;
    case LoopbackResponse::Action::CloseEarly:
        closeNow();
        deleteLater();
        return;
    case LoopbackResponse::Action::Answer:
        break;
    }
    if (!m_response.raw.isEmpty()) {
        m_pieces.clear();
        qsizetype from = 0;
        // Offsets that do not increase or that fall outside the bytes are skipped. For example, 10
        // raw bytes with splitAt {4, 2, 12} give pieces 0–3 and 4–9.
        for (int at : std::as_const(m_response.splitAt)) {
            if (at <= from || at >= m_response.raw.size())
                continue;
            m_pieces << m_response.raw.mid(from, at - from);
            from = at;
        }
        m_pieces << m_response.raw.mid(from);
        // Small pieces go out as they are written, not gathered by the network stack.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_timer.disconnect();
        connect(&m_timer, &QTimer::timeout, this, &LoopbackConnection::sendNextPiece);
        sendNextPiece();
        return;
    }
    // Truncated answers and answers with no length can end only by closing, and a client that
    // asked to close is obeyed.
    const bool closing = m_response.closeAfter || m_response.truncateAt >= 0 || !m_response.contentLength || m_clientWantsClose;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(m_response.status) + ' '
        + (m_response.reason.isEmpty() ? reasonOf(m_response.status) : m_response.reason) + "\r\n";
    for (const auto& h : m_response.headers)
        head += h.first + ": " + h.second + "\r\n";
    // An endless answer never announces a length, since its size has no end.
    if (m_response.contentLength && m_response.endless.isEmpty())
        head += "Content-Length: " + QByteArray::number(m_response.body.size()) + "\r\n";
    if (closing)
        head += "Connection: close\r\n";
    head += "\r\n";
    m_socket->write(head);
    if (!m_response.endless.isEmpty()) {
        m_socket->write(m_response.body);
        // Each time the socket drains, bytesWritten refills the buffer with more of the endless
        // bytes.
        connect(m_socket, &QTcpSocket::bytesWritten, this, &LoopbackConnection::sendEndless);
        sendEndless();
        return;
    }
    // With truncateAt set, Content-Length above announces the whole body, but only the first
    // truncateAt bytes are queued to send.
    m_pending = m_response.truncateAt >= 0 ? m_response.body.left(m_response.truncateAt) : m_response.body;
    if (m_response.dripBytes > 0 && !m_pending.isEmpty()) {
        m_timer.disconnect();
        connect(&m_timer, &QTimer::timeout, this, &LoopbackConnection::sendNextChunk);
        // Even the first chunk waits one interval before it goes out.
        m_timer.start(m_response.dripIntervalMs);
        return;
    }
    m_socket->write(m_pending);
    m_pending.clear();
    answered();
}

void LoopbackConnection::sendNextChunk()
{
    if (m_closed)
        return;
    m_socket->write(m_pending.left(m_response.dripBytes));
    m_socket->flush();
    // qMin keeps the last, shorter chunk in bounds: 10 bytes dripped 4 at a time go out as 4, 4
    // and 2.
    m_pending.remove(0, qMin<qsizetype>(m_response.dripBytes, m_pending.size()));
    if (!m_pending.isEmpty()) {
        m_timer.start(m_response.dripIntervalMs);
        return;
    }
    answered();
}

void LoopbackConnection::sendNextPiece()
{
    if (m_closed)
        return;
    m_socket->write(m_pieces.takeFirst());
    m_socket->flush();
    if (!m_pieces.isEmpty()) {
        // At least 1 ms between pieces, so even an interval of 0 writes each piece in its own
        // timer call.
        m_timer.start(qMax(1, m_response.dripIntervalMs));
        return;
    }
    // A raw answer ends the connection behind its last piece, whatever its header says.
    m_socket->disconnectFromHost();
}

void LoopbackConnection::sendEndless()
{
    // Ends when the client hangs up: disconnected() takes this slot off the socket.
    while (!m_closed && m_socket->bytesToWrite() < kEndlessBuffered)
        m_socket->write(m_response.endless);
}

void LoopbackConnection::answered()
{
    // Same rule as in play, so the Connection: close header that was sent and the actual hang-up
    // agree.
    const bool closing = m_response.closeAfter || m_response.truncateAt >= 0 || !m_response.contentLength || m_clientWantsClose;
    if (closing) {
        // Sends what is buffered, then closes; disconnected() ends this object.
        m_socket->disconnectFromHost();
        return;
    }
    m_busy = false;
    // A request already buffered behind this one is parsed now instead of waiting for more bytes.
    processNext();
}

void LoopbackConnection::sendErrorAndClose(int status)
{
    const QByteArray body = reasonOf(status);
    m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\nContent-Length: "
                    + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // m_busy stays set, so no buffered request is answered while the error goes out and the
    // connection closes.
    m_busy = true;
    m_socket->disconnectFromHost();
}
