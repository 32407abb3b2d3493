#include "mainwindow/frmThumbView.h"

#include "common/window.h"
#include "mainwindow/imagelist.h"
#include "model/picturepreview.h"
#include "platform/desktopfocus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace {

QPointer<frmThumbView> g_view;

QImage loadingPicture()
{
    QImage picture(kPreviewLoadingSize, QImage::Format_RGB32);
    picture.fill(QColor(240, 240, 240));
    QPainter p(&picture);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    const QRect icon(picture.width() / 2 - 24, picture.height() / 2 - 24, 48, 48);
    ilIcon(QStringLiteral("picture")).paint(&p, icon);
    return picture;
}

} // namespace

frmThumbView* frmThumbView::load(QWidget* owner)
{
    if (!loaded())
        g_view = new frmThumbView(owner ? owner->window() : nullptr);
    return g_view;
}

frmThumbView* frmThumbView::loaded()
{
    // A closed window waits for its deletion; it is no longer the preview.
    return g_view && !g_view->m_unloaded ? g_view.data() : nullptr;
}

frmThumbView::frmThumbView(QWidget* parent) : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmThumbView"));
    setAttribute(Qt::WA_DeleteOnClose);
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setMouseTracking(true);
    Picture1->installEventFilter(this);
    picLoading = loadingPicture();

    TimerLostFocus = new QTimer(this);
    TimerLostFocus->setObjectName(QStringLiteral("TimerLostFocus"));
    TimerLostFocus->setInterval(50);
    connect(TimerLostFocus, &QTimer::timeout, this, &frmThumbView::TimerLostFocus_Timer);
    TimerLostFocus->start();
    // The window system's activation of another window, as it happens: the window active at
    // the next check may already be the one from before again.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        // A native child (the status bar's) stands for its top-level window.
        while (focus && focus->parent())
            focus = focus->parent();
        const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        if (isVisible() && !m_unloaded && focus && focus != windowHandle() && !(owner && focus == owner->windowHandle()))
            close();
    });
    showLoadingPicture();
}

frmThumbView::~frmThumbView()
{
    // A window deleted without closing (program end) has nothing left to stop.
}

void frmThumbView::showLoadingPicture()
{
    Picture1->setPixmap(QPixmap::fromImage(picLoading));
    Picture1->move(0, 0);
    Picture1->resize(picLoading.size());
    resize(Picture1->size());
    m_loading = true;
}

void frmThumbView::showPicture(const QImage& picture)
{
    if (picture.isNull())
        return;
    Picture1->setPixmap(QPixmap::fromImage(picture));
    Picture1->resize(picture.size());
    resize(Picture1->size());
    m_loading = false;
}

int frmThumbView::shapeThumbSizeHeight() const
{
    return f_PreviewHeightLimit(f_TwipsPerPixelY());
}

int frmThumbView::MouseOverState(QWidget* ctl)
{
    return MouseOverState(ctl, ctl && QApplication::widgetAt(QCursor::pos()) == ctl);
}

int frmThumbView::MouseOverState(QWidget* ctl, bool mouseOverCtl)
{
    if (ctl && mouseOverCtl) {
        if (m_captured)
            return 2;
        m_captured = true;
        return 0;
    }
    m_captured = false;
    return 1;
}

bool frmThumbView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Picture1) {
        switch (event->type()) {
        case QEvent::MouseMove:
            if (MouseOverState(Picture1, Picture1->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) == 1)
                close();
            break;
        case QEvent::Leave:
            // What the held capture shows: the move that took the mouse out of the picture.
            if (m_captured) {
                m_captured = false;
                close();
            }
            break;
        case QEvent::Enter:
            m_captured = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            close();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmThumbView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Not activated: the pop-up leaves the keyboard where it is, and any change of the active
    // window closes it. The window system's own showing (a spontaneous show) is no new opening.
    if (event->spontaneous())
        return;
    m_activeAtShow = QApplication::activeWindow();
    m_desktopActiveAtShow = f_DesktopActiveWindow();
    m_wasActive = false;
}

void frmThumbView::TimerLostFocus_Timer()
{
    if (!isVisible())
        return;
    QWidget* active = QApplication::activeWindow();
    if (active == this) {
        m_wasActive = true;
        return;
    }
    // Where the desktop does not hand the activation over, the window stays until the mouse
    // leaves it; any change of the active window closes it, but the grid's own window taking
    // the activation (asked for before the preview opened) is none.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (m_wasActive || (active != m_activeAtShow && !(owner && active == owner))) {
        close();
        return;
    }
    // Opened while another program had the keyboard, the program sees no change of its own
    // active window when the desktop activates a third one; the desktop's own record does.
    const std::optional<quintptr> desktop = f_DesktopActiveWindow();
    if (desktop && m_desktopActiveAtShow && *desktop != *m_desktopActiveAtShow && !(owner && *desktop == owner->internalWinId()))
        close();
}

void frmThumbView::closeEvent(QCloseEvent* event)
{
    if (m_unloaded) {
        QWidget::closeEvent(event);
        return;
    }
    m_unloaded = true;
    emit unloading();
    // Only the preview's own transfers stop; thumbnails and searches go on.
    s_DropLargePictureTransfers();
    TimerLostFocus->stop();
    QWidget::closeEvent(event);
}
