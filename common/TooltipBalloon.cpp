/*
 * Shows a tooltip as a frameless pop-up, sized from its text and title and, in balloon mode,
 * raised by a stem above the body. setText and setTitle measure the content with bodySize and
 * resize at once; showAt measures again, keeps the window on the anchor's screen and works out
 * m_stemX. paintEvent uses that m_stemX and draws into the area bodySize measured, so the two must
 * use the same gaps.
 */
#include "common/TooltipBalloon.h"

#include "common/window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QToolTip>

namespace {

constexpr int kStem = 12;      // height of the balloon's stem
constexpr int kPad = 8;        // inner margin
constexpr int kRadius = 8;     // corner radius of the balloon
constexpr int kMaxText = 360;  // wider texts wrap
constexpr int kIcon = 16;

} // namespace

// The window never takes mouse input, so clicks reach the widgets under it. Only a balloon gets a
// translucent background, so that the area outside its rounded outline shows through.
TooltipBalloon::TooltipBalloon(bool balloon, QWidget* tool)
    : QWidget(tool, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_balloon(balloon)
{
    setObjectName(QStringLiteral("CTooltipWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_balloon)
        setAttribute(Qt::WA_TranslucentBackground);
    setFont(QToolTip::font());
}

bool TooltipBalloon::hasOwnerWindow()
{
    return f_MakePopupOf(this, parentWidget());
}

void TooltipBalloon::setText(const QString& text)
{
    m_text = text;
    // Only a balloon needs the extra kStem rows, because its stem sits above the body.
    resize(bodySize() + QSize(0, m_balloon ? kStem : 0));
    update();
}

void TooltipBalloon::setTitle(qint32 icon, const QString& title)
{
    m_icon = icon;
    m_title = title;
    resize(bodySize() + QSize(0, m_balloon ? kStem : 0));
    update();
}

void TooltipBalloon::setTextColor(const QColor& color)
{
    m_fore = color;
    update();
}

void TooltipBalloon::setBackColor(const QColor& color)
{
    m_back = color;
    update();
}

QColor TooltipBalloon::textColor() const
{
    return m_fore.isValid() ? m_fore : QToolTip::palette().color(QPalette::ToolTipText);
}

QColor TooltipBalloon::backColor() const
{
    return m_back.isValid() ? m_back : QToolTip::palette().color(QPalette::ToolTipBase);
}

QPixmap TooltipBalloon::iconPixmap() const
{
    QStyle* style = QApplication::style();
    switch (m_icon) {
    case 1:
        return style->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(kIcon, kIcon);
    case 2:
        return style->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(kIcon, kIcon);
    case 3:
        return style->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(kIcon, kIcon);
    default:
        return QPixmap();
    }
}

QSize TooltipBalloon::bodySize() const
{
    const QFontMetrics fm(font());
    // Wrapping is limited to kMaxText pixels wide; the height of 10000 only leaves room for every
    // wrapped line.
    const QRect textRect = fm.boundingRect(QRect(0, 0, kMaxText, 10000), Qt::TextWordWrap | Qt::TextExpandTabs, m_text);
    int w = textRect.width();
    int h = textRect.height();
    if (!m_title.isEmpty() || m_icon != 0) {
        QFont bold = font();
        bold.setBold(true);
        const QFontMetrics bfm(bold);
        // The title line is as tall as the icon or the bold font, whichever is taller, plus a gap
        // of 4. With a bold height of 15 it adds 16 + 4 = 20 pixels.
        const int iconW = m_icon != 0 ? kIcon + 6 : 0;
        w = qMax(w, iconW + bfm.horizontalAdvance(m_title));
        h += qMax(kIcon, bfm.height()) + 4;
    }
    return QSize(w + 2 * kPad, h + 2 * kPad);
}

void TooltipBalloon::showAt(const QPoint& anchor, bool centered)
{
    m_centered = centered;
    const QSize total = bodySize() + QSize(0, m_balloon ? kStem : 0);
    resize(total);
    // When not centred, the body starts 2 * kPad = 16 pixels left of the anchor, so the stem is
    // near the body's left end.
    QPoint topLeft(centered ? anchor.x() - total.width() / 2 : anchor.x() - 2 * kPad, anchor.y());
    if (!m_balloon)
        topLeft.ry() += 4;
    // Stay on the screen; the stem keeps pointing at the anchor.
    if (const QScreen* s = QGuiApplication::screenAt(anchor) ? QGuiApplication::screenAt(anchor)
                                                             : QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        // The qMax keeps the bounds in order when the tip is wider than the screen; the tip then
        // starts at the screen's left edge.
        topLeft.setX(qBound(area.left(), topLeft.x(), qMax(area.left(), area.right() - total.width())));
        topLeft.setY(qBound(area.top(), topLeft.y(), qMax(area.top(), area.bottom() - total.height())));
    }
    // The stem position is measured from the window's left edge. It stays on the straight part of
    // the top edge, clear of both rounded corners. For a width of 200 it stays between 10 and 200
    // - 8 - 2 - 12 = 178.
    m_stemX = qBound(kRadius + 2, anchor.x() - topLeft.x(), qMax(kRadius + 2, total.width() - kRadius - 2 - kStem));
    move(topLeft);
    show();
    update();
}

void TooltipBalloon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor back = backColor();
    const QColor fore = textColor();
    // The half-pixel offset puts the 1-pixel pen on whole pixels.
    QRectF body(0.5, 0.5, width() - 1.0, height() - 1.0);
    if (m_balloon) {
        body.setTop(kStem + 0.5);
        QPainterPath path;
        path.addRoundedRect(body, kRadius, kRadius);
        QPainterPath stem;
        // The stem's base runs to kStem + 1, one pixel into the body, so the union leaves no seam
        // between stem and body.
        stem.moveTo(m_stemX, kStem + 1.0);
        stem.lineTo(m_stemX, 0.5);
        stem.lineTo(m_stemX + kStem, kStem + 1.0);
        stem.closeSubpath();
        // Joining the shapes draws one outline around both, with no line across the stem's base.
        path = path.united(stem);
        p.setPen(QPen(fore, 1));
        p.setBrush(back);
        p.drawPath(path);
    } else {
        p.setPen(QPen(fore, 1));
        p.setBrush(back);
        p.drawRect(body);
    }

    // The room bodySize measured the text for, in whole pixels: the half-pixel outline must
    // not take a pixel from it, or the last word wraps into a line the window cuts off.
    const int top = m_balloon ? kStem : 0;
    QRect inner(kPad, top + kPad, width() - 2 * kPad, height() - top - 2 * kPad);
    p.setPen(fore);
    if (!m_title.isEmpty() || m_icon != 0) {
        QFont bold = font();
        bold.setBold(true);
        const QFontMetrics bfm(bold);
        const int lineH = qMax(kIcon, bfm.height());
        int x = inner.left();
        const QPixmap pm = iconPixmap();
        if (!pm.isNull()) {
            p.drawPixmap(x, inner.top() + (lineH - kIcon) / 2, pm);
            x += kIcon + 6;
        }
        p.setFont(bold);
        p.drawText(QRect(x, inner.top(), inner.right() - x + 1, lineH), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        p.setFont(font());
        // The same gap of 4 below the title that bodySize adds.
        inner.setTop(inner.top() + lineH + 4);
    }
    p.drawText(inner, Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignLeft | Qt::AlignTop, m_text);
}
