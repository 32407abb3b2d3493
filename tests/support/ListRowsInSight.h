#pragma once
// The rows of the main window's result list in the user's sight: for the tests that check
// that a search's rows can be seen at every scale.
#include "mainwindow/ResultGrid.h"
#include "mainwindow/frmMain.h"
#include "model/tArticle.h"

#include <QHeaderView>

// As a search that found them lists them.
inline void listFoundArticles(frmMain& main, int rows)
{
    ResultModel* m = main.iGrid->resultModel();
    m->clear();
    m->setRowCount(rows);
    for (int r = 1; r <= rows; ++r) {
        tArticle a;
        a.ArticleNo = QString::number(110000000000 + r);
        a.ArticleName = QStringLiteral("Stehlampe aus Messing, Nummer %1").arg(r);
        a.Price = 10 + r;
        m->s_DisplayArticleDataInGrid(r, a);
    }
}

// How many rows lie whole in the list's view, from top to bottom (the horizontal bar and the
// header not counted), inside the window.
inline int listRowsWhollyInSight(frmMain& main)
{
    ResultGrid* grid = main.iGrid;
    if (!grid->isVisible())
        return 0;
    const QRect view(grid->viewport()->mapTo(&main, QPoint(0, 0)), grid->viewport()->size());
    const QRect seen = view & main.rect();
    const int column = grid->horizontalHeader()->logicalIndex(0);
    int whole = 0;
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        const QRect cell = grid->visualRect(grid->model()->index(r, column));
        const QRect inWindow(grid->viewport()->mapTo(&main, cell.topLeft()), cell.size());
        if (inWindow.height() > 0 && inWindow.top() >= seen.top() && inWindow.bottom() <= seen.bottom())
            ++whole;
    }
    return whole;
}
