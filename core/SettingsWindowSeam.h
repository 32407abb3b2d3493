#pragma once
// What the settings file needs of the main window: its screen, its placement, the result
// grid's layout texts and columns, the search-text history and the search form. The main
// window implements it; the settings code only passes plain values through it.
#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// The screen the main window opens on. Twips per pixel come from the logical DPI (1440 / dpi).
struct ScreenMetrics {
    double twipsPerPixelX = 15.0;
    double twipsPerPixelY = 15.0;
    QSize screenPixels;              // the whole primary screen
    QList<QRect> availablePixels;    // every screen's available area; the first is the primary
    // The width (pixels) the main window needs to show all of its controls; 0 for no wish.
    // A first start opens that wide where the screen allows, never narrower than 800.
    int wantedWidth = 0;
    // The frame the desktop puts around the main window, and the window's smallest size
    // (pixels): a restored place must hold the whole frame inside a screen's free area.
    QMargins frameMargins;
    QSize minimumSize;
};

// Main window state (0 normal, 1 minimised, 2 maximised) and its restored rectangle in twips.
struct MainPlacement {
    int state = 0;
    double left = 0, top = 0, width = 0, height = 0;
};

class SettingsWindowSeam {
public:
    virtual ~SettingsWindowSeam() = default;

    virtual ScreenMetrics screenMetrics() const = 0;
    virtual void applyMainPlacement(const MainPlacement& placement) = 0;
    // The current state and the restored (normal) rectangle, also while maximised or minimised.
    virtual MainPlacement mainPlacement() const = 0;

    // The result grid: its own layout and sort-layout texts, stored and given back unchanged.
    virtual QString gridLayout() const = 0;
    virtual void setGridLayout(const QString& layout) = 0;
    virtual QString gridSortLayout() const = 0;
    virtual void setGridSortLayout(const QString& layout) = 0;
    virtual int gridColCount() const = 0;
    virtual int countVisibleCols() const = 0;
    virtual bool isDefaultVisibleColumn(int column) const = 0;   // columns count from 1
    virtual void setGridColVisible(int column, bool visible) = 0;
    // A single sort criterion, the end-time column ascending, and one sort run.
    virtual void sortByEndTime() = 0;

    // The list of ComboSearchText, first entry first.
    virtual QStringList searchHistory() const = 0;
    virtual void addSearchHistory(const QString& text) = 0;

    // The search form from and to the saved search masks.
    virtual void loadSearchMaskFromDAT(const QString& key) = 0;
    virtual QString addNewMaskToDAT(const QString& key) = 0;

    // Font size, row height and tooltip timing to the grid.
    virtual void useGlobalViewOptions() = 0;
};

// The main window registers itself; nullptr while there is none (the settings code then
// leaves the window parts alone).
void setSettingsWindowSeam(SettingsWindowSeam* seam);
SettingsWindowSeam* settingsWindowSeam();
