#include "mainwindow/PicturePreview.h"

#include "mainwindow/ResultGrid.h"
#include "mainwindow/frmThumbView.h"
#include "model/BusyState.h"
#include "model/frmThumbnail.h"
#include "model/picturepreview.h"
#include "model/thumbnails.h"

#include <QCursor>
#include <QMouseEvent>
#include <QTimer>

PicturePreview::PicturePreview(ResultGrid* grid, QTimer* hoverTimer, QObject* parent)
    : QObject(parent), m_grid(grid), m_timer(hoverTimer)
{
    if (m_grid)
        m_grid->viewport()->installEventFilter(this);
}

bool PicturePreview::eventFilter(QObject* watched, QEvent* event)
{
    if (m_grid && watched == m_grid->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove:
            m_pointer = static_cast<QMouseEvent*>(event)->position().toPoint();
            m_pointerInGrid = true;
            // A pointer that left the picture before the desktop showed it under it never
            // entered it, so the picture sees no leaving: the grid's move tells instead.
            if (frmThumbView* view = frmThumbView::loaded(); view && !pointsAtThumbnail(m_pointer, m_shownRow))
                view->close();
            break;
        case QEvent::Enter:
            m_pointerInGrid = true;
            break;
        case QEvent::Leave:
            m_pointerInGrid = false;
            // The pointer went on to another window before the picture showed under it, so the
            // picture sees no leaving of its own. When the picture itself took the pointer, its
            // entering comes with this leaving: it is asked once both are through.
            if (frmThumbView* view = frmThumbView::loaded()) {
                QMetaObject::invokeMethod(
                    view,
                    [self = QPointer<PicturePreview>(this), view] {
                        if (self && !self->m_pointerInGrid && frmThumbView::loaded() == view && !view->underMouse())
                            view->close();
                    },
                    Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool PicturePreview::pointsAtThumbnail(const QPoint& at, int row) const
{
    ResultModel* model = m_grid->resultModel();
    if (row < 1 || row > model->rowCountAll())
        return false;
    const QModelIndex under = m_grid->indexAt(at);
    if (!under.isValid() || under.row() + 1 != row)
        return false;
    const ResultRow& shown = model->row(row);
    const QRect cell = m_grid->visualRect(model->index(row - 1, g_ColThumb - 1));
    const QImage thumbnail = f_RowThumbnail(shown);
    const int width = thumbnail.isNull() ? cell.width() : thumbnail.width();
    return f_HoverOpensPreview(HoverTag{row, under.column() + 1, at.x()}, shown.a.PictureKind, cell.left(), width);
}

void PicturePreview::largePictureHoverRequested(int row, int column)
{
    if (!m_grid)
        return;
    const int mouseX = m_grid->viewport()->mapFromGlobal(QCursor::pos()).x();
    m_tag = f_HoverTagText(HoverTag{row, column, mouseX});
    if (m_timer)
        m_timer->start();
}

void PicturePreview::largePictureTimerStopRequested()
{
    if (m_timer)
        m_timer->stop();
}

void PicturePreview::Timer_XXLpic_Timer()
{
    if (m_timer)
        m_timer->stop();
    const std::optional<HoverTag> tag = f_ParseHoverTag(m_tag);
    if (!tag || !m_grid)
        return;
    // Where the pointer is now, not where it was when the timer started: it may have left the
    // thumbnail, or the window, meanwhile.
    if (!m_pointerInGrid || !pointsAtThumbnail(m_pointer, tag->row))
        return;
    frmThumbView* view = frmThumbView::load(m_grid);
    view->showLoadingPicture();
    view->setTag(m_grid->resultModel()->row(tag->row).a.ArticleNo);
    m_shownRow = tag->row;
    m_grid->s_BuildSubForm(tag->row, view);
}

void PicturePreview::pictureRequested(const QString& articleNo, const QString& thumbURL)
{
    if (thumbURL.isEmpty())
        return;
    // The preview opens only over the idle grid; a stop pressed before must not keep its
    // picture from going out.
    s_ClearStopWhenIdle();
    f_RequestLargePicture(thumbURL, articleNo);
}

bool PicturePreview::showArrivedPicture(const QString& articleNo, const QString& commandString,
                                        const QByteArray& bytes)
{
    frmThumbView* view = frmThumbView::loaded();
    if (!view || commandString != kThumbViewCommand || view->tag() != articleNo)
        return false;
    frmThumbnail& maker = thumbnailMaker();
    if (!maker.CreateThumbnail(bytes, -1, view->shapeThumbSizeHeight()))
        return false;  // the loading picture stays
    view->showPicture(maker.picThumb);
    return true;
}

void PicturePreview::closePreview()
{
    if (frmThumbView* view = frmThumbView::loaded())
        view->close();
}
