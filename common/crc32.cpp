/*
 * Computes the table-driven reflected CRC-32: a 256-entry table built at compile time feeds a
 * byte-at-a-time loop, and the other overloads end in the pointer version.
 */
#include "common/crc32.h"

#include "common/cp1252.h"

#include <array>
#include <cstdint>

namespace {

// Built at compile time, so there is no first-call flag to race on and nothing to rebuild.
constexpr std::array<std::uint32_t, 256> makeTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t v = n;
        for (int bit = 0; bit < 8; ++bit)
            v = (v & 1u) ? (v >> 1) ^ 0xEDB88320u : (v >> 1);
        table[n] = v;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = makeTable();

} // namespace

qint32 f_CRC32(const char* data, qsizetype size)
{
    // The register starts at all ones and is inverted at the end, so "123456789" gives 0xCBF43926.
    std::uint32_t reg = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        reg = kTable[(reg ^ static_cast<unsigned char>(data[i])) & 0xFFu] ^ (reg >> 8);
    return static_cast<qint32>(~reg);
}

qint32 f_CRC32(const QByteArray& bytes)
{
    return f_CRC32(bytes.constData(), bytes.size());
}

qint32 f_CRC32String(const QString& text)
{
    return f_CRC32(cp1252::encode(text));
}
