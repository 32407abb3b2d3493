/*
 * Checks the program's MD5 helpers against the RFC 1321 suite and against Qt's own MD5, expecting
 * 32 uppercase hex digits. Each RFC case goes through f_MD5Hex, clsCryptPassword::GetPasswordHash,
 * and f_MD5 twice: once with the platform route enabled and once with it switched off. Other cases
 * cover lengths around the 64-byte block padding, inputs past 16-bit sizes, and how characters map
 * to CP1252 bytes before hashing.
 */
#include "common/clsCryptPassword.h"
#include "common/md5.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

// One suite entry: the input text and its expected digest as uppercase hex.
struct Vector {
    QString text;
    QString digest;
};

const Vector kRfc1321[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
    {QStringLiteral("ä"), "C15BCC5577F9FADE4B4A3256190A59B0"}, // the single byte E4
};

// Independent reference for lengths the suite lacks.
QString reference(const QByteArray& bytes)
{
    // Uppercases Qt's lowercase hex output so it compares directly with what the program's helpers
    // return.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

class Md5 : public ::testing::Test {
protected:
    // Re-enables the platform route after every test, whatever happened inside it, so no later
    // test runs on the fallback.
    void TearDown() override { md5::setPlatformRouteEnabledForTests(true); }
};

} // namespace

TEST_F(Md5, BothRoutesGiveTheRfcSuite)
{
    const clsCryptPassword platform;
    for (const Vector& v : kRfc1321) {
        EXPECT_EQ(f_MD5Hex(v.text), v.digest) << v.text.toStdString();
        EXPECT_EQ(platform.GetPasswordHash(v.text), v.digest) << v.text.toStdString();
        EXPECT_EQ(f_MD5(v.text), v.digest) << v.text.toStdString();
        // Only the f_MD5 call between these two lines takes the fallback route; re-enabling inside
        // the loop keeps the platform route for the next vector's first three calls.
        md5::setPlatformRouteEnabledForTests(false);
        EXPECT_EQ(f_MD5(v.text), v.digest) << "fallback " << v.text.toStdString();
        md5::setPlatformRouteEnabledForTests(true);
    }
}

TEST_F(Md5, RoutesAgreeAtPaddingBoundariesAndBeyond16Bits)
{
    const clsCryptPassword platform;
    // MD5 pads with one 0x80 byte and an 8-byte length to a multiple of 64, so 55 bytes still fit
    // one block while 56 need two; 119/120 mark the same edge for two blocks, and
    // 32767/32768/70000 cross 16-bit sizes.
    for (int n : {55, 56, 57, 63, 64, 65, 119, 120, 128, 32767, 32768, 70000}) {
        const QString text(n, QLatin1Char('a'));
        const QString expected = reference(QByteArray(n, 'a'));
        EXPECT_EQ(f_MD5Hex(text), expected) << n;
        EXPECT_EQ(platform.GetPasswordHash(text), expected) << n;
        EXPECT_EQ(f_MD5Hex(text).size(), 32);
    }
    // Pins these two boundary lengths to fixed digests, not only to agreement with Qt.
    EXPECT_EQ(f_MD5Hex(QString(56, QLatin1Char('a'))), "3B0C8AC703F828B04C6C197006D17218");
    EXPECT_EQ(f_MD5Hex(QString(64, QLatin1Char('a'))), "014842D480B571495A4A0363793F7367");
}

TEST_F(Md5, CharactersAreCp1252Bytes)
{
    // Feeds raw bytes, so md5Digest itself is checked without any text conversion.
    for (int code = 128; code < 256; ++code) {
        const QByteArray byte(1, char(code));
        EXPECT_EQ(md5Digest(byte).toHex().toUpper(), reference(byte).toLatin1()) << code;
    }
    // The euro sign must hash like the single byte 0x80, its CP1252 code, and a character with no
    // CP1252 byte like "?".
    EXPECT_EQ(f_MD5Hex(QStringLiteral("€")), reference(QByteArray("\x80", 1)));
    EXPECT_EQ(f_MD5(QStringLiteral("\u4E2D")), reference("?"));
}
