#pragma once
// CRC-32 as zlib and ISO-HDLC define it (reflected polynomial 0xEDB88320). The language
// module's last line carries this checksum of everything before it.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The checksum's 32 bits held unchanged in a signed integer: a CRC with the top bit set is
// negative, which is how the module file's hex line is compared.
qint32 f_CRC32(const QByteArray& bytes);
qint32 f_CRC32(const char* data, qsizetype size);
// Over the text's Windows-1252 bytes; a character the code page lacks counts as "?".
qint32 f_CRC32String(const QString& text);
