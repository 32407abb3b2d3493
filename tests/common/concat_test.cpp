/*
 * Tests clsConcat, a builder that appends text chunks into a buffer measured in bytes at two bytes
 * per character. When a chunk would end past the capacity, the capacity grows by twice the chunk's
 * end position.
 */
#include "common/clsConcat.h"

#include <gtest/gtest.h>

TEST(Concat, FreshBuilderIsEmpty)
{
    clsConcat c;
    EXPECT_EQ(c.Length(), 0);
    EXPECT_EQ(c.Value(), QString());
    EXPECT_EQ(c.Capacity(), 0);
}

// The write position starts at 1. An empty chunk ends at 1, which is more than the capacity of 0,
// so the capacity grows to 0 + 2 × 1 = 2.
TEST(Concat, EmptyChunkGrowsByOneCharacter)
{
    clsConcat c;
    ASSERT_TRUE(c.Concat(QString()));
    EXPECT_EQ(c.Capacity(), 2);
    EXPECT_EQ(c.Length(), 0);
    EXPECT_EQ(c.Value(), QString());
}

TEST(Concat, AppendsAndGrowsMoreThanThreefold)
{
    struct Step {
        QString chunk;
        int length;
        int capacity;
    };
    // Write position 1; "ab" ends at 5 > 0: capacity 0 + 2*5 = 10; "c" ends at 7 <= 10;
    // "defg" ends at 15 > 10: capacity 10 + 30 = 40.
    const Step steps[] = {{"ab", 2, 10}, {"c", 3, 10}, {"defg", 7, 40}};
    clsConcat c;
    for (const Step& s : steps) {
        ASSERT_TRUE(c.Concat(s.chunk));
        EXPECT_EQ(c.Length(), s.length) << s.chunk.toStdString();
        EXPECT_EQ(c.Capacity(), s.capacity) << s.chunk.toStdString();
    }
    EXPECT_EQ(c.Value(), "abcdefg");
}

TEST(Concat, ChunkEndingAtTheLastByteStillGrows)
{
    clsConcat c;
    // "ab" ends at 5: the capacity becomes 10 and the next write starts at position 5.
    c.Concat("ab");   // capacity 10 bytes, write position 5
    c.Concat("ab");   // ends at 9: fits
    EXPECT_EQ(c.Capacity(), 10);
    c.Concat("x");    // would end at 11 > 10
    EXPECT_EQ(c.Capacity(), 10 + 22);
    EXPECT_EQ(c.Value(), "ababx");
}

// Clear only resets the length; a later chunk that fits leaves the capacity unchanged.
TEST(Concat, ClearReusesTheBuffer)
{
    clsConcat c;
    c.Concat("hello world");
    const int capacity = c.Capacity();
    c.Clear();
    EXPECT_EQ(c.Value(), QString());
    EXPECT_EQ(c.Length(), 0);
    c.Concat("x");
    EXPECT_EQ(c.Value(), "x");
    EXPECT_EQ(c.Capacity(), capacity);
}

TEST(Concat, CopiesEveryCharacterUnchanged)
{
    // NUL, 0xFFFF and a surrogate pair are copied as plain 16-bit units.
    const QString chunk = QString(QChar(0)) + QStringLiteral("ä€\u4E2D") + QChar(0xFFFF) + QChar(0xD83D) + QChar(0xDE00);
    clsConcat c;
    c.Concat(chunk);
    c.Concat(chunk);
    EXPECT_EQ(c.Value(), chunk + chunk);
    EXPECT_EQ(c.Length(), 2 * chunk.size());
}

TEST(Concat, ManySmallChunksMakeTheWholeText)
{
    clsConcat c;
    QString expected;
    for (int i = 0; i < 5000; ++i) {
        const QString chunk = QString::number(i) + QLatin1Char(',');
        c.Concat(chunk);
        expected += chunk;
    }
    EXPECT_EQ(c.Value(), expected);
    EXPECT_EQ(c.Length(), expected.size());
    // The geometric growth keeps the buffer under four times the text's bytes after 5000 chunks.
    EXPECT_LT(c.Capacity(), 4 * 2 * expected.size());
}
