/*
 * Hashes the text's Windows-1252 bytes with MD5; any digest length other than 16 gives the empty
 * text.
 */
#include "common/clsCryptPassword.h"

#include "common/cp1252.h"

#include <QCryptographicHash>

QString clsCryptPassword::GetPasswordHash(const QString& text) const
{
    const QByteArray digest = QCryptographicHash::hash(cp1252::encode(text), QCryptographicHash::Md5);
    if (digest.size() != 16)
        return QString();
    return QString::fromLatin1(digest.toHex().toUpper());
}
