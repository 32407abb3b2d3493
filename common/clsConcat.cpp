#include "common/clsConcat.h"

#include <algorithm>
#include <limits>

namespace {
constexpr qint64 kMaxBytes = std::numeric_limits<qint32>::max() - 1; // even: whole characters
}

clsConcat::clsConcat()
{
    Clear();
}

void clsConcat::Clear()
{
    m_writePos = 1;
}

bool clsConcat::Concat(const QString& chunk)
{
    const qint64 n = qint64(chunk.size()) * 2;
    const qint64 newEnd = qint64(m_writePos) + n;
    if (newEnd > kMaxBytes)
        return false;
    if (newEnd > m_capacity) {
        // Grow by (new end) filler characters, twice as many bytes; near the 32-bit limit the
        // growth stops at the largest buffer the byte positions can address.
        const qint64 grownBytes = std::min<qint64>(qint64(m_capacity) + 2 * newEnd, kMaxBytes);
        m_buffer.resize(grownBytes / 2, QLatin1Char(' '));
        m_capacity = static_cast<qint32>(m_buffer.size() * 2);
    }
    if (n > 0)
        std::copy(chunk.constBegin(), chunk.constEnd(), m_buffer.data() + (m_writePos - 1) / 2);
    m_writePos = static_cast<qint32>(newEnd);
    return true;
}

qint32 clsConcat::Length() const
{
    return m_writePos / 2;
}

QString clsConcat::Value() const
{
    return QString(m_buffer.constData(), (m_writePos - 1) / 2);
}
