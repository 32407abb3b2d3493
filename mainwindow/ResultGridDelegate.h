#pragma once
// Paints the result grid's cells: the thumbnail cell draws its picture, a path column cuts its
// text in the middle, a note taller than its cell shows from its top, the other cells are
// painted as the model describes them.
#include <QStyledItemDelegate>

class ResultGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
