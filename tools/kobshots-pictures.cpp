// Pictures of the result grid with thumbnails, the large-picture preview over a thumbnail,
// and reminder windows, saved into the folder given as the first argument. Run it under an
// X server (tools/screenshots.sh uses Xvfb).
#include "shotsupport.h"
#include "common/clsWatch.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/settings.h"
#include "mainwindow/PictureCallbacks.h"
#include "mainwindow/PicturePreview.h"
#include "mainwindow/ResultGrid.h"
#include "mainwindow/frmReminder.h"
#include "mainwindow/frmThumbView.h"
#include "mainwindow/imagelist.h"
#include "mainwindow/reminders.h"
#include "model/thumbnails.h"
#include "model/watchlist.h"
#include "platform/clock.h"
#include "platform/messagebox.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

using shots::AnswerOK;
using shots::save;
using shots::settle;

// A sample article photo: a coloured object on a light background.
QByteArray samplePhoto(int index, int width, int height)
{
    // Format_RGB32 has no alpha channel, so the fill gives every pixel the light background before
    // the shape goes on top.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(235, 232, 225));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Hue steps of 47 degrees keep neighbouring indices apart on the colour wheel: index 3 gives
    // hue 141, and index 8 gives 376 % 360 = 16.
    const QColor colour = QColor::fromHsv((index * 47) % 360, 170, 200);
    p.setBrush(colour);
    p.setPen(colour.darker(150));
    const QRectF body(width * 0.2, height * 0.25, width * 0.6, height * 0.55);
    // The shape follows index % 3: 0 draws an ellipse, 1 a rounded rectangle, 2 a triangle. Rows
    // 1, 2 and 3 therefore show a rectangle, a triangle and an ellipse.
    if (index % 3 == 0)
        p.drawEllipse(body);
    else if (index % 3 == 1)
        p.drawRoundedRect(body, width * 0.05, width * 0.05);
    else
        p.drawPolygon(QPolygonF{{width * 0.5, height * 0.15}, {width * 0.85, height * 0.85}, {width * 0.15, height * 0.85}});
    // The white disc is drawn after the body, so it always lies on top of the shape.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(width * 0.42, height * 0.42), width * 0.05, width * 0.05);
    // The painter is ended before the image is encoded, so all drawing is in it when it is saved.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG at quality 90. These bytes are what s_StoreArrivedThumbnail and showArrivedPicture
    // receive below.
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// One title per grid row: row r takes kTitles[r - 1].
const char* const kTitles[] = {
    "Messinglampe Jugendstil, funktioniert", "Kaffeemühle Holz um 1920", "Schallplatten-Sammlung 50 Stück",
    "Modelleisenbahn H0 Lok mit Wagen",     "Teeservice Porzellan 12-teilig", "Fahrradlampe Dynamo alt",
    "Briefmarken Deutsches Reich Album",     "Wanduhr Pendel Eiche",           "Kinderbuch Erstausgabe 1958",
    "Emailleschild Bäckerei",                "Radio Röhrengerät Grundig",      "Silberbesteck 800er 24-teilig",
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    shots::outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(shots::outDir);
    // The temporary folder is removed when main returns, so the watch file and reminder records
    // written below never outlive the run.
    QTemporaryDir data;
    g_DataPath = data.path() + QLatin1Char('/');
    g_WatchFile = g_DataPath + QStringLiteral("watch.dat");
    AnswerOK boxes;
    // Every message box answers OK at once, so none can halt the run.
    setMessageService(&boxes);
    g_GridRowHeight = 30;
    g_LoadXXLPic = true;
    g_WeekdayNames = {QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"), QStringLiteral("Do"),
                      QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("So")};

    // The grid with twelve articles; ten thumbnails have arrived, two are still loading.
    ResultGrid grid;
    grid.resultModel()->setIconProvider([](const QString& key) { return ilIcon(key); });
    ResultModel& model = *grid.resultModel();
    model.setRowCount(12);
    const DateValue now = datevalue::fromDateTime(Clock::now());
    for (int r = 1; r <= 12; ++r) {
        tArticle a;
        // Article numbers step by 137: row 1 gets 3300120137, and row 12 gets 3300121644.
        a.ArticleNo = QString::number(3300120000LL + r * 137);
        a.ArticleName = QString::fromUtf8(kTitles[r - 1]);
        a.CurrencyID = 2;
        // Row 1 costs 5.49 and row 12 costs 54.99. Rows 4, 8 and 12 ship free, and rows 5 and 10
        // have no bids.
        a.Price = 4.5 * r + 0.99;
        a.ShippingCost = r % 4 == 0 ? 0 : 4.9;
        a.BidCount = r % 5;
        a.StartTime = now - 3;
        // If a DateValue counts in days, r * 0.07 staggers the end times by about 100 minutes a
        // row.
        a.EndTime = now + r * 0.07;
        a.AuctionType = 1;
        a.PictureKind = 2;
        a.ThumbURL = QStringLiteral("http://bilder.example/%1.jpg").arg(r);
        // Only row 2 carries the reminder and watch marks in the grid.
        a.Remind = r == 2;
        a.Watched = r == 2;
        model.s_DisplayArticleDataInGrid(r, a);
    }
    for (int r = 1; r <= 12; ++r) {
        // Rows 5 and 9 stay requested and show as loading. Every other row gets a photo whose
        // width grows with the row, from 420x300 for row 1 to 640x300 for row 12.
        if (r == 5 || r == 9)
            model.setThumbState(r, kThumbRequested);
        else
            s_StoreArrivedThumbnail(model, model.row(r).a.ArticleNo, samplePhoto(r, 400 + r * 20, 300));
    }
    grid.setGeometry(60, 60, 1100, 430);
    grid.show();
    grid.raise();
    grid.activateWindow();
    // save waits 400 ms and then grabs the screen area with an 8-pixel margin, so the frame must
    // be shown and raised first.
    save(grid.frameGeometry(), QStringLiteral("grid-thumbnails.png"));

    // The preview over the third row's thumbnail: first loading, then with its picture.
    QTimer hoverTimer;
    PicturePreview preview(&grid, &hoverTimer);
    QObject::connect(&grid, &ResultGrid::pictureRequested, &preview, &PicturePreview::pictureRequested);
    // The model index counts from 0, so index 2 is the third row. The tag and model.row(3) call
    // that row 3.
    const QRect cell = grid.visualRect(model.index(2, g_ColThumb - 1));
    // The tag carries row 3, g_ColThumb and an x position 10 pixels inside the thumbnail cell.
    preview.setHoverTag(QStringLiteral("3;%1;%2").arg(g_ColThumb).arg(cell.left() + 10));
    // Calling the timer handler directly opens the preview without waiting for hoverTimer.
    preview.Timer_XXLpic_Timer();
    // Both preview pictures are taken only when a thumbnail view was opened; otherwise both are
    // skipped.
    if (frmThumbView* view = frmThumbView::loaded()) {
        save(grid.frameGeometry().united(view->frameGeometry()), QStringLiteral("preview-loading.png"));
        preview.showArrivedPicture(model.row(3).a.ArticleNo, kThumbViewCommand, samplePhoto(3, 800, 600));
        save(grid.frameGeometry().united(view->frameGeometry()), QStringLiteral("preview.png"));
        view->close();
    }

    // Three watched articles end soon: three reminder windows, stacked.
    grid.hide();
    for (int r = 1; r <= 3; ++r) {
        tArticle a;
        // Rows 1 to 3 are read back from the grid, so each reminder carries that row's title and
        // number.
        model.s_ReadItemDataFromGrid(a, r);
        a.Remind = true;
        // r * 8.0 / 1440 puts the ends 8, 16 and 24 minutes after now when a DateValue counts in
        // days.
        a.EndTime = now + r * 8.0 / 1440;
        s_AddItemRecordsetByAD(a);
    }
    g_RemindDefault = 30;
    s_CheckReminder(&model);
    // A null QRect united with a frame gives that frame, so all ends up covering every visible
    // reminder window.
    QRect all;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmReminder") && w->isVisible())
            all = all.united(w->frameGeometry());
    save(all, QStringLiteral("reminders.png"));
    // Every reminder window is closed, hidden ones included, and settle lets the closing events
    // run before main returns.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmReminder"))
            w->close();
    settle(100);
    return 0;
}
