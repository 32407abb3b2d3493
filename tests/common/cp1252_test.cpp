/*
 * Checks cp1252 conversion: euro sign, umlaut and low quotation mark map to their bytes, an
 * unmappable character becomes "?", and each of the 256 bytes round-trips.
 */
#include "common/cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, EncodesEuroUmlautsAndUnmappable)
{
    const QString text = QStringLiteral("€ä„\u4E2D");
    EXPECT_EQ(cp1252::encode(text), QByteArray("\x80\xE4\x84?", 4));
}

TEST(Cp1252, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(cp1252::encode(cp1252::decode(all)), all);
}
