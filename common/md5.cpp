/*
 * Computes MD5 digests with its own block routine and returns them as upper-case hex texts over a
 * text's Windows-1252 bytes. md5Digest passes each full 64-byte block to transform, which folds it
 * into a four-word state, and then pads the remainder into one or two final blocks. f_MD5 asks the
 * platform hash service through clsCryptPassword first, and falls back to f_MD5Hex when that gives
 * an empty text. A file-wide flag decides whether the platform route is tried at all.
 */
#include "common/md5.h"

#include "common/clsCryptPassword.h"
#include "common/cp1252.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// f_MD5 reads this on each call, and only the test hook changes it.
bool g_platformRoute = true;

// The 64 per-step additive constants of the RFC 1321 rounds, indexed by step number.
constexpr std::array<std::uint32_t, 64> kT = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Rotation amounts per step: each round of 16 steps repeats its own four amounts four times.
constexpr std::array<int, 64> kS = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// c only takes the values 4 to 23 here, so neither shift reaches 32 bits.
inline std::uint32_t rotl(std::uint32_t x, int c)
{
    return (x << c) | (x >> (32 - c));
}

void transform(std::array<std::uint32_t, 4>& state, const unsigned char* block)
{
    std::uint32_t x[16];
    // Words are read low byte first whatever the host order: the bytes 01 02 03 04 give
    // 0x04030201.
    for (int i = 0; i < 16; ++i)
        x[i] = std::uint32_t(block[i * 4]) | (std::uint32_t(block[i * 4 + 1]) << 8)
            | (std::uint32_t(block[i * 4 + 2]) << 16) | (std::uint32_t(block[i * 4 + 3]) << 24);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // The round decides the function and the message word; step 17 takes word (5*17+1)%16 = 6.
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (b & d) | (c & ~d);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const std::uint32_t next = b + rotl(a + f + kT[i] + x[g], kS[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

QByteArray md5Digest(const QByteArray& bytes)
{
    std::array<std::uint32_t, 4> state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const std::uint64_t size = static_cast<std::uint64_t>(bytes.size());
    std::uint64_t pos = 0;
    // A 130-byte input runs two full blocks here, and pos stops at 128 with 2 bytes left for the
    // tail.
    for (; pos + 64 <= size; pos += 64)
        transform(state, data + pos);

    // The tail, the 0x80 byte, zeros to 56 modulo 64 and the bit length in 64 bits, low byte
    // first: one block, or two when fewer than nine bytes are left in the first.
    unsigned char tail[128] = {};
    const std::size_t rest = static_cast<std::size_t>(size - pos);
    if (rest)
        std::memcpy(tail, data + pos, rest);
    tail[rest] = 0x80;
    // A 60-byte input leaves rest 60, so tailLen is 128 and the 480-bit length goes into bytes
    // 120..127.
    const std::size_t tailLen = rest < 56 ? 64 : 128;
    const std::uint64_t bits = size * 8u;
    for (int i = 0; i < 8; ++i)
        tail[tailLen - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
    transform(state, tail);
    if (tailLen == 128)
        transform(state, tail + 64);

    // The state words are written low byte first, so the first word 0x67452301 would begin the
    // digest with 01 23 45 67.
    QByteArray digest(16, Qt::Uninitialized);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[i * 4 + j] = static_cast<char>(state[i] >> (8 * j));
    return digest;
}

QString f_MD5Hex(const QString& text)
{
    // toHex writes lower-case digits; toUpper turns them into the 32 upper-case ones.
    return QString::fromLatin1(md5Digest(cp1252::encode(text)).toHex().toUpper());
}

QString f_MD5(const QString& text)
{
    QString result;
    if (g_platformRoute) {
        const clsCryptPassword crypt;
        result = crypt.GetPasswordHash(text);
    }
    // Our own routine cannot fail on a one-byte code page, so there is nothing left to report.
    if (result.isEmpty())
        result = f_MD5Hex(text);
    return result;
}

void md5::setPlatformRouteEnabledForTests(bool enabled)
{
    g_platformRoute = enabled;
}
