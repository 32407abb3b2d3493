// Thumbnails and the large-picture preview in the window: the loader over the grid's view,
// pictures arriving through the transfer engine, the hover timer opening the preview, its
// size as the picture arrives, and closing it.
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/settings.h"
#include "mainwindow/PictureCallbacks.h"
#include "mainwindow/PicturePreview.h"
#include "mainwindow/ResultGrid.h"
#include "mainwindow/ThumbnailLoader.h"
#include "mainwindow/frmThumbView.h"
#include "model/thumbnails.h"
#include "platform/clock.h"
#include "support/EventPump.h"
#include "support/PictureBytes.h"
#include "support/TransferFixture.h"
#include "transfer/requests.h"
#include "transfer/transferkinds.h"

#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

constexpr int kRowHeight = 30;

QByteArray pictureBytes(int width, int height)
{
    return pngBytes(width, height);
}

class PicturesTest : public TransferFixture {
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        g_GridRowHeight = kRowHeight;
        g_WaitLevel = 0;
        g_LoadXXLPic = true;
        g_Watch.resetForTests();
        grid = std::make_unique<ResultGrid>();
        delayTimer.setInterval(500);
        hoverTimer.setInterval(100);
        loader = std::make_unique<ThumbnailLoader>(grid.get(), &delayTimer);
        preview = std::make_unique<PicturePreview>(grid.get(), &hoverTimer);
        callbacks = std::make_unique<PictureCallbacks>(grid.get(), preview.get());
        engine->setUi(callbacks.get());
        // The main window's connections.
        QObject::connect(grid.get(), &ResultGrid::thumbnailsInViewRequested, loader.get(),
                         &ThumbnailLoader::s_LoadVisibleThumbnails);
        QObject::connect(grid.get(), &ResultGrid::thumbnailDelayRestartRequested, loader.get(),
                         &ThumbnailLoader::s_RestartThumbnailDelay);
        QObject::connect(&delayTimer, &QTimer::timeout, loader.get(), &ThumbnailLoader::s_LoadVisibleThumbnails);
        QObject::connect(grid.get(), &ResultGrid::largePictureHoverRequested, preview.get(),
                         &PicturePreview::largePictureHoverRequested);
        QObject::connect(grid.get(), &ResultGrid::largePictureTimerStopRequested, preview.get(),
                         &PicturePreview::largePictureTimerStopRequested);
        QObject::connect(grid.get(), &ResultGrid::pictureRequested, preview.get(), &PicturePreview::pictureRequested);
        QObject::connect(&hoverTimer, &QTimer::timeout, preview.get(), &PicturePreview::Timer_XXLpic_Timer);
    }
    void TearDown() override
    {
        preview->closePreview();
        flushDeferredDeletes();
        engine->setUi(&ui);
        callbacks.reset();
        preview.reset();
        loader.reset();
        grid.reset();
        g_Watch.resetForTests();
        TransferFixture::TearDown();
    }

    void fill(int rows)
    {
        ResultModel* m = grid->resultModel();
        m->setRowCount(rows);
        for (int r = 1; r <= rows; ++r) {
            tArticle a;
            a.ArticleNo = QString::number(1000 + r);
            a.ArticleName = QStringLiteral("Artikel %1").arg(r);
            a.PictureKind = 2;
            a.ThumbURL = QStringLiteral("http://bilder.example/%1.jpg").arg(r);
            m->s_DisplayArticleDataInGrid(r, a);
        }
    }

    // Exactly `rows` rows fit the view.
    void showRows(int rows)
    {
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->show();
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            const int chrome = grid->height() - grid->viewport()->height();
            grid->resize(900, chrome + rows * kRowHeight);
        }
        QApplication::processEvents();
        ASSERT_EQ(grid->viewport()->height(), rows * kRowHeight);
    }

    // Picture transfers in the queue as "articleNo|command".
    QStringList queuedPictures() const
    {
        QStringList out;
        for (const QString& key : g_DLbuffer->Keys()) {
            const auto rec = g_DLbuffer->Item(key);
            if (rec->TransferMode == TM_PICTURE)
                out << rec->ArticleNo + QLatin1Char('|') + rec->CommandString;
        }
        return out;
    }
    QString keyOf(const QString& articleNo, const QString& command) const
    {
        for (const QString& key : g_DLbuffer->Keys()) {
            const auto rec = g_DLbuffer->Item(key);
            if (rec->ArticleNo == articleNo && rec->CommandString == command)
                return key;
        }
        return QString();
    }

    // Moves the mouse onto the row's thumbnail cell dx pixels right of its left edge and lets
    // the timer run.
    void hover(int row, int dx)
    {
        const QRect cell = grid->visualRect(grid->resultModel()->index(row - 1, g_ColThumb - 1));
        // From beside it: a move to where the mouse already is moves nothing.
        QTest::mouseMove(grid->viewport(), QPoint(cell.left() + dx - 1, cell.center().y() + 1));
        QTest::mouseMove(grid->viewport(), QPoint(cell.left() + dx, cell.center().y()));
        preview->setHoverTag(QStringLiteral("%1;%2;%3").arg(row).arg(g_ColThumb).arg(cell.left() + dx));
        preview->Timer_XXLpic_Timer();
    }

    std::unique_ptr<ResultGrid> grid;
    QTimer delayTimer;
    QTimer hoverTimer;
    std::unique_ptr<ThumbnailLoader> loader;
    std::unique_ptr<PicturePreview> preview;
    std::unique_ptr<PictureCallbacks> callbacks;
};

TEST_F(PicturesTest, LoaderRequestsTheRowsInViewOnce)
{
    fill(100);
    showRows(16);
    delayTimer.start();
    loader->s_LoadVisibleThumbnails();
    EXPECT_FALSE(delayTimer.isActive());
    QStringList expected;
    for (int r = 1; r <= 16; ++r)
        expected << QStringLiteral("%1|").arg(1000 + r);
    EXPECT_EQ(queuedPictures(), expected);
    for (int r = 1; r <= 100; ++r)
        EXPECT_EQ(grid->resultModel()->row(r).thumbState, r <= 16 ? kThumbRequested : kThumbNone) << r;

    // The same view again queues nothing; scrolling asks for the new rows at once.
    loader->s_LoadVisibleThumbnails();
    EXPECT_EQ(queuedPictures().size(), 16);
    grid->verticalScrollBar()->setValue(50);
    QApplication::processEvents();
    EXPECT_EQ(queuedPictures().size(), 32);
    EXPECT_TRUE(queuedPictures().contains(QStringLiteral("1051|")));
    EXPECT_TRUE(queuedPictures().contains(QStringLiteral("1066|")));
}

TEST_F(PicturesTest, LoaderKeepsTheStopOfARunningOperationAndSkipsAHiddenColumn)
{
    fill(20);
    showRows(16);
    // Inside the busy state the stop belongs to the running search: it stays, nothing goes out.
    g_WaitLevel = 1;
    g_UserCancel = true;
    EXPECT_EQ(s_LoadVisibleThumbnails(*grid), 0);
    EXPECT_TRUE(g_UserCancel);
    EXPECT_EQ(grid->resultModel()->row(1).thumbState, kThumbNone);
    // The same stop left over once the program is idle holds nothing back.
    g_WaitLevel = 0;
    EXPECT_EQ(s_LoadVisibleThumbnails(*grid), 16);
    EXPECT_FALSE(g_UserCancel);
    EXPECT_EQ(grid->resultModel()->row(1).thumbState, kThumbRequested);
    s_STOPAllInetTranfer(false);
    EXPECT_EQ(grid->resultModel()->row(1).thumbState, kThumbNone);

    grid->setGridColVisible(g_ColThumb, false);
    delayTimer.start();
    loader->s_LoadVisibleThumbnails();
    EXPECT_TRUE(queuedPictures().isEmpty());
    EXPECT_FALSE(delayTimer.isActive());
}

TEST_F(PicturesTest, ViewChangeRestartsTheDelayWhichThenLoads)
{
    fill(30);
    showRows(16);
    delayTimer.stop();
    grid->resize(grid->width() + 10, grid->height());
    QApplication::processEvents();
    EXPECT_TRUE(delayTimer.isActive());
    ASSERT_TRUE(pumpUntil([this] { return !delayTimer.isActive(); }, 5000));
    EXPECT_EQ(queuedPictures().size(), 16);
}

TEST_F(PicturesTest, SortingByAHeaderClickLoadsTheRowsItBringsIntoView)
{
    fill(40);
    showRows(16);
    ASSERT_TRUE(pumpUntil([this] { return !delayTimer.isActive(); }, 5000));
    ASSERT_EQ(queuedPictures().size(), 16);

    // Clicks on the article number's header until the list runs from the highest number down.
    QHeaderView* header = grid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(g_ColArticleNo - 1) + header->sectionSize(g_ColArticleNo - 1) / 2,
                    header->height() / 2);
    for (int clicks = 0; clicks < 2 && grid->resultModel()->row(1).a.ArticleNo != QLatin1String("1040"); ++clicks)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(grid->resultModel()->row(1).a.ArticleNo, QStringLiteral("1040"));

    // The rows now in view get their pictures once the view has settled, without a scroll.
    ASSERT_TRUE(pumpUntil([this] { return queuedPictures().size() == 32; }, 5000)) << queuedPictures().size();
    for (int no = 1025; no <= 1040; ++no)
        EXPECT_TRUE(queuedPictures().contains(QStringLiteral("%1|").arg(no))) << no;
}

TEST_F(PicturesTest, ArrivingPicturesFillTheRowsAndAStopResetsThePendingOnes)
{
    fill(20);
    showRows(16);
    loader->s_LoadVisibleThumbnails();
    const QString key = keyOf(QStringLiteral("1003"), QString());
    channels->complete(key, pictureBytes(500, 300));
    const ResultModel* m = grid->resultModel();
    EXPECT_EQ(m->row(3).thumbState, kThumbLoaded);
    EXPECT_EQ(f_RowThumbnail(m->row(3)).size(), QSize(50, 30));
    const QStringList pictureLines = logEntries().filter(QStringLiteral("PIC RECEIVED"));
    ASSERT_EQ(pictureLines.size(), 1);
    EXPECT_TRUE(pictureLines[0].startsWith(QStringLiteral("PIC RECEIVED artno=1003 size=")));
    EXPECT_TRUE(pictureLines[0].endsWith(QStringLiteral(" created=True key=") + key));

    // A transfer given up after its retries: loaded without picture, kind kept.
    channels->fail(keyOf(QStringLiteral("1004"), QString()), 404, QStringLiteral("Not Found"));
    EXPECT_EQ(m->row(4).thumbState, kThumbLoaded);
    EXPECT_EQ(m->row(4).a.PictureKind, 2);

    s_STOPAllInetTranfer(false);
    int pending = 0;
    for (int r = 1; r <= 20; ++r)
        pending += m->row(r).thumbState == kThumbRequested;
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(m->row(3).thumbState, kThumbLoaded);
    EXPECT_EQ(m->row(5).thumbState, kThumbNone);
    // The next run asks for them again.
    loader->s_LoadVisibleThumbnails();
    EXPECT_EQ(queuedPictures().size(), 14);
}

TEST_F(PicturesTest, ThumbnailCellShowsTheWholePictureScaledIntoTheCell)
{
    fill(2);
    showRows(2);
    // Left half red, right half blue, as high as a row: stored as it arrived.
    QImage picture(160, kRowHeight, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 80; x < 160; ++x)
            picture.setPixelColor(x, y, Qt::blue);
    ASSERT_TRUE(s_StoreArrivedThumbnail(*grid->resultModel(), QStringLiteral("1001"), pngBytes(picture)));
    // The column at its default width, narrower than this picture.
    const int width = grid->columnWidth(g_ColThumb - 1);
    ASSERT_LT(width, 80);  // drawn unscaled, the cell would show only red
    ASSERT_GE(width, 40);  // a 4:3 thumbnail of the default row height fits
    const QRect cell = grid->visualRect(grid->resultModel()->index(0, g_ColThumb - 1));
    const QImage shown = grid->viewport()->grab().toImage();
    const int y = cell.top() + kRowHeight / 2;
    EXPECT_EQ(shown.pixelColor(cell.left() + 3, y), QColor(Qt::red));
    // The right half of the picture is in the cell too, squeezed into its right half.
    EXPECT_EQ(shown.pixelColor(cell.left() + width - 4, y), QColor(Qt::blue));
}

TEST_F(PicturesTest, HoverOpensThePreviewOnlyOverTheThumbnail)
{
    fill(5);
    showRows(5);
    grid->setColumnWidth(g_ColThumb - 1, 120);  // wider than the thumbnail
    ASSERT_TRUE(s_StoreArrivedThumbnail(*grid->resultModel(), QStringLiteral("1002"), pictureBytes(500, 300)));

    hover(2, 60);  // right of the 50 pixels wide thumbnail
    EXPECT_EQ(frmThumbView::loaded(), nullptr);
    hover(2, 80);
    EXPECT_EQ(frmThumbView::loaded(), nullptr);

    hover(2, 20);
    frmThumbView* view = frmThumbView::loaded();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->tag(), QStringLiteral("1002"));
    EXPECT_TRUE(view->showsLoadingPicture());
    EXPECT_EQ(view->size(), QSize(150, 120));
    EXPECT_EQ(view->Picture1->geometry(), QRect(0, 0, 150, 120));
    const QRect cell = grid->visualRect(grid->resultModel()->index(1, g_ColThumb - 1));
    EXPECT_EQ(view->pos(), grid->viewport()->mapToGlobal(cell.topLeft()) - QPoint(5, 5));
    EXPECT_EQ(queuedPictures(), QStringList{QStringLiteral("1002|thumbview")});
}

TEST_F(PicturesTest, HoverWithoutThumbnailUsesTheCellAndNeedsAPictureKind)
{
    fill(5);
    showRows(5);
    tArticle noPicture;
    grid->resultModel()->s_ReadItemDataFromGrid(noPicture, 4);
    noPicture.PictureKind = 0;
    grid->resultModel()->s_DisplayArticleDataInGrid(4, noPicture);
    hover(4, 5);
    EXPECT_EQ(frmThumbView::loaded(), nullptr);

    const int cellWidth = grid->columnWidth(g_ColThumb - 1);
    hover(3, cellWidth - 1);
    ASSERT_NE(frmThumbView::loaded(), nullptr);
    EXPECT_EQ(frmThumbView::loaded()->tag(), QStringLiteral("1003"));
}

TEST_F(PicturesTest, LargePictureSizesThePreviewAndOnlyForItsArticle)
{
    fill(3);
    showRows(3);
    hover(1, 5);
    frmThumbView* view = frmThumbView::loaded();
    ASSERT_NE(view, nullptr);
    const int limit = view->shapeThumbSizeHeight();
    EXPECT_EQ(limit, qRound(3075 / (1440.0 / view->logicalDpiY())));
    const QPoint corner = view->pos();

    // A picture for another article leaves the window alone.
    EXPECT_FALSE(preview->showArrivedPicture(QStringLiteral("1002"), QStringLiteral("thumbview"), pictureBytes(800, 600)));
    // So does the row thumbnail's transfer of the same article, and a picture that is none.
    EXPECT_FALSE(preview->showArrivedPicture(QStringLiteral("1001"), QString(), pictureBytes(800, 600)));
    EXPECT_FALSE(preview->showArrivedPicture(QStringLiteral("1001"), QStringLiteral("thumbview"), QByteArray("kaputt")));
    EXPECT_TRUE(view->showsLoadingPicture());
    EXPECT_EQ(view->size(), QSize(150, 120));

    channels->complete(keyOf(QStringLiteral("1001"), QStringLiteral("thumbview")), pictureBytes(800, 600));
    EXPECT_FALSE(view->showsLoadingPicture());
    EXPECT_EQ(view->size(), QSize(qRound(800.0 * limit / 600), limit));
    EXPECT_EQ(view->Picture1->size(), view->size());
    EXPECT_EQ(view->pos(), corner);
    // The same answer gave the row its thumbnail.
    EXPECT_EQ(grid->resultModel()->row(1).thumbState, kThumbLoaded);

    // A small picture keeps its own size. (The move to another thumbnail closed the first
    // picture; this one is the other article's.)
    hover(2, 5);
    view = frmThumbView::loaded();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->tag(), QStringLiteral("1002"));
    EXPECT_EQ(view->size(), QSize(150, 120));
    channels->complete(keyOf(QStringLiteral("1002"), QStringLiteral("thumbview")), pictureBytes(200, 150));
    EXPECT_EQ(view->size(), QSize(200, 150));
}

TEST_F(PicturesTest, ClosingThePreviewStopsOnlyItsOwnTransfers)
{
    fill(20);
    showRows(16);
    loader->s_LoadVisibleThumbnails();
    const QString page = f_INETrequest(QStringLiteral("http://seite.example/"), TM_HTML, QString(), QString(), 0, QString());
    hover(1, 5);
    frmThumbView* view = frmThumbView::loaded();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(queuedPictures().size(), 17);
    const QString large = keyOf(QStringLiteral("1001"), QStringLiteral("thumbview"));

    // A click on the picture closes it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), view->Picture1->mapToGlobal(QPointF(10, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->Picture1, &press);
    EXPECT_EQ(frmThumbView::loaded(), nullptr);
    EXPECT_FALSE(g_DLbuffer->Exists(large));
    EXPECT_TRUE(g_DLbuffer->Exists(page));
    EXPECT_EQ(queuedPictures().size(), 16);
    for (int r = 1; r <= 16; ++r)
        EXPECT_EQ(grid->resultModel()->row(r).thumbState, kThumbRequested) << r;
    // Its answer, arriving late, finds no record and nobody waits for it.
    channels->complete(large, pictureBytes(800, 600));
    flushDeferredDeletes();
    EXPECT_EQ(frmThumbView::loaded(), nullptr);
}

TEST_F(PicturesTest, PreviewClosesWhenTheMouseLeavesOrAnotherWindowIsActivated)
{
    fill(3);
    showRows(3);
    hover(1, 5);
    frmThumbView* view = frmThumbView::loaded();
    ASSERT_NE(view, nullptr);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(view->Picture1, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view->Picture1, &leave);
    EXPECT_EQ(frmThumbView::loaded(), nullptr);
    flushDeferredDeletes();

    hover(2, 5);
    view = frmThumbView::loaded();
    ASSERT_NE(view, nullptr);
    QWidget other;
    other.setWindowTitle(QStringLiteral("anderes Fenster"));
    other.show();
    other.activateWindow();
    QApplication::setActiveWindow(&other);
    EXPECT_TRUE(pumpUntil([] { return frmThumbView::loaded() == nullptr; }, 2000));
}

TEST_F(PicturesTest, ThePreviewGoesWithTheFirstMoveOffItsThumbnailAndNeverOpensForOneLeft)
{
    fill(3);
    showRows(3);
    hover(1, 5);
    ASSERT_NE(frmThumbView::loaded(), nullptr);
    // The first move the grid sees (the picture saw none) is over another row's title.
    const QRect title = grid->visualRect(grid->resultModel()->index(2, g_ColArticleName - 1));
    QTest::mouseMove(grid->viewport(), title.center());
    EXPECT_EQ(frmThumbView::loaded(), nullptr) << "the preview stayed";
    flushDeferredDeletes();

    // The mouse comes to rest on a thumbnail, and leaves the grid (for another window) before
    // the hover time has run out.
    const QRect thumb = grid->visualRect(grid->resultModel()->index(1, g_ColThumb - 1));
    QTest::mouseMove(grid->viewport(), QPoint(thumb.left() + 5, thumb.center().y()));
    ASSERT_TRUE(hoverTimer.isActive());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(grid->viewport(), &leave);
    ASSERT_TRUE(pumpUntil([this] { return !hoverTimer.isActive(); }, 2000));
    EXPECT_EQ(frmThumbView::loaded(), nullptr) << "a preview for the thumbnail left";
}

TEST_F(PicturesTest, GetSingleItemAnswerWithoutPictureClosesThePreview)
{
    fill(2);
    showRows(2);
    hover(1, 5);
    ASSERT_NE(frmThumbView::loaded(), nullptr);
    callbacks->s_ReceivedGetShoppingItemPic(
        QStringLiteral("1001"),
        QStringLiteral("<GetSingleItemResponse><Item><PictureURL>http://x.example/dot_clear.gif</PictureURL>"
                       "</Item></GetSingleItemResponse>"));
    EXPECT_EQ(frmThumbView::loaded(), nullptr);
    EXPECT_EQ(grid->resultModel()->row(1).a.PictureKind, 3);
}

} // namespace
