/*
 * Holds the large-picture preview's rules apart from any widget. A hover tag travels as
 * "row;column;mouseX" text and is parsed back. The tag and the row's picture data decide whether
 * the preview opens. When the preview closes, its picture transfers leave the global download
 * buffer and then the scheduler is pushed.
 */
#include "model/picturepreview.h"

#include "core/globalobjects.h"
#include "model/ResultColumns.h"
#include "model/thumbnails.h"
#include "transfer/clsDLbuffer.h"
#include "transfer/scheduler.h"
#include "transfer/transferkinds.h"

#include <QStringList>
#include <cmath>

QString f_HoverTagText(const HoverTag& tag)
{
    return QStringLiteral("%1;%2;%3").arg(tag.row).arg(tag.column).arg(tag.mouseX);
}

std::optional<HoverTag> f_ParseHoverTag(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QStringList parts = text.split(QLatin1Char(';'));
    if (parts.size() != 3)
        return std::nullopt;
    const auto number = [](const QString& part) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        return ok ? value : 0;
    };
    return HoverTag{number(parts[0]), number(parts[1]), number(parts[2])};
}

bool f_HoverOpensPreview(const HoverTag& tag, int pictureKind, int cellLeft, int pictureWidth)
{
    if (tag.column != g_ColThumb || tag.row <= 0)
        return false;
    if (pictureKind != 1 && pictureKind != 2)
        return false;
    // Only the distance right of the cell's left edge is bounded. With cellLeft 100 and
    // pictureWidth 80, mouseX 180 opens and 181 does not, while a position left of the edge gives
    // a negative distance and also passes.
    return tag.mouseX - cellLeft <= pictureWidth;
}

int f_PreviewHeightLimit(double twipsPerPixelY)
{
    // The negated comparison also catches NaN; with the fallback 15, 3075 / 15 gives 205.
    if (!(twipsPerPixelY > 0) || !std::isfinite(twipsPerPixelY))
        twipsPerPixelY = 15;
    return int(std::lround(kPreviewFrameHeightTwips / twipsPerPixelY));
}

int s_DropLargePictureTransfers()
{
    if (g_DLbuffer.released())
        return 0;
    clsDLbuffer& queue = g_DLbuffer.get();
    int dropped = 0;
    for (const QString& key : queue.Keys()) {
        // Keys no longer present are skipped before Item is asked for them.
        if (!queue.Exists(key))
            continue;
        const auto rec = queue.Item(key);
        if (rec && rec->TransferMode == TM_PICTURE && rec->CommandString == kThumbViewCommand) {
            queue.Remove(key);
            queue.DropFinishedKey(key);
            ++dropped;
        }
    }
    // The scheduler takes stock: freed places go to the next transfer, and a queue left
    // empty ends the transfer state (stop button, time-out check).
    if (dropped > 0)
        PushNextDownload();
    return dropped;
}
