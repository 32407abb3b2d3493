/*
 * Undoes gzip or deflate with zlib on a body that arrives in pieces, capping the decoded output.
 * feed() sets the inflater up on the first non-empty piece, choosing the gzip wrapper or, for
 * deflate, the wrapped or raw form from the first two bytes; later pieces go straight to
 * inflateSome(), which drains zlib through a local buffer into the caller's output.
 */
#include "transfer/HttpClientDecoder.h"

#include <zlib.h>

struct HttpClientDecoder::Stream {
    z_stream z{};
    bool ready = false;
    ~Stream()
    {
        // inflateEnd runs only when inflateInit2 succeeded.
        if (ready)
            inflateEnd(&z);
    }
};

namespace {

// The two bytes a zlib wrapper begins with: method 8 (deflate), a window of at most 32 KB and
// the check that makes both a multiple of 31.
bool isZlibHeader(unsigned char cmf, unsigned char flg)
{
    return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && ((unsigned(cmf) << 8) | flg) % 31 == 0;
}

} // namespace

bool HttpClientDecoder::codingOf(const QByteArray& name, Coding& coding)
{
    const QByteArray n = name.toLower();
    if (n == "gzip" || n == "x-gzip") {
        coding = Coding::Gzip;
        return true;
    }
    if (n == "deflate") {
        coding = Coding::Deflate;
        return true;
    }
    return false;
}

HttpClientDecoder::HttpClientDecoder(Coding coding, qint64 limit)
    : m_stream(std::make_unique<Stream>()), m_coding(coding), m_limit(limit)
{
}

HttpClientDecoder::~HttpClientDecoder() = default;

bool HttpClientDecoder::complete() const
{
    // A fed body whose stream has not ended is incomplete, even when all it holds is a single
    // deflate byte kept in m_head.
    return !m_fedAny || m_ended;
}

HttpClientDecoder::Result HttpClientDecoder::feed(const QByteArray& in, QByteArray& out)
{
    // Empty pieces neither start the inflater nor mark the body as fed.
    if (in.isEmpty())
        return Result::Ok;
    m_fedAny = true;
    if (m_started)
        return inflateSome(in.constData(), in.size(), out);

    int windowBits = MAX_WBITS + 16;
    QByteArray bytes = in;
    if (m_coding == Coding::Deflate) {
        bytes = m_head + in;
        if (bytes.size() < 2) {
            m_head = bytes;
            return Result::Ok;
        }
        m_head.clear();
        // MAX_WBITS reads the zlib wrapper and negative bits read raw deflate; for gzip, the
        // MAX_WBITS + 16 set above accepts the gzip wrapper only.
        windowBits = isZlibHeader(uchar(bytes.at(0)), uchar(bytes.at(1))) ? MAX_WBITS : -MAX_WBITS;
    }
    m_stream->ready = inflateInit2(&m_stream->z, windowBits) == Z_OK;
    if (!m_stream->ready)
        return Result::BadData;
    m_started = true;
    return inflateSome(bytes.constData(), bytes.size(), out);
}

HttpClientDecoder::Result HttpClientDecoder::inflateSome(const char* data, qsizetype size, QByteArray& out)
{
    z_stream& z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(size);
    char buffer[16384];
    bool outputFull = false;
    // A full buffer may leave output pending in zlib, so the loop runs again even once the input
    // is used up.
    while (z.avail_in > 0 || outputFull) {
        if (m_ended) {
            // Only a further gzip member may follow the end of one.
            if (m_coding != Coding::Gzip || inflateReset(&z) != Z_OK)
                return Result::BadData;
            m_ended = false;
        }
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        const int ret = inflate(&z, Z_NO_FLUSH);
        const qsizetype got = qsizetype(sizeof buffer - z.avail_out);
        outputFull = z.avail_out == 0;
        if (got > 0) {
            m_produced += got;
            // Checked before appending, so out never gets the bytes that pass the limit.
            if (m_produced > m_limit)
                return Result::TooLarge;
            out.append(buffer, got);
        }
        if (ret == Z_STREAM_END) {
            m_ended = true;
            outputFull = false;
            continue;
        }
        if (ret == Z_BUF_ERROR)
            break; // nothing more to do before further bytes come
        if (ret != Z_OK)
            return Result::BadData;
    }
    return Result::Ok;
}
