#pragma once
// What the options dialog and the column chooser need of the main window: the result grid's
// columns and rows, its font and view options, and the search-text history. The main window
// implements it and registers itself; without one the dialogs leave the window parts alone.
#include <QString>

class GridWindowSeam {
public:
    virtual ~GridWindowSeam() = default;

    // Columns count from 1.
    virtual int gridColCount() const = 0;
    virtual QString gridColKey(int column) const = 0;
    virtual QString gridColHeaderText(int column) const = 0;
    // The short name an icon column keeps while its header shows only a picture.
    virtual QString gridColHeaderWord(int column) const = 0;
    virtual bool gridColVisible(int column) const = 0;
    // Whether the column belongs to the set the grid shows when no saved layout exists.
    virtual bool gridColDefaultVisible(int column) const = 0;
    virtual void setGridColVisible(int column, bool visible) = 0;
    // 0 when no column has that key.
    virtual int gridColIndex(const QString& key) const = 0;
    virtual void setGridRedraw(bool redraw) = 0;
    // Where the header's right-click leaves the index of its column (decimal text).
    virtual QString gridTag() const = 0;

    virtual int gridRowCount() const = 0;
    // Rows count from 1; pixels.
    virtual void setGridRowHeight(int row, int height) = 0;
    // s_ApplyGridFontSize: g_GridFontSize to the grid and every cell, drawing off meanwhile.
    virtual void applyGridFontSize() = 0;
    // frmMain.UseGlobalViewOptions: font size, row height and tooltip timing to the grid.
    virtual void useGlobalViewOptions() = 0;

    // Empties the list of the search-text combo box.
    virtual void clearSearchHistory() = 0;
};

void setGridWindowSeam(GridWindowSeam* seam);
GridWindowSeam* gridWindowSeam();
