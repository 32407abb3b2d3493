#include "mainwindow/ResultGridHeader.h"

#include <QStyle>
#include <QStyleOptionHeader>

ResultGridHeader::ResultGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // As QTableView sets up its own header.
    setSectionsClickable(true);
    setHighlightSections(true);
}

QString ResultGridHeader::shownText(int logicalIndex) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    return option.text;
}

void ResultGridHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (option->text.isEmpty() || textElideMode() == Qt::ElideNone)
        return;
    // The room the style gives the label in this section (its margins and the sort mark
    // taken off), less a picture drawn beside the text.
    QStyleOptionHeader probe = *option;
    probe.rect = QRect(0, 0, sectionSize(logicalIndex), height());
    int room = style()->subElementRect(QStyle::SE_HeaderLabel, &probe, this).width();
    if (!option->icon.isNull()) {
        const int extent = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
        room -= extent + style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    }
    option->text = option->fontMetrics.elidedText(option->text, textElideMode(), qMax(0, room));
}
