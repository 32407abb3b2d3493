// The large picture opened while another program has the keyboard: the user turns to a third
// program, which the window manager activates, and the picture goes instead of staying above it.
#include "core/settings.h"
#include "desktop/DesktopProgram.h"
#include "mainwindow/frmThumbView.h"
#include "model/tArticle.h"

namespace {

class PreviewFocus : public DesktopProgram {};

void listArticles(frmMain* main, int rows)
{
    ResultModel* m = main->iGrid->resultModel();
    m->clear();
    m->setRowCount(rows);
    for (int r = 1; r <= rows; ++r) {
        tArticle a;
        a.ArticleNo = QString::number(110000000000 + r);
        a.ArticleName = QStringLiteral("Lampe %1").arg(r);
        a.PictureKind = 2;
        // Nobody answers there: the preview keeps its loading picture.
        a.ThumbURL = QStringLiteral("http://127.0.0.1:9/bild%1.jpg").arg(r);
        m->s_DisplayArticleDataInGrid(r, a);
    }
}

} // namespace

TEST_F(PreviewFocus, TheLargePictureGoesWhenTheDesktopActivatesAnotherProgram)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    g_LoadXXLPic = true;
    listArticles(main, 3);
    ResultGrid* grid = main->iGrid;
    grid->showColumn(g_ColThumb - 1);
    const QRect cell = grid->visualRect(grid->resultModel()->index(1, g_ColThumb - 1));
    ASSERT_TRUE(cell.isValid());

    // The user works in another program beside the window.
    const std::uint32_t other = x.openOtherProgramsWindow(QRect(30, 620, 300, 100));
    ASSERT_TRUE(pumpUntil([&] { return x.viewable(other); }, kDesktopWaitMs));
    ASSERT_TRUE(XDesktop::click(x.screenRect(other).center()));
    ASSERT_TRUE(pumpUntil([&] { return x.activeWindow() == other && !QApplication::activeWindow(); }, kDesktopWaitMs));

    // The mouse rests on a thumbnail: the large picture opens.
    ASSERT_TRUE(XDesktop::moveMouse(grid->viewport()->mapToGlobal(cell.center() + QPoint(0, grid->rowHeight(0)))));
    ASSERT_TRUE(XDesktop::moveMouse(grid->viewport()->mapToGlobal(QPoint(cell.left() + 4, cell.center().y()))));
    ASSERT_TRUE(pumpUntil([] { return frmThumbView::loaded() && frmThumbView::loaded()->isVisible(); }, kDesktopWaitMs))
        << "no preview over the thumbnail";
    ASSERT_EQ(x.activeWindow(), other);

    // A third program comes to the front (as its taskbar entry or itself asks): the picture goes.
    const std::uint32_t third = x.openOtherProgramsWindow(QRect(400, 620, 300, 100));
    ASSERT_TRUE(pumpUntil([&] { return x.viewable(third); }, kDesktopWaitMs));
    x.requestActivate(third);
    ASSERT_TRUE(pumpUntil([&] { return x.activeWindow() == third; }, kDesktopWaitMs));
    EXPECT_TRUE(pumpUntil([] { return frmThumbView::loaded() == nullptr; }, kDesktopWaitMs)) << "the picture stayed above the program";
    x.closeOtherProgramsWindow(third);
    x.closeOtherProgramsWindow(other);
    main->close();
}
