#pragma once
// What the transfer engine's picture completions do in the main window: the thumbnail into
// the grid row and the watch list, the large picture into the preview, the reset of pending
// thumbnails at a stop, and the GetSingleItem picture answer. The main window hands its
// TransferUi picture members to this object:
//   frmMain::pictureReceived              -> PictureCallbacks::pictureReceived
//   frmMain::pictureFailed                -> PictureCallbacks::pictureFailed
//   frmMain::s_ResetLoadingThumbs         -> PictureCallbacks::s_ResetLoadingThumbs
//   frmMain::s_ReceivedGetShoppingItemPic -> PictureCallbacks::s_ReceivedGetShoppingItemPic
#include "transfer/TransferUi.h"

#include <QPointer>

class PicturePreview;
class ResultGrid;

class PictureCallbacks : public TransferUi {
public:
    PictureCallbacks(ResultGrid* grid, PicturePreview* preview);

    // Row thumbnail first, then the preview. True when a thumbnail was made for the row (or,
    // for an article without a row, when the preview took the picture).
    bool pictureReceived(const QString& articleNo, const QString& commandString, const QByteArray& bytes) override;
    void pictureFailed(const QString& articleNo) override;
    void s_ResetLoadingThumbs() override;
    void s_ReceivedGetShoppingItemPic(const QString& articleNo, const QString& text) override;

private:
    QPointer<ResultGrid> m_grid;
    QPointer<PicturePreview> m_preview;
};
