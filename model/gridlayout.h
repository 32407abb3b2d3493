#pragma once
// The result grid's layout and sort texts as the settings file keeps them ("grid_layout2",
// "grid_sorting2"). Columns are named by their keys, so a file stays readable when columns
// are added or reordered in a later version.
//
// Layout: one entry per column in display order, "key,width,visible" (visible 1 or 0),
// entries joined by "|". Sort: "key,order" with order 0 ascending and 1 descending.
#include <QList>
#include <QString>

struct GridColumnLayout {
    int column = 0;      // from 1
    int width = 0;       // pixels the user set; 0: the grid's width for the font drawn
    bool visible = true;
};

QString f_GridLayoutText(const QList<GridColumnLayout>& columns);
// The entries whose key names a column, each column once, in the text's order; entries that
// cannot be read are skipped.
QList<GridColumnLayout> f_ParseGridLayout(const QString& text);

struct GridSortLayout {
    int column = 0;      // from 1; 0 for no sort
    bool descending = false;
};

QString f_GridSortText(const GridSortLayout& sort);
// column 0 when the text names no column.
GridSortLayout f_ParseGridSort(const QString& text);
