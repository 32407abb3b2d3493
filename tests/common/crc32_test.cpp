/*
 * Checks CRC-32 against standard test vectors. Text is hashed as its cp1252 bytes, with "?" for
 * unmappable characters, and the result is a signed 32-bit integer with the CRC's bits.
 */
#include "common/crc32.h"

#include <gtest/gtest.h>

TEST(Crc32, KnownVectors)
{
    struct Case {
        QString text;
        quint32 crc;
    };
    const Case cases[] = {
        {"", 0u},
        {"123456789", 0xCBF43926u},
        {"a", 0xE8B7BE43u},
        {QStringLiteral("ä"), 0x7565C9ECu},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {QStringLiteral("€"), 0x3FBA6CADu}, // cp1252 byte 80
    };
    for (const Case& c : cases)
        EXPECT_EQ(quint32(f_CRC32String(c.text)), c.crc) << c.text.toStdString();
}

TEST(Crc32, ResultIsSignedWithTheSameBits)
{
    // 0xCBF43926 is 3421780262; read as signed it is 3421780262 − 4294967296 = −873187034.
    EXPECT_EQ(f_CRC32String("123456789"), -873187034);
    EXPECT_EQ(f_CRC32String("123456789"), f_CRC32String("123456789"));
    EXPECT_EQ(f_CRC32(QByteArray()), 0);
}

TEST(Crc32, TextIsHashedAsItsCp1252Bytes)
{
    EXPECT_EQ(f_CRC32String(QStringLiteral("ä")), f_CRC32(QByteArray("\xE4", 1)));
    // A character outside the code page counts as "?".
    EXPECT_EQ(f_CRC32String(QStringLiteral("x\u4E2Dy")), f_CRC32(QByteArray("x?y")));
    const QByteArray zeros(3, '\0');
    EXPECT_EQ(f_CRC32(zeros), f_CRC32String(QString(3, QChar(0))));
}
