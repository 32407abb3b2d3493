/*
 * Passes the transfer engine's picture completions to the grid's result model and to the
 * large-picture preview, through the free functions of model/thumbnails. Grid and preview are
 * guarded pointers: each callback checks the one it uses and skips that part once it is gone.
 */
#include "mainwindow/PictureCallbacks.h"

#include "mainwindow/PicturePreview.h"
#include "mainwindow/ResultGrid.h"
#include "model/thumbnails.h"

PictureCallbacks::PictureCallbacks(ResultGrid* grid, PicturePreview* preview) : m_grid(grid), m_preview(preview)
{
}

bool PictureCallbacks::pictureReceived(const QString& articleNo, const QString& commandString, const QByteArray& bytes)
{
    bool rowMade = false;
    bool hasRow = false;
    if (m_grid) {
        ResultModel& model = *m_grid->resultModel();
        // A row number above 0 counts as a row for the article.
        hasRow = model.f_GetRowByKey(articleNo) > 0;
        rowMade = s_StoreArrivedThumbnail(model, articleNo, bytes);
    }
    const bool viewMade = m_preview && m_preview->showArrivedPicture(articleNo, commandString, bytes);
    // With a row, the thumbnail's outcome decides, even when the preview took the picture too.
    return hasRow ? rowMade : viewMade;
}

void PictureCallbacks::pictureFailed(const QString& articleNo)
{
    if (m_grid)
        s_MarkThumbnailFailed(*m_grid->resultModel(), articleNo);
}

void PictureCallbacks::s_ResetLoadingThumbs()
{
    if (m_grid)
        ::s_ResetLoadingThumbs(*m_grid->resultModel());
}

void PictureCallbacks::s_ReceivedGetShoppingItemPic(const QString& articleNo, const QString& text)
{
    if (!m_grid)
        return;
    // Captured as a guarded pointer, so the callback does nothing to a preview destroyed
    // meanwhile.
    QPointer<PicturePreview> preview = m_preview;
    ::s_ReceivedGetShoppingItemPic(*m_grid->resultModel(), articleNo, text, [preview] {
        if (preview)
            preview->closePreview();
    });
}
