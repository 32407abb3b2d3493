#pragma once
// Collects many small chunks into one text without copying what it already holds on every
// append: the chunks are written in place into a buffer that grows by more than three times.
#include <QString>
#include <QtGlobal>

class clsConcat {
public:
    clsConcat();

    // Starts again at the front; the buffer is kept for reuse.
    void Clear();
    // Appends the chunk. False, with nothing changed, when the result would outgrow the
    // 32-bit byte positions the builder counts in.
    bool Concat(const QString& chunk);
    // Characters held.
    qint32 Length() const;
    // The text held; the builder is not changed.
    QString Value() const;

    // Byte length of the buffer, filler included.
    qint32 Capacity() const { return m_capacity; }

private:
    QString m_buffer;
    qint32 m_capacity = 0; // bytes
    qint32 m_writePos = 1; // 1-based byte position of the next chunk
};
