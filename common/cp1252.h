#pragma once
// Windows-1252: the one codec for every file, settings value, log line, request body and
// URL-encoded value. One byte a character, no byte-order mark.
#include <QByteArray>
#include <QChar>
#include <QString>

namespace cp1252 {

// The cp1252 code of a character, or -1 when the code page has none for it.
int code(QChar c);
// The character of a byte. The five bytes the code page leaves unassigned map to the C1
// control of the same number, so every byte sequence round-trips.
QChar toChar(unsigned char byte);

// A character with no cp1252 code becomes "?".
QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);

} // namespace cp1252
