// Thumbnails: the maker's scaling and refusals, the loader's choice of rows, the reset at a
// stop, what an arriving or failing picture does to its row and the watch list, "thumbhex"
// through watch.dat, and the GetSingleItem picture answer.
#include "common/clsWatch.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/window.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/settings.h"
#include "model/ResultModel.h"
#include "model/frmThumbnail.h"
#include "model/thumbnails.h"
#include "model/watchlist.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Encodes a solid-colour picture of the given size in the given Qt image format. This gives real
// picture bytes of a known size for the maker and the arrival code.
QByteArray pictureBytes(int width, int height, const char* format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// --- the maker --------------------------------------------------------------------------

struct ScaleCase {
    const char* name;
    QByteArray bytes;
    // A -1 on either limit leaves that side unbounded, as the "no limit" row shows.
    int limitWidth;
    int limitHeight;
    bool made;
    QSize size;
    // Why the maker refused, read back through lastFailure(); it is None whenever a picture was
    // made.
    frmThumbnail::Failure failure;
};

TEST(CreateThumbnail, ScalesDownToTheLimitAndRefusesWhatIsNoPicture)
{
    using F = frmThumbnail::Failure;
    // Scaling keeps the aspect ratio and only shrinks. For example, 500x300 at height 30 gives
    // 500*30/300 = 50 wide, 800x600 at 205 gives 273 (273.3 cut), and 20x16 stays as it is. A 1x1
    // picture decodes but counts as empty, while text, HTML, nothing at all or a cut-off PNG are
    // not pictures.
    const ScaleCase cases[] = {
        {"500x300 at row height 30", pictureBytes(500, 300), -1, 30, true, {50, 30}, F::None},
        {"20x16 fits and stays", pictureBytes(20, 16), -1, 30, true, {20, 16}, F::None},
        {"jpeg 500x300", pictureBytes(500, 300, "JPG"), -1, 30, true, {50, 30}, F::None},
        {"large picture 800x600 at 205", pictureBytes(800, 600), -1, 205, true, {273, 205}, F::None},
        {"200x150 at 205 stays", pictureBytes(200, 150), -1, 205, true, {200, 150}, F::None},
        {"width limit keeps the aspect", pictureBytes(400, 100), 100, -1, true, {100, 25}, F::None},
        {"no limit", pictureBytes(640, 480), -1, -1, true, {640, 480}, F::None},
        {"1x1 is no picture", pictureBytes(1, 1), -1, 30, false, {}, F::EmptyPicture},
        {"garbage", QByteArray("not a picture at all"), -1, 30, false, {}, F::NotAPicture},
        {"an error page", QByteArray("<html><body>404 Not Found</body></html>"), -1, 30, false, {}, F::NotAPicture},
        {"empty answer", QByteArray(), -1, 30, false, {}, F::NotAPicture},
        {"png header only", pictureBytes(500, 300).left(40), -1, 30, false, {}, F::NotAPicture},
    };
    // One maker serves every row, so each row also checks that no picture or failure lingers from
    // the row before.
    frmThumbnail maker;
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(maker.CreateThumbnail(c.bytes, c.limitWidth, c.limitHeight), c.made);
        EXPECT_EQ(maker.lastFailure(), c.failure);
        if (c.made)
            EXPECT_EQ(maker.picThumb.size(), c.size);
        else
            EXPECT_TRUE(maker.picThumb.isNull());
    }
}

TEST(CreateThumbnail, AFailureClearsThePreviousPicture)
{
    frmThumbnail maker;
    ASSERT_TRUE(maker.CreateThumbnail(pictureBytes(60, 40), -1, 30));
    EXPECT_FALSE(maker.CreateThumbnail(QByteArray("x"), -1, 30));
    EXPECT_TRUE(maker.picThumb.isNull());
}

// --- rows, loader and arrival ---------------------------------------------------------

class ThumbnailRows : public ::testing::Test {
protected:
    // Each test gets a fresh data directory holding watch.dat and a row height of 30, which
    // matches the 30-pixel height the arriving pictures reach below. The global watch list is
    // reset here and in TearDown, so no test sees another test's records.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        g_DataPath = dir.path() + QStringLiteral("/");
        g_WatchFile = g_DataPath + QStringLiteral("watch.dat");
        g_GridRowHeight = 30;
        g_Watch.resetForTests();
    }
    void TearDown() override { g_Watch.resetForTests(); }

    // Fills rows 1 to rows with article number 5000+row, a picture kind of 2 and a picture
    // address, so article "5002" is row 2.
    void fill(int rows)
    {
        model.setRowCount(rows);
        for (int r = 1; r <= rows; ++r) {
            tArticle a;
            a.ArticleNo = QString::number(5000 + r);
            a.ArticleName = QStringLiteral("Artikel %1").arg(r);
            a.PictureKind = 2;
            a.ThumbURL = QStringLiteral("http://bilder.example/%1.jpg").arg(r);
            model.s_DisplayArticleDataInGrid(r, a);
        }
    }
    // Reads the row back as an article and adds it to the watch list, so that picture changes must
    // reach its record.
    void watch(int row)
    {
        tArticle a;
        model.s_ReadItemDataFromGrid(a, row);
        s_AddItemRecordsetByAD(a);
    }
    QString watchField(int row, const char* field)
    {
        return g_Watch->ColValueByArticleNo(model.row(row).a.ArticleNo, QString::fromLatin1(field));
    }

    QTemporaryDir dir;
    ResultModel model;
    // Each request is logged as address, '|', article number. The recorder answers with a
    // non-empty key "k1", "k2" and so on, which the loader takes as accepted.
    QStringList requested;  // "url|articleNo"
    PictureRequest recorder = [this](const QString& url, const QString& articleNo) {
        requested << url + QLatin1Char('|') + articleNo;
        return QStringLiteral("k%1").arg(requested.size());
    };
};

TEST_F(ThumbnailRows, LoaderRequestsOnlyRowsInViewThatHaveNoPictureYet)
{
    fill(10);
    model.setThumbState(3, kThumbLoaded);
    model.setThumbState(4, kThumbRequested);
    tArticle noAddress;
    model.s_ReadItemDataFromGrid(noAddress, 5);
    noAddress.ThumbURL.clear();
    model.s_DisplayArticleDataInGrid(5, noAddress);

    // The view covers rows 2 to 7 with the picture column shown, plus a predicate that skips row
    // 6. Of these rows, 3 is loaded, 4 is already requested and 5 has no address, which leaves
    // rows 2 and 7.
    ThumbnailView view{2, 7, true, [](int row) { return row == 6; }};
    EXPECT_EQ(f_RequestVisibleThumbnails(model, view, recorder), 2);
    EXPECT_EQ(requested, (QStringList{QStringLiteral("http://bilder.example/2.jpg|5002"),
                                      QStringLiteral("http://bilder.example/7.jpg|5007")}));
    // Requested rows change to kThumbRequested, and every other row keeps its state.
    const quint8 expected[] = {kThumbNone, kThumbRequested, kThumbLoaded, kThumbRequested, kThumbNone,
                               kThumbNone, kThumbRequested, kThumbNone, kThumbNone, kThumbNone};
    for (int r = 1; r <= 10; ++r)
        EXPECT_EQ(model.row(r).thumbState, expected[r - 1]) << "row " << r;

    // A second run over the same view queues nothing new.
    requested.clear();
    EXPECT_EQ(f_RequestVisibleThumbnails(model, view, recorder), 0);
    EXPECT_TRUE(requested.isEmpty());
}

TEST_F(ThumbnailRows, HiddenColumnOrRefusedTransferMarksNothing)
{
    fill(4);
    // With the picture column hidden, no row in view is requested.
    EXPECT_EQ(f_RequestVisibleThumbnails(model, ThumbnailView{1, 4, false, {}}, recorder), 0);
    EXPECT_TRUE(requested.isEmpty());

    // A stop in force: the wrapper queues nothing, the rows stay ready for the next run.
    const PictureRequest refusing = [](const QString&, const QString&) { return QString(); };
    EXPECT_EQ(f_RequestVisibleThumbnails(model, ThumbnailView{1, 4, true, {}}, refusing), 0);
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(model.row(r).thumbState, kThumbNone);
    // All four rows go out once requests are accepted again.
    EXPECT_EQ(f_RequestVisibleThumbnails(model, ThumbnailView{1, 4, true, {}}, recorder), 4);
}

TEST_F(ThumbnailRows, ResetSetsOnlyPendingRowsBackAndKeepsPictures)
{
    fill(12);
    for (int r = 1; r <= 10; ++r)
        model.setThumbState(r, kThumbRequested);
    // Article 5011 is row 11: its 90x60 picture is stored at 45x30, and the row becomes loaded
    // before the reset.
    ASSERT_TRUE(s_StoreArrivedThumbnail(model, QStringLiteral("5011"), pictureBytes(90, 60)));
    // Only rows still waiting for an answer go back to kThumbNone. A loaded picture and an
    // untouched row stay as they are, and the model asks for a redraw.
    s_ResetLoadingThumbs(model);
    for (int r = 1; r <= 10; ++r)
        EXPECT_EQ(model.row(r).thumbState, kThumbNone) << "row " << r;
    EXPECT_EQ(model.row(11).thumbState, kThumbLoaded);
    EXPECT_EQ(f_RowThumbnail(model.row(11)).size(), QSize(45, 30));
    EXPECT_EQ(model.row(12).thumbState, kThumbNone);
    EXPECT_TRUE(model.redraw());
}

TEST_F(ThumbnailRows, ArrivingPictureGoesIntoTheRowAndTheWatchList)
{
    fill(3);
    watch(2);
    model.setThumbState(2, kThumbRequested);
    // Row 2 is both in the grid and watched. The 500x300 answer is therefore scaled to 50x30, kept
    // in the row's ThumbData, and written as hex into the record's thumbhex field.
    EXPECT_TRUE(s_StoreArrivedThumbnail(model, QStringLiteral("5002"), pictureBytes(500, 300)));
    const ResultRow& row = model.row(2);
    EXPECT_EQ(row.thumbState, kThumbLoaded);
    EXPECT_EQ(f_RowThumbnail(row).size(), QSize(50, 30));
    EXPECT_EQ(watchField(2, "thumbhex"), f_BytesToHex(row.a.ThumbData));
    // The hex in the watch list decodes to the same 50x30 picture.
    EXPECT_EQ(f_BytesToPicture(f_HexToBytes(watchField(2, "thumbhex")), QStringLiteral("Bild")).size(), QSize(50, 30));

    // An article that is not watched gets no watch-list record from its picture.
    EXPECT_TRUE(s_StoreArrivedThumbnail(model, QStringLiteral("5003"), pictureBytes(40, 40)));
    EXPECT_FALSE(g_Watch->IsArticleWatched(QStringLiteral("5003")));
    EXPECT_EQ(g_Watch->ItemCount(), 1);

    // An article without a row has nothing to store.
    EXPECT_FALSE(s_StoreArrivedThumbnail(model, QStringLiteral("9999"), pictureBytes(40, 40)));
}

TEST_F(ThumbnailRows, OnePixelAnswerMeansNoPictureInRowAndWatchList)
{
    fill(2);
    watch(1);
    model.setThumbState(1, kThumbRequested);
    // A 1x1 answer counts as no picture. The call returns false and the row is marked loaded, so
    // it is not asked for again. Its picture kind drops to 0, and both the picture cell and the
    // watch record follow.
    EXPECT_FALSE(s_StoreArrivedThumbnail(model, QStringLiteral("5001"), pictureBytes(1, 1)));
    EXPECT_EQ(model.row(1).thumbState, kThumbLoaded);
    EXPECT_TRUE(model.row(1).a.ThumbData.isEmpty());
    EXPECT_EQ(model.row(1).a.PictureKind, 0);
    EXPECT_TRUE(model.cellIconKey(1, g_ColPicture).isEmpty());
    EXPECT_EQ(watchField(1, "picture"), QStringLiteral("0"));
}

TEST_F(ThumbnailRows, FailedTransferOrUndecodableAnswerKeepsThePictureKind)
{
    fill(3);
    watch(1);
    watch(2);
    model.setThumbState(1, kThumbRequested);
    model.setThumbState(2, kThumbRequested);

    // An error page arrives as an answer: never drawn, and nothing is stored for good.
    EXPECT_FALSE(s_StoreArrivedThumbnail(model, QStringLiteral("5001"), QByteArray("<html>503</html>")));
    // A transfer that failed outright ends the same way as the error page did for row 1.
    s_MarkThumbnailFailed(model, QStringLiteral("5002"));
    for (int r : {1, 2}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(model.row(r).thumbState, kThumbLoaded);  // not requested again in this list
        EXPECT_TRUE(model.row(r).a.ThumbData.isEmpty());
        EXPECT_TRUE(f_RowThumbnail(model.row(r)).isNull());
        EXPECT_EQ(model.row(r).a.PictureKind, 2);
        EXPECT_EQ(watchField(r, "picture"), QStringLiteral("2"));
        EXPECT_TRUE(watchField(r, "thumbhex").isEmpty());
    }
    // A failure never takes away a picture that was already there.
    ASSERT_TRUE(s_StoreArrivedThumbnail(model, QStringLiteral("5003"), pictureBytes(30, 30)));
    s_MarkThumbnailFailed(model, QStringLiteral("5003"));
    EXPECT_EQ(f_RowThumbnail(model.row(3)).size(), QSize(30, 30));
}

TEST_F(ThumbnailRows, ThumbhexSurvivesWatchDatAndShowsAgainWithoutTransfer)
{
    fill(1);
    watch(1);
    ASSERT_TRUE(s_StoreArrivedThumbnail(model, QStringLiteral("5001"), pictureBytes(500, 300)));
    // s_SaveWatchDB(false) writes every record to watch.dat, where the thumbnail bytes appear as
    // one thumbhex field.
    ASSERT_TRUE(s_SaveWatchDB(false));
    const QString file = f_ReadFile(g_WatchFile);
    EXPECT_TRUE(file.contains(QStringLiteral("|thumbhex=") + f_BytesToHex(model.row(1).a.ThumbData) +
                              QStringLiteral("|")));

    // A new start: the list comes back from the file, a search finds the article again.
    g_Watch.resetForTests();
    g_Watch->ReadText(f_ReadFile(g_WatchFile));
    tArticle again;
    again.ArticleNo = QStringLiteral("5001");
    s_ReadItemDataFromWatchDB(again);
    // Reading the record back gives the article its thumbnail bytes, so showing it needs no
    // transfer.
    ASSERT_TRUE(again.HasThumbData);
    ResultModel fresh;
    fresh.setRowCount(1);
    fresh.s_DisplayArticleDataInGrid(1, again);
    // An article that arrives with thumbnail data shows as loaded, scaled as it was when it first
    // came in.
    EXPECT_EQ(fresh.row(1).thumbState, kThumbLoaded);
    EXPECT_EQ(f_RowThumbnail(fresh.row(1)).size(), QSize(50, 30));
    // Loaded rows are not requested again.
    EXPECT_EQ(f_RequestVisibleThumbnails(fresh, ThumbnailView{1, 1, true, {}}, recorder), 0);
}

TEST_F(ThumbnailRows, GetSingleItemAnswerGivesAddressOrPictureInDescription)
{
    fill(4);
    watch(1);
    watch(2);
    int closed = 0;
    const auto close = [&closed] { ++closed; };
    // Builds a GetSingleItemResponse whose PictureURL and GalleryURL elements are left out when
    // their argument is a null QString.
    const auto answer = [](const QString& picture, const QString& gallery) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                              "<GetSingleItemResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\"><Ack>Success</Ack>"
                              "<Item><ItemID>x</ItemID>%1%2</Item></GetSingleItemResponse>")
            .arg(picture.isNull() ? QString() : QStringLiteral("<PictureURL>%1</PictureURL>").arg(picture),
                 gallery.isNull() ? QString() : QStringLiteral("<GalleryURL>%1</GalleryURL>").arg(gallery));
    };

    // The picture address wins over the gallery address. It goes into the row and the watch
    // record, and is requested for article 5001 at once.
    s_ReceivedGetShoppingItemPic(model, QStringLiteral("5001"),
                                 answer(QStringLiteral("https://i.example/gross.jpg"), QStringLiteral("https://i.example/g.jpg")),
                                 close, recorder);
    EXPECT_EQ(model.row(1).a.ThumbURL, QStringLiteral("https://i.example/gross.jpg"));
    EXPECT_EQ(watchField(1, "thumb"), QStringLiteral("https://i.example/gross.jpg"));
    EXPECT_EQ(requested, QStringList{QStringLiteral("https://i.example/gross.jpg|5001")});

    // No picture address: the gallery's.
    s_ReceivedGetShoppingItemPic(model, QStringLiteral("5003"), answer(QString(), QStringLiteral("https://i.example/g3.jpg")),
                                 close, recorder);
    EXPECT_EQ(model.row(3).a.ThumbURL, QStringLiteral("https://i.example/g3.jpg"));

    // The placeholder is not replaced by the gallery address: picture only in the description.
    s_ReceivedGetShoppingItemPic(model, QStringLiteral("5002"),
                                 answer(QStringLiteral("https://p.example/pics/DOT_CLEAR.GIF"), QStringLiteral("https://i.example/g.jpg")),
                                 close, recorder);
    // The placeholder leaves the row with picture kind 3, marked loaded and showing the
    // "picindesc" icon, and the watch record's picture field follows.
    EXPECT_EQ(model.row(2).a.PictureKind, 3);
    EXPECT_EQ(model.row(2).thumbState, kThumbLoaded);
    EXPECT_EQ(model.cellIconKey(2, g_ColPicture), QStringLiteral("picindesc"));
    EXPECT_EQ(watchField(2, "picture"), QStringLiteral("3"));
    // close has run only for this answer. The two requests are 5001's picture and 5003's gallery
    // address, with none for the placeholder.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(requested.size(), 2);

    // No XML, or no row: nothing happens.
    s_ReceivedGetShoppingItemPic(model, QStringLiteral("5004"), QStringLiteral("<kaputt"), close, recorder);
    s_ReceivedGetShoppingItemPic(model, QStringLiteral("7777"), answer(QString(), QString()), close, recorder);
    // Unreadable XML and an article number with no row both change nothing: row 4 keeps kind 2,
    // and close and the request count stay as they were.
    EXPECT_EQ(model.row(4).a.PictureKind, 2);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(requested.size(), 2);
}

} // namespace
