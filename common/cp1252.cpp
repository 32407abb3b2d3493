/*
 * Converts between text and Windows-1252 bytes: code points below 0x80 and from 0xA0 to 0xFF are
 * their own byte, and only bytes 0x80..0x9F go through the kHigh table, looked up in reverse when
 * encoding.
 */
#include "common/cp1252.h"

#include <array>

namespace cp1252 {
namespace {

// Bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

int code(QChar c)
{
    const char16_t u = c.unicode();
    // No table lookup is needed here; U+00E9 gives 0xE9.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // A linear search over the 32 entries, so U+20AC, entry 0, gives 0x80.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u)
            return 0x80 + i;
    return -1;
}

QChar toChar(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(kHigh[byte - 0x80]);
    return QChar(char16_t(byte));
}

QByteArray encode(const QString& text)
{
    QByteArray out;
    // One byte per UTF-16 unit, so the size is known up front; a character beyond U+FFFF is two
    // surrogate units and yields two bytes.
    out.resize(text.size());
    char* p = out.data();
    // Answers run to hundreds of kilobytes, nearly all of them ASCII: those go straight.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            *p++ = char(u);
        } else {
            const int b = code(c);
            *p++ = char(b < 0 ? '?' : b);
        }
    }
    return out;
}

QString decode(const QByteArray& bytes)
{
    // Each byte yields exactly one character, so the string is sized once and filled in place.
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* p = reinterpret_cast<char16_t*>(out.data());
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *p++ = u >= 0x80 && u < 0xA0 ? kHigh[u - 0x80] : char16_t(u);
    }
    return out;
}

} // namespace cp1252
