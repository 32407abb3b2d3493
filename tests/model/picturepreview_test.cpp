// The large-picture preview's decisions: the hover tag, when a hover opens the preview, the
// height limit, and that a closed preview takes only its own transfers out of the queue.
#include "core/globalobjects.h"
#include "core/globals.h"
#include "model/ResultColumns.h"
#include "model/picturepreview.h"
#include "transfer/clsDLbuffer.h"
#include "transfer/transferkinds.h"

#include <gtest/gtest.h>

namespace {

// f_HoverTagText writes row;column;mouseX. f_ParseHoverTag accepts exactly three parts separated
// by ";". A non-numeric part reads as 0 ("x" gives mouseX 0) and a negative row is kept. An empty
// text, two parts or four parts give no tag.
TEST(HoverTag, ParsesThreePartsAndRefusesOthers)
{
    EXPECT_EQ(f_HoverTagText(HoverTag{7, g_ColThumb, 123}), QStringLiteral("7;4;123"));
    struct Case {
        const char* text;
        bool valid;
        HoverTag tag;
    };
    const Case cases[] = {
        {"7;4;123", true, {7, 4, 123}},
        {"7;4;x", true, {7, 4, 0}},
        {"-1;4;5", true, {-1, 4, 5}},
        {"", false, {}},
        {"7;4", false, {}},
        {"7;4;1;2", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<HoverTag> tag = f_ParseHoverTag(QString::fromLatin1(c.text));
        // ASSERT_EQ ends the test before tag-> is read on an empty optional.
        ASSERT_EQ(tag.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(tag->row, c.tag.row);
            EXPECT_EQ(tag->column, c.tag.column);
            EXPECT_EQ(tag->mouseX, c.tag.mouseX);
        }
    }
}

// Worked example: the cell's left edge 100 plus picture width 50 gives 150, so x 150 opens and 151
// does not. With width 120 the edge is 220, so 210 opens and 221 does not. Picture kinds 1 and 2
// open, kinds 0 and 3 do not, and row 0 and any other column never open.
TEST(HoverOpensPreview, OnlyOverTheDrawnThumbnailOfARowWithAPicture)
{
    // The "thumb" cell starts at x 100; the stored thumbnail is 50 wide, the cell 120.
    struct Case {
        const char* name;
        HoverTag tag;
        int pictureKind;
        int pictureWidth;
        bool opens;
    };
    const Case cases[] = {
        {"over the picture", {3, g_ColThumb, 130}, 2, 50, true},
        {"right edge of the picture", {3, g_ColThumb, 150}, 1, 50, true},
        {"empty part of the cell", {3, g_ColThumb, 151}, 2, 50, false},
        {"no thumbnail: the cell's width counts", {3, g_ColThumb, 210}, 2, 120, true},
        {"beyond the cell", {3, g_ColThumb, 221}, 2, 120, false},
        {"another column", {3, g_ColPicture, 130}, 2, 50, false},
        {"row 0", {0, g_ColThumb, 130}, 2, 50, false},
        {"no picture", {3, g_ColThumb, 130}, 0, 50, false},
        {"picture only in the description", {3, g_ColThumb, 130}, 3, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f_HoverOpensPreview(c.tag, c.pictureKind, 100, c.pictureWidth), c.opens);
    }
}

// The limit is 3075 divided by the twips per pixel, as a whole number. 3075 / 15 = 205, and 3075 /
// 12 = 256.25 becomes 256.
TEST(PreviewHeightLimit, FrameHeightInPixels)
{
    EXPECT_EQ(f_PreviewHeightLimit(15), 205);
    EXPECT_EQ(f_PreviewHeightLimit(12), 256);  // 3075 / 12 = 256.25
    EXPECT_EQ(f_PreviewHeightLimit(0), 205);   // no screen: the design's 15 twips per pixel
    EXPECT_EQ(kPreviewLoadingSize, QSize(150, 120));
}

// Three transfers are queued. Only the picture queued with the "thumbview" value goes. The plain
// picture and the Finding API page stay, and the return value counts the dropped transfers.
TEST(DropLargePictureTransfers, TakesOnlyThePreviewsOwnTransfers)
{
    // Resetting the global download queue before and after keeps entries from leaking into other
    // tests.
    g_DLbuffer.resetForTests();
    clsDLbuffer& q = g_DLbuffer.get();
    const QString thumb = q.Add(QStringLiteral("http://b/1.jpg"), TM_PICTURE, QStringLiteral("1"), QString(), 0,
                                QString(), QString(), 0, 0, 0);
    const QString large = q.Add(QStringLiteral("http://b/2.jpg"), TM_PICTURE, QStringLiteral("2"),
                                QStringLiteral("thumbview"), 0, QString(), QString(), 0, 0, 0);
    const QString page = q.Add(QString(), TM_FINDING_API, QString(), QString(), 0, QStringLiteral("x"),
                               QStringLiteral("findItemsAdvanced"), 77, 0, 0);
    EXPECT_EQ(s_DropLargePictureTransfers(), 1);
    EXPECT_TRUE(q.Exists(thumb));
    EXPECT_FALSE(q.Exists(large));
    EXPECT_TRUE(q.Exists(page));
    g_DLbuffer.resetForTests();
}

} // namespace
