/*
 * Turns the grid's scroll position into a range of shown rows counted from 1 and hands it to
 * f_RequestVisibleThumbnails. The loader's slots run this at once or restart the shared delay
 * timer, so both a scroll and a settled view end in one request pass.
 */
#include "mainwindow/ThumbnailLoader.h"

#include "mainwindow/ResultGrid.h"
#include "model/BusyState.h"
#include "model/thumbnails.h"

#include <QScrollBar>
#include <QTimer>

int s_LoadVisibleThumbnails(ResultGrid& grid)
{
    s_ClearStopWhenIdle();
    ResultModel* model = grid.resultModel();
    if (!model || model->shownRowCount() < 1)
        return 0;
    ThumbnailView view;
    view.thumbColumnVisible = grid.gridColVisible(g_ColThumb);
    const int first = grid.rowAt(0);
    if (first < 0)
        return 0;
    const int last = grid.rowAt(grid.viewport()->height() - 1);
    view.firstRow = first + 1;
    // When the viewport's bottom pixel lies below the last row, rowAt gives -1 and the range runs
    // to the last shown row.
    view.lastRow = last < 0 ? model->shownRowCount() : last + 1;
    view.rowExcluded = [&grid](int row) { return grid.isRowHidden(row - 1); };
    return f_RequestVisibleThumbnails(*model, view, f_RequestRowPicture);
}

ThumbnailLoader::ThumbnailLoader(ResultGrid* grid, QTimer* delayTimer, QObject* parent)
    : QObject(parent), m_grid(grid), m_delay(delayTimer)
{
}

void ThumbnailLoader::s_LoadVisibleThumbnails()
{
    if (m_grid)
        ::s_LoadVisibleThumbnails(*m_grid);
    if (m_delay)
        m_delay->stop();
}

void ThumbnailLoader::s_RestartThumbnailDelay()
{
    if (m_delay)
        m_delay->start();
}
