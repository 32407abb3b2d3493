#include "mainwindow/SearchAreaLayout.h"

#include <QWidget>

SearchAreaLayout::SearchAreaLayout(QWidget* area, const Parts& parts) : QLayout(area), m_parts(parts)
{
    setContentsMargins(0, 0, 0, 0);
    setSizeConstraint(QLayout::SetDefaultConstraint);
}

void SearchAreaLayout::addItem(QLayoutItem* item)
{
    // Nothing is added to it; an item handed over anyway is not lost.
    delete item;
}

bool SearchAreaLayout::linksBelow(int width) const
{
    // The links go beside the form only where the form keeps all the width it wants there: else
    // widening the window would move them beside it and take that room from the form, the search
    // text growing narrower as the window grows wider.
    const QWidget* form = m_parts.form;
    return form && width - kLinksRoom < form->sizeHint().width();
}

int SearchAreaLayout::heightForWidth(int width) const
{
    const int formHeight = m_parts.form ? m_parts.form->sizeHint().height() : 0;
    if (linksBelow(width))
        return formHeight + (m_parts.sponsorFrame ? m_parts.sponsorFrame->height() : 0);
    return qMax(kAreaHeight, formHeight);
}

QSize SearchAreaLayout::sizeHint() const
{
    const int width = (m_parts.form ? m_parts.form->sizeHint().width() : 0) + kLinksRoom;
    return QSize(width, heightForWidth(width));
}

QSize SearchAreaLayout::minimumSize() const
{
    // The tallest the area gets: with the links below the form.
    const int width = m_parts.form ? m_parts.form->minimumSizeHint().width() : 0;
    return QSize(width, heightForWidth(width));
}

QSize SearchAreaLayout::maximumSize() const
{
    return QSize(QLAYOUTSIZE_MAX, minimumSize().height());
}

void SearchAreaLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const int w = rect.width();
    const int h = rect.height();
    int top = kLinksTop;
    if (QWidget* form = m_parts.form) {
        const QSize least = form->minimumSizeHint();
        const QSize wanted = form->sizeHint();
        if (linksBelow(w)) {
            form->setGeometry(rect.left(), rect.top(), qMax(least.width(), qMin(wanted.width(), w)), wanted.height());
            top = wanted.height();
        } else {
            form->setGeometry(rect.left(), rect.top(), qMin(wanted.width(), w - kLinksRoom), h);
        }
    }
    if (m_parts.sponsorFrame)
        m_parts.sponsorFrame->move(rect.left() + w - 150, rect.top() + top);
    if (m_parts.sponsorPicture && m_parts.sponsorFrame)
        m_parts.sponsorPicture->move(m_parts.sponsorFrame->x() + 2, m_parts.sponsorFrame->y() + 3);
    if (m_parts.ebayLink)
        m_parts.ebayLink->move(rect.left() + w - 280, rect.top() + top);
    // The decoration fills the area at the height it has now, behind everything else.
    int left = w;
    if (QWidget* waves = m_parts.waves) {
        left = w - waves->width();
        waves->setGeometry(rect.left() + left, rect.top(), waves->width(), h);
        waves->lower();
    }
    if (QWidget* fill = m_parts.wavesLeft) {
        fill->setGeometry(rect.left(), rect.top(), left < 1 ? 0 : left, h);
        fill->lower();
    }
}
