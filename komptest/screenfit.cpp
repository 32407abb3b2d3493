/*
 * Sizes and places a window inside its screen's free area. fitToFreeArea measures the frame, lifts
 * the size limits so the layout reports its true least size, and moves what lies above the last
 * layout item into a scroll area when that least size does not fit. fittedPlace then picks the
 * final rectangle. The scroll area is made at most once, because it is looked up by object name
 * first.
 */
#include "komptest/screenfit.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>

namespace komptest {

namespace {

// The minimum size hint, with the height raised to what a height-for-width layout needs at the
// given width (never narrower than the hint's own width).
QSize leastSize(const QWidget* window, int width)
{
    QSize least = window->minimumSizeHint().expandedTo(QSize(0, 0));
    if (const QLayout* layout = window->layout(); layout && layout->hasHeightForWidth())
        least.setHeight(qMax(least.height(), layout->totalMinimumHeightForWidth(qMax(width, least.width()))));
    return least;
}

void scrollAboveButtons(QWidget* window, QBoxLayout* column)
{
    auto* content = new QWidget;
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(column->spacing());
    // Every item but the last (the button row) moves, in order; the stretch is read before takeAt,
    // because takeAt renumbers the items.
    while (column->count() > 1) {
        const int stretch = column->stretch(0);
        QLayoutItem* item = column->takeAt(0);
        if (QWidget* child = item->widget()) {
            inner->addWidget(child, stretch, item->alignment());
            delete item;
        } else if (QLayout* layout = item->layout()) {
            inner->addLayout(layout, stretch);
        } else {
            inner->addItem(item);
        }
    }
    auto* area = new QScrollArea(window);
    area->setObjectName(QString::fromLatin1(kScrollAreaName));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    column->insertWidget(0, area, 1);
}

} // namespace

QMargins windowFrameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inside = window->geometry();
    // Once the window is shown, frameGeometry and geometry differ by the real frame; before that
    // they are equal, so the style's title bar height is used instead.
    if (window->isVisible() && frame != inside)
        return QMargins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                        frame.bottom() - inside.bottom());
    // A few pixels more than most desktops draw cost nothing.
    constexpr int kBorder = 4;
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return QMargins(kBorder, title + kBorder, kBorder, kBorder);
}

QRect fittedPlace(const QSize& wanted, const QSize& least, const QRect& area, const QMargins& frame)
{
    // Example: area 1280x720 at 0,0, frame 4,30,4,4 and wanted 640x440. The room is 1272x686, so
    // the size stays 640x440 and the outer size is 648x474. The corner is 316,123, and the
    // window's inside lands at 320,153.
    const QSize room = area.size().shrunkBy(frame);
    const QSize size = wanted.boundedTo(room).expandedTo(least);
    const QSize outer = size.grownBy(frame);
    QPoint corner(area.left() + qMax(0, (area.width() - outer.width()) / 2),
                  area.top() + qMax(0, (area.height() - outer.height()) / 2));
    return QRect(corner + QPoint(frame.left(), frame.top()), size);
}

void fitToFreeArea(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = windowFrameMargins(window);
    const QSize room = area.size().shrunkBy(frame);
    const bool fixed = window->minimumSize() == window->maximumSize();
    const QSize wanted = fixed ? window->minimumSize() : window->size();
    auto* column = qobject_cast<QBoxLayout*>(window->layout());
    // Free the size for the layout to tell the least one.
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const int width = qMin(wanted.width(), room.width());
    QSize least = leastSize(window, width);
    // The column is split only when it runs top to bottom, holds more than the button row, and its
    // least size overflows the room, and only if no scroll area exists yet.
    if (column && column->direction() == QBoxLayout::TopToBottom && column->count() > 1
        && (least.width() > room.width() || least.height() > room.height())
        && !window->findChild<QScrollArea*>(QString::fromLatin1(kScrollAreaName))) {
        scrollAboveButtons(window, column);
        column->activate();
        least = leastSize(window, width);
    }
    const QRect place = fittedPlace(wanted, least, area, frame);
    if (fixed)
        window->setFixedSize(place.size());
    else
        window->resize(place.size());
    // The place describes the inside, and move() positions a window by its frame, so the frame's
    // top-left is subtracted.
    window->move(place.topLeft() - QPoint(frame.left(), frame.top()));
}

} // namespace komptest
