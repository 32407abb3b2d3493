#include "mainwindow/MainColumnLayout.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

MainColumnLayout::MainColumnLayout(QWidget* column, QScrollArea* area, QWidget* toolbar, QWidget* list)
    : QLayout(column), m_area(area), m_toolbar(toolbar), m_list(list)
{
    setContentsMargins(0, 0, 0, 0);
    setSizeConstraint(QLayout::SetDefaultConstraint);
}

void MainColumnLayout::addItem(QLayoutItem* item)
{
    // Nothing is added to it; an item handed over anyway is not lost.
    delete item;
}

int MainColumnLayout::areaWantedHeight(int width) const
{
    const QWidget* inner = m_area->widget();
    if (!inner)
        return m_area->minimumHeight();
    const int frame = 2 * m_area->frameWidth();
    const int view = width - frame;
    // The area is never narrower than its least width; below that it scrolls sideways.
    const int least = inner->minimumSizeHint().width();
    int height = inner->heightForWidth(qMax(view, least));
    if (height < 0)
        height = inner->sizeHint().height();
    // The area's least height is its tallest (the links below the form); it is never shown
    // lower than that without scrolling.
    height = qMax(height, inner->minimumSizeHint().height());
    if (least > view && m_area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        height += m_area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_area->horizontalScrollBar());
    return qMax(height + frame, m_area->minimumHeight());
}

int MainColumnLayout::toolbarHeight() const
{
    return qMax(m_toolbar->sizeHint().height(), m_toolbar->minimumSizeHint().height());
}

QSize MainColumnLayout::minimumSize() const
{
    const int width = qMax(qMax(m_area->minimumWidth(), m_toolbar->minimumSizeHint().width()),
                           m_list->minimumSizeHint().width());
    const int list = qMax(m_list->minimumHeight(), m_list->minimumSizeHint().height());
    return QSize(width, m_area->minimumHeight() + toolbarHeight() + list);
}

QSize MainColumnLayout::sizeHint() const
{
    const int width = qMax(minimumSize().width(), qMax(m_toolbar->sizeHint().width(), m_list->sizeHint().width()));
    const int list = qMax(m_list->sizeHint().height(), minimumSize().height() - m_area->minimumHeight() - toolbarHeight());
    return QSize(width, areaWantedHeight(width) + toolbarHeight() + list);
}

void MainColumnLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const int bar = toolbarHeight();
    const int listLeast = qMax(m_list->minimumHeight(), m_list->minimumSizeHint().height());
    // The list first keeps its least height; the area takes the rest up to what it wants.
    const int areaLeast = m_area->minimumHeight();
    const int area = qMax(areaLeast, qMin(areaWantedHeight(rect.width()), rect.height() - bar - listLeast));
    m_area->setGeometry(rect.left(), rect.top(), rect.width(), area);
    m_toolbar->setGeometry(rect.left(), rect.top() + area, rect.width(), bar);
    const int listTop = area + bar;
    m_list->setGeometry(rect.left(), rect.top() + listTop, rect.width(), qMax(0, rect.height() - listTop));
}
