#pragma once
// The large-picture preview's side of the main window: the hover timer's work, opening the
// preview over the thumbnail under the mouse, the large picture's transfer, and putting an
// arriving large picture into the preview.
//
// The main window connects:
//   ResultGrid::largePictureHoverRequested(row, column) -> PicturePreview::largePictureHoverRequested
//   ResultGrid::largePictureTimerStopRequested          -> PicturePreview::largePictureTimerStopRequested
//   ResultGrid::pictureRequested(articleNo, thumbURL)   -> PicturePreview::pictureRequested
//   Timer_XXLpic timeout (100 ms)                       -> PicturePreview::Timer_XXLpic_Timer
#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QTimer;
class ResultGrid;
class frmThumbView;

class PicturePreview : public QObject {
    Q_OBJECT
public:
    // hoverTimer: the main window's Timer_XXLpic (not owned; may be null).
    PicturePreview(ResultGrid* grid, QTimer* hoverTimer, QObject* parent = nullptr);

    // The hover timer's tag: "row;column;mouseX".
    QString hoverTag() const { return m_tag; }
    void setHoverTag(const QString& tag) { m_tag = tag; }

    // The large-picture part of a picture arrival: when the preview is open, the transfer
    // was its "thumbview" and the preview waits for this article, the picture (no wider
    // limit, at most the preview's height limit) replaces the loading picture. True when
    // the preview took it.
    bool showArrivedPicture(const QString& articleNo, const QString& commandString, const QByteArray& bytes);
    // Closes the preview when it is open (its own transfers stop with it).
    void closePreview();

public slots:
    // The mouse entered a cell: the tag takes the cell and the mouse's position, and the
    // hover timer starts (anew).
    void largePictureHoverRequested(int row, int column);
    void largePictureTimerStopRequested();
    // Opens the preview when the mouse rests on a drawn thumbnail of a row with a picture.
    void Timer_XXLpic_Timer();
    // Queues the large picture of an article (command "thumbview").
    void pictureRequested(const QString& articleNo, const QString& thumbURL);

protected:
    // The grid's moves tell where the pointer is: the preview opens only where it rests still,
    // and goes with the first move off its thumbnail, or when the pointer leaves the grid for
    // anything but the preview.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the grid's point at (viewport coordinates) lies on the drawn thumbnail of row.
    bool pointsAtThumbnail(const QPoint& at, int row) const;

    QPointer<ResultGrid> m_grid;
    QPointer<QTimer> m_timer;
    QString m_tag;
    // Where the pointer was last seen in the grid, and whether it is there still (not over
    // another window, nor over the preview).
    QPoint m_pointer;
    bool m_pointerInGrid = false;
    // The row whose picture the preview shows.
    int m_shownRow = 0;
};
