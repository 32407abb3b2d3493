#pragma once
// Decisions of the large-picture preview without widgets: the hover timer's tag, whether a
// hover opens the preview, the preview's height limit, and dropping the preview's own
// transfers when it closes.
#include <QSize>
#include <QString>
#include <optional>

// The preview's loading picture: 150 x 120 pixels.
inline constexpr QSize kPreviewLoadingSize{150, 120};
// The height of the preview's size frame in twips (3075); in pixels it limits the picture.
inline constexpr int kPreviewFrameHeightTwips = 3075;

struct HoverTag {
    int row = 0;
    int column = 0;
    int mouseX = 0;  // horizontal mouse position in the grid's cell coordinates
};
// "row;column;mouseX".
QString f_HoverTagText(const HoverTag& tag);
// A text that does not split at ";" into exactly three parts gives nothing; a part that is
// no integer counts 0.
std::optional<HoverTag> f_ParseHoverTag(const QString& text);

// Whether a hover opens the preview: the "thumb" column, a row above 0, a picture kind of 1
// or 2, and the mouse no further right of the cell's left edge than the thumbnail is wide
// (pictureWidth: the stored thumbnail's width, or the cell's width when the row has none).
bool f_HoverOpensPreview(const HoverTag& tag, int pictureKind, int cellLeft, int pictureWidth);

// The large picture's height limit in pixels: the frame's height over the screen's twips
// per pixel, rounded (205 at 15 twips per pixel).
int f_PreviewHeightLimit(double twipsPerPixelY);

// Takes the preview's own picture transfers (command "thumbview") out of the queue, so that
// a closed preview gets no picture while every other transfer goes on. An answer already on
// its way finds no record and is dropped. Returns how many were dropped.
int s_DropLargePictureTransfers();
