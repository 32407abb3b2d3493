/*
 * Turns the raw bytes of one HTTP/1.x answer into its status, headers and decoded body, step by
 * step as they arrive. The caller feeds bytes with append(), marks the end of the connection with
 * endOfInput(), and calls next(), which answers with NeedMore, Header, Body, Complete or Error;
 * decoded body bytes are collected with takeBody(). next() walks a phase machine (Header, Body,
 * Complete, Failed): the header block is parsed and its framing read, then readBody() strips the
 * length or chunk framing and take() runs the bytes through the decoders. Every failure goes
 * through fail(), which leaves the reader in Failed with an error number and text.
 */
#include "transfer/HttpClientReader.h"

#include "transfer/HttpClient.h"
#include "transfer/HttpClientDecoder.h"

namespace {

// Longest answer header and chunk-size line we read before calling the answer broken.
constexpr qsizetype kMaxHeaderBytes = 256 * 1024;
constexpr qsizetype kMaxChunkLine = 4096;
// More codings than any server applies are a sign of an answer built to keep us busy.
constexpr int kMaxCodings = 8;

// Position behind the blank line that ends a header block (CRLF or bare LF line ends); -1 while
// the block is incomplete. `end` receives where the block's text ends.
qsizetype headerBlockEnd(const QByteArray& in, qsizetype& end)
{
    // Each newline is tested for a following empty line, bare or CRLF. For "HTTP/1.1 200
    // OK\r\n\r\n" the first newline sits at 16 and is followed by CR and LF, so end becomes 16 and
    // 19 is returned; the block text keeps its trailing CR, which the line parser drops.
    for (qsizetype i = in.indexOf('\n'); i >= 0; i = in.indexOf('\n', i + 1)) {
        if (i + 1 < in.size() && in.at(i + 1) == '\n') {
            end = i;
            return i + 2;
        }
        if (i + 2 < in.size() && in.at(i + 1) == '\r' && in.at(i + 2) == '\n') {
            end = i;
            return i + 3;
        }
    }
    return -1;
}

bool parseHex(const QByteArray& text, qint64& out)
{
    // At most 15 hex digits keep the value below 2^60, so the sum never overflows qint64.
    if (text.isEmpty() || text.size() > 15)
        return false;
    out = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        out = out * 16 + d;
    }
    return true;
}

bool isDigits(const QByteArray& text)
{
    // At most 18 decimal digits stay below 10^18, within qint64, so toLongLong cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool hasHeader(const QList<HttpClientReader::Header>& headers, const char* name)
{
    for (const HttpClientReader::Header& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The elements of a header that is a comma-separated list, over all its lines, in order; empty
// elements left out.
QList<QByteArray> listOf(const QList<HttpClientReader::Header>& headers, const char* name)
{
    QList<QByteArray> out;
    for (const HttpClientReader::Header& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // A value such as "gzip, , chunked" yields gzip and chunked; lines of the same name are
        // read in the order they came.
        for (const QByteArray& part : h.second.split(',')) {
            const QByteArray element = part.trimmed();
            if (!element.isEmpty())
                out << element;
        }
    }
    return out;
}

} // namespace

HttpClientReader::HttpClientReader() = default;
HttpClientReader::~HttpClientReader() = default;

void HttpClientReader::reset()
{
    // Returns every field to its state before any answer, dropping the decoders, so the next
    // answer starts from nothing.
    m_phase = Phase::Header;
    m_in.clear();
    m_eof = false;
    m_sawBytes = false;
    m_status = 0;
    m_reason.clear();
    m_headers.clear();
    m_announced = -1;
    m_chunked = false;
    m_bodyLeft = -1;
    m_chunkLeft = -1;
    m_chunkTrailer = false;
    m_bodyEnded = false;
    m_decoders.clear();
    m_codingNames.clear();
    m_received = 0;
    m_stored = 0;
    m_body.clear();
    m_errorCode = 0;
    m_errorText.clear();
}

void HttpClientReader::append(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    // Bytes arriving after the answer completed or failed are dropped, but they still count as
    // seen for the cut-short text.
    m_sawBytes = true;
    if (m_phase == Phase::Header || m_phase == Phase::Body)
        m_in += bytes;
}

void HttpClientReader::endOfInput()
{
    // Only a flag; next() decides whether the end came too early.
    m_eof = true;
}

QByteArray HttpClientReader::takeBody()
{
    QByteArray out;
    // Swapping hands over the decoded bytes so far and leaves m_body empty; m_stored keeps
    // counting, so the size limit covers the whole body rather than each piece.
    out.swap(m_body);
    return out;
}

HttpClientReader::Event HttpClientReader::fail(qint32 code, const QString& text)
{
    // Clearing the input stops all further parsing: append() no longer stores bytes and next()
    // keeps returning Error.
    m_phase = Phase::Failed;
    m_in.clear();
    m_errorCode = code;
    m_errorText = text;
    return Event::Error;
}

HttpClientReader::Event HttpClientReader::protocolError(const QString& detail)
{
    return fail(HttpClient::ErrProtocol, QStringLiteral("HTTP-Protokollfehler (%1)").arg(detail));
}

HttpClientReader::Event HttpClientReader::tooLarge()
{
    // The limit is shown in megabytes: the shift by 20 divides by 1024 * 1024.
    return fail(HttpClient::ErrProtocol, QStringLiteral("Antwort zu groß (mehr als %1 MB)").arg(kMaxBodyBytes >> 20));
}

HttpClientReader::Event HttpClientReader::cutShort()
{
    // Reported with the connection-reset number; the text tells whether anything at all had
    // arrived.
    return fail(HttpClient::ErrConnectionReset,
                QStringLiteral("Verbindung vom Server vorzeitig geschlossen")
                    + (m_sawBytes ? QStringLiteral(" (Antwort unvollständig)") : QStringLiteral(" (keine Antwort)")));
}

HttpClientReader::Event HttpClientReader::next()
{
    for (;;) {
        switch (m_phase) {
        case Phase::Header: {
            // The status line is checked as soon as its line end is in, without waiting for the
            // whole block.
            const qsizetype firstLine = m_in.indexOf('\n');
            if (firstLine >= 0 && !m_in.startsWith("HTTP/1."))
                return protocolError(QStringLiteral("ungültige Statuszeile vom Server"));
            qsizetype blockEnd = -1;
            const qsizetype behind = headerBlockEnd(m_in, blockEnd);
            // The same limit whether the block came whole or in pieces.
            if ((behind < 0 ? m_in.size() : behind) > kMaxHeaderBytes)
                return protocolError(QStringLiteral("Antwortkopf zu lang"));
            if (behind < 0)
                return m_eof ? cutShort() : Event::NeedMore;
            // The header text is cut out and removed together with its blank line, so m_in then
            // starts with the body, or with the next answer behind an interim one.
            const QByteArray block = m_in.left(blockEnd);
            m_in.remove(0, behind);
            bool interim = false;
            if (!parseHeaderBlock(block, interim))
                return Event::Error;
            // The real answer's header may already be in m_in, so the loop parses it without
            // waiting for more bytes.
            if (interim)
                continue;
            if (!readFraming())
                return Event::Error;
            m_phase = Phase::Body;
            // The header is reported before any body byte is read, so the caller can look at the
            // status and announced size first.
            return Event::Header;
        }
        case Phase::Body:
            if (m_bodyEnded)
                return endOfBody();
            if (m_in.isEmpty()) {
                if (!m_eof)
                    return Event::NeedMore;
                // m_bodyLeft is still positive here, since a length of 0 ends the body in
                // readFraming; a known length or chunking unfinished at the end of input means the
                // answer was cut short.
                if (m_chunked || m_bodyLeft >= 0)
                    return cutShort();
                // A body without length or chunks ends with the connection.
                m_bodyEnded = true;
                return endOfBody();
            }
            {
                const qsizetype before = m_in.size();
                if (!readBody())
                    return Event::Error;
                // Any consumed input counts as a Body event even when decoding produced nothing
                // yet.
                if (m_in.size() < before)
                    return Event::Body;
                // Only the start of a chunk line, waiting for its end.
                if (m_eof)
                    return cutShort();
                return Event::NeedMore;
            }
        case Phase::Complete:
            return Event::Complete;
        case Phase::Failed:
            return Event::Error;
        }
    }
}

bool HttpClientReader::parseHeaderBlock(const QByteArray& block, bool& interim)
{
    QList<QByteArray> lines = block.split('\n');
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    const QByteArray statusLine = lines.takeFirst();
    const QList<QByteArray> parts = statusLine.split(' ');
    bool ok = false;
    // The code must be exactly three characters after the first space: "HTTP/1.1 404 Not Found"
    // gives 404, while a missing code or a double space leaves ok false.
    const int status = parts.size() >= 2 && parts.at(1).size() == 3 ? parts.at(1).toInt(&ok) : 0;
    if (!ok || status < 100 || !statusLine.startsWith("HTTP/1.")) {
        protocolError(QStringLiteral("ungültige Statuszeile vom Server"));
        return false;
    }
    if (status == 101) {
        // We never ask to switch protocols; what follows is no answer of ours.
        protocolError(QStringLiteral("unerwarteter Protokollwechsel 101"));
        return false;
    }
    // An interim answer (100 Continue) is followed by the real one.
    interim = status < 200;
    if (interim)
        return true;
    // The reason is everything behind the second space, "Not Found" in that example; a line with
    // no second space has an empty reason.
    const qsizetype reasonAt = statusLine.indexOf(' ', statusLine.indexOf(' ') + 1);
    m_reason = reasonAt < 0 ? QString() : QString::fromLatin1(statusLine.mid(reasonAt + 1));
    m_status = status;
    m_headers.clear();
    for (const QByteArray& l : std::as_const(lines)) {
        // A line that begins with a space or tab continues the previous header, joined to it with
        // one space.
        if (!m_headers.isEmpty() && (l.startsWith(' ') || l.startsWith('\t'))) {
            m_headers.last().second += ' ' + l.trimmed();
            continue;
        }
        const qsizetype colon = l.indexOf(':');
        // Lines with no colon, or with an empty name, are skipped rather than refused.
        if (colon <= 0)
            continue;
        m_headers.append({l.left(colon).trimmed(), l.mid(colon + 1).trimmed()});
    }
    return true;
}

bool HttpClientReader::readFraming()
{
    // The codings in the order they were applied: content codings, then transfer codings.
    QList<QByteArray> codings;
    // identity is no coding and is left out; any other coding the decoder does not know refuses
    // the answer.
    for (const QByteArray& name : listOf(m_headers, "Content-Encoding")) {
        if (name.compare("identity", Qt::CaseInsensitive) == 0)
            continue;
        HttpClientDecoder::Coding coding;
        if (!HttpClientDecoder::codingOf(name, coding)) {
            protocolError(QStringLiteral("nicht unterstützte Inhaltskodierung %1").arg(QString::fromLatin1(name)));
            return false;
        }
        codings << name;
    }
    if (hasHeader(m_headers, "Transfer-Encoding")) {
        const QList<QByteArray> transfer = listOf(m_headers, "Transfer-Encoding");
        const auto refuse = [this, &transfer]() {
            protocolError(QStringLiteral("nicht unterstützte Transfer-Kodierung %1")
                              .arg(QString::fromLatin1(transfer.join(", "))));
            return false;
        };
        // chunked must be the last transfer coding, since only it says where the body ends; the
        // ones before it must be gzip or deflate, so identity or a repeated chunked is refused as
        // well.
        if (transfer.isEmpty() || transfer.last().compare("chunked", Qt::CaseInsensitive) != 0)
            return refuse();
        for (qsizetype i = 0; i + 1 < transfer.size(); ++i) {
            HttpClientDecoder::Coding coding;
            if (!HttpClientDecoder::codingOf(transfer.at(i), coding))
                return refuse();
            codings << transfer.at(i);
        }
        m_chunked = true;
    }
    if (codings.size() > kMaxCodings) {
        protocolError(QStringLiteral("zu viele Kodierungen"));
        return false;
    }
    // One decoder per coding, in the order applied; take() runs them from the last back to the
    // first. Every name here passed codingOf already, so the Gzip default is always overwritten.
    for (const QByteArray& name : std::as_const(codings)) {
        HttpClientDecoder::Coding coding = HttpClientDecoder::Coding::Gzip;
        HttpClientDecoder::codingOf(name, coding);
        m_decoders.push_back(std::make_unique<HttpClientDecoder>(coding, kMaxBodyBytes));
        m_codingNames << name;
    }

    m_bodyLeft = -1;
    // Content-Length counts only without chunking. Repeated values, on one line or several, must
    // all be digits and equal: "42, 42" gives 42, while "42, 43" or "-1" is refused.
    if (!m_chunked && hasHeader(m_headers, "Content-Length")) {
        const QList<QByteArray> values = listOf(m_headers, "Content-Length");
        bool ok = !values.isEmpty();
        for (const QByteArray& v : values)
            ok = ok && isDigits(v) && v.toLongLong() == values.first().toLongLong();
        if (!ok) {
            protocolError(QStringLiteral("ungültige Content-Length"));
            return false;
        }
        m_bodyLeft = values.first().toLongLong();
    }
    // The announced size is the length on the wire, which equals the body only when nothing is
    // decoded and there are no chunks.
    m_announced = (m_decoders.empty() && !m_chunked) ? m_bodyLeft : -1;
    // 204 and 304 carry no body, whatever their header says.
    if (m_status == 204 || m_status == 304 || m_bodyLeft == 0) {
        m_bodyEnded = true;
        return true;
    }
    // A body announced beyond the limit would be refused anyway; reading it up to the limit
    // first only costs the time and memory the limit is there to save. Coded or not, the
    // length counts the bytes on the wire.
    if (m_bodyLeft > kMaxBodyBytes) {
        tooLarge();
        return false;
    }
    return true;
}

// Body bytes read off the wire. A coded body may decode to nothing at all (empty stored
// blocks, endless chunk trailers), so the stored size alone would never end it.
bool HttpClientReader::received(qint64 bytes)
{
    // Example: the chunk "5\r\nhello\r\n" counts ten bytes here, though only five of them reach
    // take().
    m_received += bytes;
    if (m_received > kMaxBodyBytes) {
        tooLarge();
        return false;
    }
    return true;
}

bool HttpClientReader::take(const QByteArray& raw)
{
    QByteArray data = raw;
    // Each decoder's output is the next one's input. A decoder with nothing to give yet passes an
    // empty array on, which the next one accepts without starting.
    for (std::size_t i = m_decoders.size(); i-- > 0;) {
        QByteArray out;
        switch (m_decoders[i]->feed(data, out)) {
        case HttpClientDecoder::Result::Ok:
            break;
        case HttpClientDecoder::Result::BadData:
            protocolError(QStringLiteral("Inhalt nicht im angegebenen Format %1")
                              .arg(QString::fromLatin1(m_codingNames.at(qsizetype(i)))));
            return false;
        case HttpClientDecoder::Result::TooLarge:
            tooLarge();
            return false;
        }
        data.swap(out);
    }
    // The decoded size has its own limit, checked before the bytes are added.
    m_stored += data.size();
    if (m_stored > kMaxBodyBytes) {
        tooLarge();
        return false;
    }
    m_body += data;
    return true;
}

bool HttpClientReader::readBody()
{
    if (!m_chunked) {
        QByteArray bytes;
        bytes.swap(m_in);
        // Bytes behind an announced length are dropped: with 10 left and 15 in, 10 are taken, the
        // body ends and m_bodyLeft reaches 0.
        if (m_bodyLeft >= 0 && bytes.size() >= m_bodyLeft) {
            bytes.truncate(qsizetype(m_bodyLeft));
            m_bodyEnded = true;
        }
        if (m_bodyLeft >= 0)
            m_bodyLeft -= bytes.size();
        return received(bytes.size()) && take(bytes);
    }

    for (;;) {
        // m_chunkLeft is -1 while a size line is expected, above 0 while chunk data is left, and
        // -2 while the line end behind the data is expected; m_chunkTrailer marks the trailer
        // lines after the last chunk.
        if (m_chunkTrailer || m_chunkLeft == -1) {
            const qsizetype eol = m_in.indexOf('\n');
            // The length limit applies while the line is still unfinished too, so a line that
            // never ends cannot grow the buffer past it.
            if ((eol < 0 ? m_in.size() : eol) > kMaxChunkLine) {
                protocolError(QStringLiteral("ungültiger Chunk"));
                return false;
            }
            // An unfinished line stays in m_in; next() sees that nothing was consumed and waits
            // for more bytes.
            if (eol < 0)
                return true;
            if (!received(eol + 1))
                return false;
            QByteArray line = m_in.left(eol);
            m_in.remove(0, eol + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            // Trailer fields are read and ignored; the empty line that ends them ends the body,
            // and whatever follows it is dropped.
            if (m_chunkTrailer) {
                if (line.isEmpty()) {
                    m_in.clear();
                    m_bodyEnded = true;
                    return true;
                }
                continue;
            }
            const qsizetype semicolon = line.indexOf(';');
            qint64 size = 0;
            // Chunk extensions behind ';' are ignored: "1a;name=x" gives 26.
            if (!parseHex((semicolon < 0 ? line : line.left(semicolon)).trimmed(), size)) {
                protocolError(QStringLiteral("ungültige Chunk-Länge"));
                return false;
            }
            if (size == 0)
                m_chunkTrailer = true;
            else
                m_chunkLeft = size;
            continue;
        }
        if (m_chunkLeft > 0) {
            if (m_in.isEmpty())
                return true;
            // A chunk may span many reads; only what has arrived so far is taken.
            const qsizetype n = qsizetype(qMin<qint64>(m_chunkLeft, m_in.size()));
            if (!received(n) || !take(m_in.left(n)))
                return false;
            m_in.remove(0, n);
            m_chunkLeft -= n;
            if (m_chunkLeft == 0)
                m_chunkLeft = -2;
            continue;
        }
        // -2: the line end behind a chunk's data.
        if (m_in.startsWith("\r\n") || m_in.startsWith('\n')) {
            const qsizetype end = m_in.startsWith('\n') ? 1 : 2;
            if (!received(end))
                return false;
            m_in.remove(0, end);
        } else if (m_in.isEmpty() || m_in == "\r") {
            return true;
        } else {
            protocolError(QStringLiteral("Chunk ohne Zeilenende"));
            return false;
        }
        m_chunkLeft = -1;
    }
}

HttpClientReader::Event HttpClientReader::endOfBody()
{
    // A coded body must end where its coding says it ends; an empty one has nothing to end.
    for (std::size_t i = m_decoders.size(); i-- > 0;) {
        // Checked from the last-applied coding inward; a decoder that was never fed counts as
        // complete, so a 204 with a Content-Encoding passes.
        if (!m_decoders[i]->complete())
            return protocolError(QStringLiteral("Inhalt %1 unvollständig")
                                     .arg(QString::fromLatin1(m_codingNames.at(qsizetype(i)))));
    }
    m_phase = Phase::Complete;
    // Bytes behind the body are discarded.
    m_in.clear();
    return Event::Complete;
}
