#include "common/CTooltip.h"

#include "common/TooltipBalloon.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>

CTooltip::CTooltip()
{
    m_delay.setSingleShot(true);
    m_pop.setSingleShot(true);
    connect(&m_delay, &QTimer::timeout, this, [this] { popUp(); });
    connect(&m_pop, &QTimer::timeout, this, [this] { hideTip(); });
}

CTooltip::~CTooltip()
{
    Destroy();
}

QColor CTooltip::f_ColorFromWin(qint32 value)
{
    if (value == 0)
        return QColor();
    const quint32 v = quint32(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

void CTooltip::Create(QWidget* parent)
{
    if (m_tip)
        Destroy();
    m_parent = parent;
    m_tip = new TooltipBalloon(m_Style == 1, parent);
    m_liveCentered = m_Centered;
    m_tip->setText(m_TipText);
    if (!m_Title.isEmpty() || m_Icon != 0)
        m_tip->setTitle(m_Icon, m_Title);
    m_tip->setTextColor(f_ColorFromWin(m_ForeColor));
    m_tip->setBackColor(f_ColorFromWin(m_BackColor));
    m_pop.setInterval(qMax(0, m_VisibleTime));
    m_delay.setInterval(qMax(0, m_DelayTime));
    if (parent) {
        parent->setMouseTracking(true);
        parent->installEventFilter(this);
    }
}

void CTooltip::Destroy()
{
    m_delay.stop();
    m_pop.stop();
    if (m_parent)
        m_parent->removeEventFilter(this);
    m_parent = nullptr;
    delete m_tip.data();
    m_tip = nullptr;
}

void CTooltip::sendTitle()
{
    // A live tip takes a title only together with an icon; anything less waits for the next
    // Create, which shows a title alone or an icon alone as well.
    if (m_tip && !m_Title.isEmpty() && m_Icon != 0)
        m_tip->setTitle(m_Icon, m_Title);
}

void CTooltip::setIcon(qint32 value)
{
    m_Icon = value;
    sendTitle();
}

void CTooltip::setTitle(const QString& value)
{
    m_Title = value;
    sendTitle();
}

void CTooltip::setForeColor(qint32 value)
{
    m_ForeColor = value;
    if (m_tip)
        m_tip->setTextColor(f_ColorFromWin(value));
}

void CTooltip::setBackColor(qint32 value)
{
    m_BackColor = value;
    if (m_tip)
        m_tip->setBackColor(f_ColorFromWin(value));
}

void CTooltip::setTipText(const QString& value)
{
    m_TipText = value;
    if (!m_tip)
        return;
    m_tip->setText(value);
    if (m_tip->isVisible()) {
        if (value.isEmpty()) {
            hideTip();
            // The mouse moved on to another part of the tool: the text that part sets next
            // shows after the delay, as on a tool just entered. The tip's filter saw that
            // move before the text changed, while the old tip was still up.
            m_delay.start();
        } else
            m_tip->showAt(m_liveCentered && m_parent ? m_parent->mapToGlobal(QPoint(m_parent->width() / 2, m_parent->height()))
                                                     : m_tip->pos() + QPoint(16, 0),
                          m_liveCentered);
    }
}

void CTooltip::popUp()
{
    if (!m_tip || !m_parent || m_TipText.isEmpty() || !m_parent->isVisible() || !m_tip->hasOwnerWindow())
        return;
    const QPoint anchor = m_liveCentered ? m_parent->mapToGlobal(QPoint(m_parent->width() / 2, m_parent->height()))
                                         : m_lastMouse + QPoint(0, 20);
    m_tip->showAt(anchor, m_liveCentered);
    m_pop.start();
}

void CTooltip::hideTip()
{
    m_delay.stop();
    m_pop.stop();
    if (m_tip)
        m_tip->hide();
}

bool CTooltip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_parent.data())
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        m_lastMouse = QCursor::pos();
        if (m_tip && !m_tip->isVisible())
            m_delay.start();
        break;
    case QEvent::MouseMove:
        m_lastMouse = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // Resting is what shows a tip: every move before it starts the delay again.
        if (m_tip && !m_tip->isVisible())
            m_delay.start();
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
        hideTip();
        break;
    default:
        break;
    }
    return false;
}
