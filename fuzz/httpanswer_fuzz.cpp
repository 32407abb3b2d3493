// The answer side of the HTTP client: the input is what a server sends back, read by the
// client's answer reader in one piece, byte by byte, and with the first body bytes in reads of
// their own. However the bytes arrive, the outcome is the same, and a success carries exactly
// the body that a plain reading of the whole answer finds (framing undone, codings undone in
// reverse order); whatever that reading refuses ends in an error.
#include "fuzzsupport.h"

#include "transfer/HttpClientReader.h"

#include <cctype>
#include <zlib.h>

namespace {

// ok and status describe a success; code is the reader's error code, and it stays 0 on success.
struct Outcome {
    bool ok = false;
    qint32 code = 0;
    int status = 0;
    QByteArray body;
};

// --- the client's reader, fed in the given pieces ---

Outcome readInPieces(const QByteArray& answer, const QList<qsizetype>& cuts)
{
    HttpClientReader reader;
    Outcome out;
    qsizetype from = 0;
    // The answer's size is always the last end, so the final piece ends the input. Cuts that go
    // backwards or beyond the answer are skipped, and their bytes join the next piece.
    QList<qsizetype> ends = cuts;
    ends << answer.size();
    for (qsizetype end : std::as_const(ends)) {
        if (end < from || end > answer.size())
            continue;
        reader.append(answer.mid(from, end - from));
        from = end;
        // endOfInput is only signalled once every byte is appended, so an answer framed only by
        // the end of the connection can complete.
        if (from == answer.size())
            reader.endOfInput();
        for (;;) {
            const HttpClientReader::Event e = reader.next();
            if (e == HttpClientReader::Event::NeedMore) {
                // After the end of input, NeedMore would leave the answer undecided, so it breaks
                // a promise.
                FUZZ_CHECK(from < answer.size(), QStringLiteral("the reader wants more after the end"));
                break;
            }
            if (e == HttpClientReader::Event::Header) {
                out.status = reader.status();
                continue;
            }
            if (e == HttpClientReader::Event::Body) {
                out.body += reader.takeBody();
                continue;
            }
            if (e == HttpClientReader::Event::Complete) {
                out.ok = true;
                out.body += reader.takeBody();
                // Complete must repeat on a further next().
                FUZZ_CHECK(reader.next() == HttpClientReader::Event::Complete, QStringLiteral("complete twice"));
                return out;
            }
            // Any other event is an error. Body and status are cleared so that comparisons between
            // splits hinge on the error code alone.
            out.code = reader.errorCode();
            FUZZ_CHECK(out.code != 0 && !reader.errorText().isEmpty(), QStringLiteral("an error without code or text"));
            out.body.clear();
            out.status = 0;
            return out;
        }
    }
    fuzz::fail("complete or error", QStringLiteral("the reader ended neither complete nor in an error"));
}

// --- the reference reading of the whole answer ---

constexpr qint64 kLimit = HttpClientReader::kMaxBodyBytes;

// The whole of one zlib stream from `in` at `at` (windowBits as zlib takes them); false when
// the bytes are no such stream or it does not end. `at` moves behind the stream.
bool inflateOne(const QByteArray& in, qsizetype& at, int windowBits, QByteArray& out)
{
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData() + at));
    z.avail_in = uInt(in.size() - at);
    int ret = Z_OK;
    QByteArray buffer(65536, '\0');
    // Z_FINISH into a fixed 64 KiB buffer. Z_BUF_ERROR with the buffer full means more output is
    // pending and the loop goes on. Z_BUF_ERROR with room left means the input ran out before the
    // stream's end, which ends in false.
    while (ret == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_out = uInt(buffer.size());
        ret = inflate(&z, Z_FINISH);
        out.append(buffer.constData(), buffer.size() - qsizetype(z.avail_out));
        // Growing past the reader's body limit is forced into an error.
        if (out.size() > kLimit)
            ret = Z_MEM_ERROR;
        else if (ret == Z_BUF_ERROR && z.avail_out == 0)
            ret = Z_OK; // only the output was full
    }
    // at now points at the first byte the stream did not consume, e.g. the next gzip member.
    at = in.size() - qsizetype(z.avail_in);
    inflateEnd(&z);
    return ret == Z_STREAM_END;
}

bool undo(const QByteArray& coding, const QByteArray& in, QByteArray& out)
{
    out.clear();
    // An empty coded body decodes to an empty body without any stream.
    if (in.isEmpty())
        return true;
    qsizetype at = 0;
    if (coding == "deflate") {
        if (in.size() < 2)
            return false;
        const uint cmf = uchar(in[0]);
        const uint flg = uchar(in[1]);
        // A zlib wrapper is recognised by method 8, a window field below 8 and a header check that
        // is a multiple of 31. For example 0x78 0x9C gives 30876 = 31 × 996, so windowBits is 15;
        // otherwise the data is taken as raw deflate (-15). The stream must use every byte.
        const bool wrapped = (cmf & 15) == 8 && (cmf >> 4) < 8 && (cmf * 256 + flg) % 31 == 0;
        return inflateOne(in, at, wrapped ? 15 : -15, out) && at == in.size();
    }
    // gzip: one member after the other up to the last byte.
    while (at < in.size()) {
        QByteArray member;
        if (!inflateOne(in, at, 31, member))
            return false;
        out += member;
        if (out.size() > kLimit)
            return false;
    }
    return true;
}

// Matches header names case-insensitively; name must be given in lower case. Comma lists from all
// matching lines are joined in order, trimmed and lowered, and empty elements are dropped. present
// is set even when only empty values were found.
QList<QByteArray> elements(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name, bool& present)
{
    QList<QByteArray> out;
    present = false;
    for (const auto& h : headers) {
        if (h.first.toLower() != name)
            continue;
        present = true;
        for (const QByteArray& e : h.second.split(','))
            if (!e.trimmed().isEmpty())
                out << e.trimmed().toLower();
    }
    return out;
}

Outcome reference(const QByteArray& a)
{
    Outcome fail;
    fail.ok = false;
    qsizetype pos = 0;
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    for (;;) {
        // A header block ends at the first empty line (LF or CRLF line ends).
        qsizetype blockEnd = -1;
        qsizetype behind = -1;
        // A block ends where an LF is followed by LF or by CR LF. blockEnd is that LF, and behind
        // is the first byte after the empty line.
        for (qsizetype i = a.indexOf('\n', pos); i >= 0 && behind < 0; i = a.indexOf('\n', i + 1)) {
            if (a.mid(i + 1, 1) == "\n")
                blockEnd = i, behind = i + 2;
            else if (a.mid(i + 1, 2) == "\r\n")
                blockEnd = i, behind = i + 3;
        }
        // No empty line, or a block over 256 KiB, fails.
        if (behind < 0 || behind - pos > 256 * 1024)
            return fail;
        QList<QByteArray> lines = a.mid(pos, blockEnd - pos).split('\n');
        pos = behind;
        for (QByteArray& l : lines)
            if (l.endsWith('\r'))
                l.chop(1);
        const QByteArray statusLine = lines.takeFirst();
        if (!statusLine.startsWith("HTTP/1."))
            return fail;
        // The code is the second blank-separated field and must be exactly three digits, the first
        // not 0.
        const QByteArray code = statusLine.split(' ').value(1);
        if (code.size() != 3 || code[0] < '1' || code[0] > '9' || code[1] < '0' || code[1] > '9' || code[2] < '0'
            || code[2] > '9')
            return fail;
        status = code.toInt();
        if (status == 101)
            return fail;
        // Interim 1xx blocks are skipped and the next block is read. Only the final block's
        // headers are kept, because headers are collected after this point.
        if (status < 200)
            continue;
        for (const QByteArray& l : std::as_const(lines)) {
            // A line starting with a blank or tab continues the previous header after one blank. A
            // line without a colon after a name is ignored.
            if (!headers.isEmpty() && (l.startsWith(' ') || l.startsWith('\t')))
                headers.last().second += ' ' + l.trimmed();
            else if (l.indexOf(':') > 0)
                headers.append({l.left(l.indexOf(':')).trimmed(), l.mid(l.indexOf(':') + 1).trimmed()});
        }
        break;
    }

    bool present = false;
    QList<QByteArray> codings;
    // Unknown content codings fail; "identity" is dropped and "x-gzip" is taken as gzip.
    for (const QByteArray& c : elements(headers, "content-encoding", present)) {
        if (c == "x-gzip")
            codings << "gzip";
        else if (c == "gzip" || c == "deflate")
            codings << c;
        else if (c != "identity")
            return fail;
    }
    const QList<QByteArray> transfer = elements(headers, "transfer-encoding", present);
    const bool chunked = present;
    if (chunked) {
        // Chunked must be the last transfer coding. The codings before it are appended after the
        // content codings, and "identity" is refused here. Example: Content-Encoding gzip with
        // Transfer-Encoding "deflate, chunked" gives [gzip, deflate], and deflate is undone first.
        if (transfer.isEmpty() || transfer.last() != "chunked")
            return fail;
        for (const QByteArray& c : transfer.first(transfer.size() - 1)) {
            if (c == "x-gzip")
                codings << "gzip";
            else if (c == "gzip" || c == "deflate")
                codings << c;
            else
                return fail;
        }
    }
    if (codings.size() > 8)
        return fail;
    qint64 length = -1;
    const QList<QByteArray> lengths = elements(headers, "content-length", present);
    // Content-Length counts only without chunked framing. Each value must be 1–18 digits, and all
    // values must agree numerically, so "5, 05" passes as 5.
    if (!chunked && present) {
        if (lengths.isEmpty())
            return fail;
        for (const QByteArray& v : lengths) {
            if (v.size() > 18 || v.isEmpty() || v.count('0') + v.count('1') + v.count('2') + v.count('3') + v.count('4')
                                                         + v.count('5') + v.count('6') + v.count('7') + v.count('8')
                                                         + v.count('9')
                                                     != v.size())
                return fail;
            if (v.toLongLong() != lengths.first().toLongLong())
                return fail;
        }
        length = lengths.first().toLongLong();
    }

    QByteArray body;
    // These cases have no body even when chunked framing is named; no chunk lines are read.
    if (status == 204 || status == 304 || length == 0) {
        // no body
    } else if (chunked) {
        for (;;) {
            const qsizetype eol = a.indexOf('\n', pos);
            if (eol < 0 || eol - pos > 4096)
                return fail;
            QByteArray line = a.mid(pos, eol - pos);
            pos = eol + 1;
            if (line.endsWith('\r'))
                line.chop(1);
            // Chunk extensions after ';' are dropped. The size must then be 1–15 hex digits.
            if (line.contains(';'))
                line = line.left(line.indexOf(';'));
            line = line.trimmed();
            bool hex = !line.isEmpty() && line.size() <= 15;
            for (char c : std::as_const(line))
                hex = hex && std::isxdigit(uchar(c));
            if (!hex)
                return fail;
            const qint64 size = line.toLongLong(nullptr, 16);
            // The last chunk is followed by trailer lines, which are skipped up to an empty line
            // (bare LF or CR LF).
            if (size == 0) {
                // Trailer lines up to an empty one.
                for (;;) {
                    const qsizetype end = a.indexOf('\n', pos);
                    if (end < 0 || end - pos > 4096)
                        return fail;
                    const QByteArray trailer = a.mid(pos, end - pos);
                    pos = end + 1;
                    if (trailer.isEmpty() || trailer == "\r")
                        break;
                }
                break;
            }
            if (a.size() - pos < size)
                return fail;
            body += a.mid(pos, qsizetype(size));
            pos += qsizetype(size);
            // Each chunk's data must be followed by CR LF or LF.
            if (a.mid(pos, 2) == "\r\n")
                pos += 2;
            else if (a.mid(pos, 1) == "\n")
                pos += 1;
            else
                return fail;
        }
    } else if (length > 0) {
        if (a.size() - pos < length)
            return fail;
        body = a.mid(pos, qsizetype(length));
    } else {
        // Neither length nor chunked framing: the body runs to the end of input.
        body = a.mid(pos);
    }
    // Codings are undone from the last applied to the first.
    for (qsizetype i = codings.size(); i-- > 0;) {
        QByteArray decoded;
        if (!undo(codings[i], body, decoded))
            return fail;
        body = decoded;
    }
    if (body.size() > kLimit)
        return fail;
    Outcome ok;
    ok.ok = true;
    ok.status = status;
    ok.body = body;
    return ok;
}

QString describe(const char* how, const Outcome& o)
{
    return QStringLiteral("%1: ok %2 code %3 status %4, %5 body bytes")
        .arg(QString::fromLatin1(how))
        .arg(o.ok)
        .arg(o.code)
        .arg(o.status)
        .arg(o.body.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    const QByteArray answer = fuzz::bytes(data, size);

    const Outcome whole = readInPieces(answer, {});
    const Outcome expected = reference(answer);
    // Only success and failure are compared with the reference; its error codes are not modelled.
    FUZZ_CHECK(whole.ok == expected.ok, describe("reader", whole) + QLatin1Char('\n') + describe("reference", expected));
    if (whole.ok) {
        FUZZ_CHECK(whole.status == expected.status && whole.body == expected.body,
                   describe("reader", whole) + QLatin1Char('\n') + describe("reference", expected));
    }

    // The same answer in other pieces: byte by byte, and the first body bytes on their own.
    QList<QList<qsizetype>> splits;
    QList<qsizetype> bytewise;
    // Bytewise cuts are only made for answers up to 4096 bytes. A larger answer gets an empty cut
    // list here, which is read in one piece again.
    for (qsizetype i = 1; i < answer.size() && answer.size() <= 4096; ++i)
        bytewise << i;
    splits << bytewise;
    // Without "\r\n\r\n", lastIndexOf gives -1 and bodyAt is 3, so the body splits are skipped.
    const qsizetype bodyAt = answer.lastIndexOf("\r\n\r\n") + 4;
    if (bodyAt >= 4) {
        for (qsizetype k = 1; k <= 3; ++k)
            splits << QList<qsizetype>{bodyAt + k};
        // Cuts at bodyAt through bodyAt+3 give the first three body bytes as one-byte pieces.
        splits << QList<qsizetype>{bodyAt, bodyAt + 1, bodyAt + 2, bodyAt + 3};
    }
    for (const QList<qsizetype>& cuts : std::as_const(splits)) {
        const Outcome pieces = readInPieces(answer, cuts);
        // Every split must match the one-piece reading exactly, error code included.
        FUZZ_CHECK(pieces.ok == whole.ok && pieces.code == whole.code && pieces.status == whole.status
                       && pieces.body == whole.body,
                   describe("in one piece", whole) + QLatin1Char('\n') + describe("in pieces", pieces)
                       + QStringLiteral(", first cut at %1").arg(cuts.value(0)));
    }
    return 0;
}
