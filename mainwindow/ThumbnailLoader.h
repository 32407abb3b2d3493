#pragma once
// Loads the thumbnails of the rows the result grid shows: at once after a scroll, and from
// the main window's 500 ms delay timer after the view has settled (or a search has ended).
//
// The main window connects:
//   ResultGrid::thumbnailsInViewRequested      -> ThumbnailLoader::s_LoadVisibleThumbnails
//   ResultGrid::thumbnailDelayRestartRequested -> ThumbnailLoader::s_RestartThumbnailDelay
//   Timer_ThumbLoadScrollDelay timeout         -> ThumbnailLoader::s_LoadVisibleThumbnails
#include <QObject>
#include <QPointer>

class QTimer;
class ResultGrid;

// Requests the pictures of the rows in view of the grid (see f_RequestVisibleThumbnails) and
// returns how many transfers were queued. A stop pressed while the program was idle is
// dropped first (s_ClearStopWhenIdle); the stop of a running search or refresh is kept, and
// while it is set nothing is queued and the rows stay ready for the next run.
int s_LoadVisibleThumbnails(ResultGrid& grid);

class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    // delayTimer: the main window's Timer_ThumbLoadScrollDelay (not owned; may be null).
    ThumbnailLoader(ResultGrid* grid, QTimer* delayTimer, QObject* parent = nullptr);

public slots:
    // The rows in view get their pictures; the delay timer is switched off in every case.
    void s_LoadVisibleThumbnails();
    // Starts the delay anew, so a burst of view changes ends in one run.
    void s_RestartThumbnailDelay();

private:
    QPointer<ResultGrid> m_grid;
    QPointer<QTimer> m_delay;
};
