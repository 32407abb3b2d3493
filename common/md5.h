#pragma once
// MD5 digests (RFC 1321) of texts, over their Windows-1252 bytes; the Finding API request
// signature is made with them.
#include <QByteArray>
#include <QString>

// 32 upper-case hex digits: through the platform's hash service (clsCryptPassword), and by
// our own routine when that gives nothing; the empty text only when both fail.
QString f_MD5(const QString& text);
// Our own RFC 1321 routine, 32 upper-case hex digits. No length limit.
QString f_MD5Hex(const QString& text);
// The raw 16-byte digest of our own routine.
QByteArray md5Digest(const QByteArray& bytes);

namespace md5 {
// Tests turn the platform route off to drive f_MD5 down its fallback.
void setPlatformRouteEnabledForTests(bool enabled);
} // namespace md5
