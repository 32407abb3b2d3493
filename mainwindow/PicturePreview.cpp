#include "mainwindow/PicturePreview.h"

#include "mainwindow/ResultGrid.h"
#include "mainwindow/frmThumbView.h"
#include "model/BusyState.h"
#include "model/frmThumbnail.h"
#include "model/picturepreview.h"
#include "model/thumbnails.h"

#include <QCursor>
#include <QTimer>

PicturePreview::PicturePreview(ResultGrid* grid, QTimer* hoverTimer, QObject* parent)
    : QObject(parent), m_grid(grid), m_timer(hoverTimer)
{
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
    ResultModel* model = m_grid->resultModel();
    if (tag->row < 1 || tag->row > model->rowCountAll())
        return;
    const ResultRow& row = model->row(tag->row);
    const QRect cell = m_grid->visualRect(model->index(tag->row - 1, g_ColThumb - 1));
    const QImage thumbnail = f_RowThumbnail(row);
    const int width = thumbnail.isNull() ? cell.width() : thumbnail.width();
    if (!f_HoverOpensPreview(*tag, row.a.PictureKind, cell.left(), width))
        return;
    frmThumbView* view = frmThumbView::load(m_grid);
    view->showLoadingPicture();
    view->setTag(row.a.ArticleNo);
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
