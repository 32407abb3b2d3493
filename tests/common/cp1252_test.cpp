#include "common/cp1252.h"
#include "common/datevalue.h"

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

TEST(DateValue, ConvertsBothWays)
{
    struct Case { QDateTime dt; double value; };
    const Case cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(12, 0)), 2.5},
        {QDateTime(QDate(2024, 7, 15), QTime(6, 0)), 45488.25},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(datevalue::fromDateTime(c.dt), c.value) << c.dt.toString().toStdString();
        EXPECT_EQ(datevalue::toDateTime(c.value), c.dt) << c.value;
    }
}
