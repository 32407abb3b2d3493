#include "mainwindow/ResultGridDelegate.h"

#include "core/settings.h"
#include "model/ResultModel.h"
#include "model/thumbnails.h"

#include <QImage>
#include <QPainter>

namespace {

const ResultRow* rowOf(const QModelIndex& index)
{
    const auto* model = qobject_cast<const ResultModel*>(index.model());
    return model ? &model->row(index.row() + 1) : nullptr;
}

} // namespace

void ResultGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const ResultColumn& column = f_ResultColumn(index.column() + 1);
    option->textElideMode = column.align == ColumnAlign::Path ? Qt::ElideMiddle : Qt::ElideRight;
    if (column.align != ColumnAlign::Wrap)
        option->features &= ~QStyleOptionViewItem::WrapText;
}

void ResultGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() + 1 != g_ColThumb)
        return;
    const ResultRow* row = rowOf(index);
    if (!row || row->thumbState != kThumbLoaded)
        return;
    // The slot holds the thumbnail as serialised at arrival; bytes that do not decode are
    // not drawn.
    const QImage picture = f_RowThumbnail(*row);
    if (picture.isNull())
        return;
    // The whole picture, scaled into the room the cell gives it (never enlarged).
    const int w = std::min(picture.width(), option.rect.width());
    const int h = std::min(picture.height(), std::min(option.rect.height(), int(g_GridRowHeight)));
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRect(option.rect.topLeft(), QSize(w, h)), picture);
    painter->restore();
}

QSize ResultGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() + 1 != g_ColThumb)
        return QStyledItemDelegate::sizeHint(option, index);
    const ResultRow* row = rowOf(index);
    if (row) {
        const QImage picture = f_RowThumbnail(*row);
        if (!picture.isNull())
            return picture.size();
    }
    return {30, int(g_GridRowHeight)};
}
