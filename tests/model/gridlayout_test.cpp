// The grid's layout and sort texts in the settings file.
#include "model/ResultColumns.h"
#include "model/gridlayout.h"

#include <gtest/gtest.h>

// Each column becomes key,width,visible, with visible written as 1 or 0 and entries joined by a
// bar. Parsing that text gives the same columns in the same order, including width 0.
TEST(GridLayoutText, WrittenTextReadsBackTheSameColumns)
{
    const QList<GridColumnLayout> columns = {{g_ColArticleName, 250, true}, {g_ColMemo, 80, false}, {g_ColThumb, 0, true}};
    const QString text = f_GridLayoutText(columns);
    EXPECT_EQ(text, QStringLiteral("article_name,250,1|memo,80,0|thumb,0,1"));
    const QList<GridColumnLayout> back = f_ParseGridLayout(text);
    ASSERT_EQ(back.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].column, columns[i].column);
        EXPECT_EQ(back[i].width, columns[i].width);
        EXPECT_EQ(back[i].visible, columns[i].visible);
    }
}

// Bad entries are dropped one at a time and the rest still load. An entry is dropped for an
// unknown key, a key that already appeared, a negative or non-numeric width, a flag other than 0
// or 1, or a field count other than three. Spaces around fields are accepted.
TEST(GridLayoutText, UnreadableEntriesAreSkipped)
{
    const struct {
        const char* text;
        int columns;  // entries kept
    } cases[] = {
        {"", 0},
        {"layout-text", 0},
        {"nosuchkey,10,1|price,90,1", 1},
        {"price,90,1|price,50,0", 1},          // a column once
        {"price,-5,1|seller,x,1|memo,10,2", 0},
        {"price,90|seller,10,1,1", 0},
        {" price , 90 , 1 |memo,10,0", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f_ParseGridLayout(QString::fromLatin1(c.text)).size(), c.columns) << c.text;
}

// Descending writes 1 and ascending writes 0. Column 0 means no sort and writes an empty text.
// Every unreadable text, including an order other than 0 or 1, reads back as column 0.
TEST(GridSortText, ColumnAndOrder)
{
    EXPECT_EQ(f_GridSortText({g_ColPrice, true}), QStringLiteral("price,1"));
    EXPECT_EQ(f_GridSortText({g_ColEnds, false}), QStringLiteral("ends,0"));
    EXPECT_TRUE(f_GridSortText({0, false}).isEmpty());
    const GridSortLayout s = f_ParseGridSort(QStringLiteral("price,1"));
    EXPECT_EQ(s.column, g_ColPrice);
    EXPECT_TRUE(s.descending);
    for (const char* bad : {"", "sort-text", "price", "price,2", "nosuchkey,0"})
        EXPECT_EQ(f_ParseGridSort(QString::fromLatin1(bad)).column, 0) << bad;
}
