#include "mainwindow/ResultGridDelegate.h"

#include "core/settings.h"
#include "model/ResultModel.h"
#include "model/thumbnails.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QWidget>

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
    if (column.align != ColumnAlign::Wrap) {
        option->features &= ~QStyleOptionViewItem::WrapText;
        return;
    }
    // A wrapped note is centred in its row as every other cell, but one taller than its cell
    // shows from its first line, where it starts.
    const QStyle* style = option->widget ? option->widget->style() : QApplication::style();
    const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, option, option->widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
    const QRect text = option->fontMetrics.boundingRect(QRect(0, 0, qMax(1, room.width() - 2 * margin), QWIDGETSIZE_MAX),
                                                        Qt::TextWordWrap, option->text);
    if (text.height() > room.height())
        option->displayAlignment = (option->displayAlignment & ~Qt::AlignVertical_Mask) | Qt::AlignTop;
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
