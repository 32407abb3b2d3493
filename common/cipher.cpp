#include "common/cipher.h"

#include "common/cp1252.h"

#include <QList>

namespace {

int ansiCode(QChar c)
{
    const int code = cp1252::code(c);
    return code < 0 ? '?' : code;
}

QList<int> keyCodes(const QString& key)
{
    QList<int> codes;
    codes.reserve(key.size());
    for (QChar c : key)
        codes.append(ansiCode(c));
    return codes;
}

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// A chunk of one or two characters as hex: reading stops at the first non-digit, and a chunk
// that starts with one reads as 0.
int readHexChunk(const QString& text, qsizetype from, qsizetype len)
{
    int value = 0;
    for (qsizetype i = from; i < from + len; ++i) {
        const int d = hexDigit(text.at(i));
        if (d < 0)
            break;
        value = value * 16 + d;
    }
    return value;
}

const char kHex[] = "0123456789ABCDEF";

} // namespace

// The wrap is by 255, not 256, in both directions, and the stored cipher texts (settings file,
// language module, application id) depend on it, so it stays. The price: a character of code
// 255 enciphers to its key code and comes back as code 0 (unless its key character is code 0).
QString f_Encrypt(const QString& text, const QString& key)
{
    if (text.isEmpty() || key.isEmpty())
        return QString();
    const QList<int> k = keyCodes(key);
    QString out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        int s = ansiCode(text.at(i)) + k.at(i % k.size());
        if (s > 255)
            s -= 255;
        out.append(QChar(kHex[s >> 4]));
        out.append(QChar(kHex[s & 0xF]));
    }
    return out;
}

QString f_Decrypt(const QString& cipherText, const QString& key)
{
    if (cipherText.isEmpty() || key.isEmpty())
        return QString();
    const QList<int> k = keyCodes(key);
    QString out;
    out.reserve(cipherText.size() / 2 + 1);
    qsizetype n = 0;
    for (qsizetype pos = 0; pos < cipherText.size(); pos += 2, ++n) {
        const qsizetype len = qMin<qsizetype>(2, cipherText.size() - pos);
        // A lenient chunk such as "FFF" cannot occur in a pair, so the value fits a byte.
        const int c = readHexChunk(cipherText, pos, len) & 0xFF;
        int d = c - k.at(n % k.size());
        if (d < 0)
            d += 255;
        out.append(cp1252::toChar(static_cast<unsigned char>(d)));
    }
    return out;
}
