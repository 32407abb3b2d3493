#pragma once
// Undoes one coding of an answer body that we can undo (gzip, deflate), fed in the pieces the
// body arrives in. A body that claims a coding and is not in it is refused, never passed on.
//
// - gzip: every member is decoded, one after the other; bytes behind a member that start no
//   member are refused.
// - deflate: sent both with and without its zlib wrapper. The first two bytes decide which,
//   however the pieces split them; the decision is never taken back. Bytes behind the end of
//   the stream are refused.
// - No more than `limit` bytes come out: a body that decodes past it is refused as too large.
#include <QByteArray>

#include <memory>

class HttpClientDecoder {
public:
    enum class Coding { Gzip, Deflate };
    enum class Result { Ok, BadData, TooLarge };

    // The coding a name of a content or transfer coding stands for ("gzip", "x-gzip",
    // "deflate", compared ignoring case); false for one we cannot undo.
    static bool codingOf(const QByteArray& name, Coding& coding);

    HttpClientDecoder(Coding coding, qint64 limit);
    ~HttpClientDecoder();
    HttpClientDecoder(const HttpClientDecoder&) = delete;
    HttpClientDecoder& operator=(const HttpClientDecoder&) = delete;

    // Decodes the next bytes of the coded body and appends what comes out to `out`.
    Result feed(const QByteArray& in, QByteArray& out);
    // The bytes fed so far are a whole coded body: nothing at all, or streams that ended.
    bool complete() const;

private:
    Result inflateSome(const char* data, qsizetype size, QByteArray& out);

    struct Stream;
    std::unique_ptr<Stream> m_stream;
    Coding m_coding;
    qint64 m_limit;
    qint64 m_produced = 0;
    bool m_started = false;    // the inflater runs (for deflate: its form is decided)
    bool m_ended = false;      // the stream (gzip: the last member so far) ended
    bool m_fedAny = false;
    QByteArray m_head;         // deflate: the first byte, while the second is still to come
};
