/*
 * Tests f_Encrypt and f_Decrypt. Each character becomes two hex digits of its cp1252 code plus the
 * code of the repeating key's character, and a sum above 255 has 255 subtracted. Decrypting
 * accepts malformed input.
 */
#include "common/cipher.h"
#include "common/cp1252.h"

#include <gtest/gtest.h>

namespace {
const QString kProxyKey = QStringLiteral("k7rw2vemqot5");
const QString kModuleKey = QStringLiteral("m3d_k8+r.w2y5-tzz$47f_ub?hxe9n");
const QString kAppIdKey = QStringLiteral("K41852WTQ7M29B03");

// Gives the character whose cp1252 byte is code, so the tests can work in byte values.
QString charOf(int code)
{
    return QString(cp1252::toChar(static_cast<unsigned char>(code)));
}
} // namespace

TEST(Cipher, EnciphersKnownTexts)
{
    struct Case {
        QString text;
        QString key;
        QString cipher;
    };
    // An empty key gives an empty cipher. Example: 200 + 56 = 256 wraps to 256 − 255 = 1, which is
    // written "01".
    const Case cases[] = {
        {"geheim", kProxyKey, "D29CDADC9BE3"},
        {"", kProxyKey, ""},
        {"x", "", ""},
        {charOf(200), charOf(55), "FF"},   // sum 255 stays
        {charOf(200), charOf(56), "01"},   // sum 256 wraps by 255
        {charOf(0), charOf(1), "01"},
        {charOf(255), charOf(255), "FF"},  // 510 - 255
    };
    for (const Case& c : cases)
        EXPECT_EQ(f_Encrypt(c.text, c.key), c.cipher) << c.text.toStdString();
}

// Codes 0 to 254 round-trip under each key, and every character takes exactly two hex digits.
TEST(Cipher, DecipheringInvertsCodes0To254)
{
    QString all;
    for (int code = 0; code <= 254; ++code)
        all += charOf(code);
    for (const QString& key : {kProxyKey, kModuleKey, kAppIdKey, charOf(0), charOf(255)}) {
        const QString cipher = f_Encrypt(all, key);
        EXPECT_EQ(cipher.size(), 2 * all.size());
        EXPECT_EQ(f_Decrypt(cipher, key), all) << key.toStdString();
    }
}

TEST(Cipher, Code255ComesBackAsZero)
{
    // With key 'a' (97), the sum 255 + 97 = 352 wraps to 97, and decrypting gives 97 − 97 = 0.
    // Only a key code of 0 keeps 255 as 255.
    EXPECT_EQ(f_Decrypt(f_Encrypt(charOf(255), "a"), "a"), charOf(0));
    EXPECT_EQ(f_Decrypt(f_Encrypt(charOf(255), charOf(0)), charOf(0)), charOf(255));
}

// Character i and character i + L use the same key character, so equal plaintext gives equal hex
// pairs.
TEST(Cipher, KeyRepeatsAfterItsLength)
{
    const QString text(2 * kProxyKey.size() + 1, QLatin1Char('a'));
    const QString cipher = f_Encrypt(text, kProxyKey);
    const int L = kProxyKey.size();
    for (int i = 0; i + L < text.size(); ++i)
        EXPECT_EQ(cipher.mid(2 * i, 2), cipher.mid(2 * (i + L), 2)) << i;
}

// Lower-case hex is read. A trailing odd digit is decoded alone, reading stops at a non-digit, and
// a negative difference has 255 added.
TEST(Cipher, DeciphersLeniently)
{
    struct Case {
        QString cipher;
        QString key;
        QString text;
    };
    const Case cases[] = {
        {"d29cdadc9be3", kProxyKey, "geheim"},            // lower case digits
        {"", kProxyKey, ""},
        {"D2", "", ""},
        {"4", charOf(0), charOf(4)},                      // odd length: last digit alone
        {"4G", charOf(0), charOf(4)},                     // stops at a non-digit
        {"G4", charOf(0), charOf(0)},                     // no leading digit reads 0
        {"00", charOf(1), charOf(254)},                   // -1 + 255
    };
    for (const Case& c : cases)
        EXPECT_EQ(f_Decrypt(c.cipher, c.key), c.text) << c.cipher.toStdString();
}

TEST(Cipher, TextsAreCp1252)
{
    EXPECT_EQ(f_Decrypt(f_Encrypt(QStringLiteral("Passwort ä€"), kProxyKey), kProxyKey), QStringLiteral("Passwort ä€"));
    // A character outside cp1252 is encoded as "?", so it comes back as "?".
    EXPECT_EQ(f_Decrypt(f_Encrypt(QStringLiteral("\u4E2D"), kProxyKey), kProxyKey), QStringLiteral("?"));
}
