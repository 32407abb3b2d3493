// Shows the main window normal, busy and with its tray menu, and saves a picture of each into
// the folder given as the first argument. Run it under an X server (tools/screenshots.sh uses
// Xvfb).
#include "shotsupport.h"
#include "core/globals.h"
#include "common/datevalue.h"
#include "mainwindow/ResultGrid.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/imagelist.h"
#include "model/BusyState.h"
#include "platform/messagebox.h"
#include "search/SearchPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using shots::AnswerOK;
using shots::save;
using shots::settle;

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    shots::outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(shots::outDir);
    QTemporaryDir data;
    g_DataPath = data.path() + QLatin1Char('/');
    AnswerOK boxes;
    setMessageService(&boxes);
    g_WeekdayNames = {QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"), QStringLiteral("Do"),
                      QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("So")};

    auto* main = new frmMain;
    main->setSponsorBanner(main->imgFennrik, QStringLiteral("https://www.kobrinta.invalid/"));
    // The search form filled in, and a few articles in the grid as a search leaves them.
    SearchPanel* form = main->searchPanel;
    form->s_FillCombos();
    form->s_FillCatCombo(0);
    form->ComboSearchText->setEditText(QStringLiteral("märklin lok"));
    form->txtPriceMin->setText(QStringLiteral("10"));
    form->txtPriceMax->setText(QStringLiteral("80"));
    form->chkShipFree->setChecked(true);
    form->ComboEndet->setCurrentIndex(qMin(2, form->ComboEndet->count() - 1));
    for (int col = 1; col <= kResultColumnCount; ++col)
        main->iGrid->setGridColVisible(col, f_IsDefaultVisibleColumn(col));
    const struct {
        const char* number;
        const char* title;
        double price;
        double buyNow;
        double shipping;
        int bids;
        int type;
        int hoursLeft;
        bool watched;
    } rows[] = {
        {"110000000001", "Märklin H0 Dampflok BR 01 OVP", 54.0, 0, 5.9, 7, 1, 2, true},
        {"110000000002", "Märklin 3000 Tenderlok, guter Zustand", 19.5, 35.0, 0, 2, 1, 26, false},
        {"110000000003", "Märklin Diesellok V 200 digital", 0, 79.0, 6.5, 0, 2, 70, false},
        {"110000000004", "Konvolut Märklin Wagen und Gleise", 31.0, 0, -1, 11, 1, 0, false},
    };
    ResultModel* model = main->iGrid->resultModel();
    model->setRowCount(int(std::size(rows)));
    const DateValue now = datevalue::fromDateTime(QDateTime::currentDateTime());
    for (int i = 0; i < int(std::size(rows)); ++i) {
        tArticle a;
        a.ArticleNo = QString::fromLatin1(rows[i].number);
        a.ArticleName = QString::fromUtf8(rows[i].title);
        a.Price = rows[i].price;
        a.BuyItNowPrice = rows[i].buyNow;
        a.BuyItNowEnabled = rows[i].buyNow > 0;
        a.ShippingCost = rows[i].shipping;
        a.BidCount = rows[i].bids;
        a.AuctionType = rows[i].type;
        a.ConditionCode = 2;
        a.Watched = rows[i].watched;
        a.Remind = rows[i].watched;
        a.StartTime = now - 5;
        a.EndTime = now + rows[i].hoursLeft / 24.0 + 17.0 / 1440.0;
        model->s_DisplayArticleDataInGrid(i + 1, a);
    }
    main->iGrid->selectRow(1);
    main->s_SetFlexListControlItems();
    main->setGeometry(60, 60, 1000, 640);
    main->show();
    main->raise();
    main->activateWindow();
    save(main->frameGeometry(), QStringLiteral("frmMain.png"));

    s_WaitStatus(true, true);
    s_ShowStatusText(QStringLiteral("Suche läuft ..."));
    save(main->frameGeometry(), QStringLiteral("frmMain-busy.png"));
    s_WaitStatus(false, true);
    s_ShowStatusText(QStringLiteral("Fertig."));

    // The tray menu as the right mouse button opens it, beside the window it belongs to.
    QCursor::setPos(700, 400);
    main->sevTray1_IconClick(2);
    settle(300);
    QRect area = main->frameGeometry();
    if (main->trayMenu())
        area = area.united(main->trayMenu()->geometry());
    save(area, QStringLiteral("frmMain-traymenu.png"));
    if (main->trayMenu())
        main->trayMenu()->close();
    // Xvfb has no notification area, so the icon the tray would show is drawn at the sizes
    // panels use, on a panel-like strip.
    QPixmap strip(4 * 56, 56);
    strip.fill(QColor(0x30, 0x30, 0x38));
    {
        QPainter p(&strip);
        int x = 8;
        for (const int size : {16, 22, 32, 48}) {
            p.drawPixmap(x, (56 - size) / 2, programIcon().pixmap(size, size));
            x += size + 12;
        }
    }
    strip.save(shots::outDir + QStringLiteral("/frmMain-trayicon.png"));
    std::printf("%s\n", qPrintable(shots::outDir + QStringLiteral("/frmMain-trayicon.png")));

    // Every picture of the image list with its key, for checking the set by eye.
    const QStringList keys = ilKeys();
    const int columns = 6;
    QPixmap sheet(columns * 150, int((keys.size() + columns) / columns) * 44);
    sheet.fill(Qt::white);
    {
        QPainter p(&sheet);
        int i = 0;
        for (const QString& key : keys + QStringList{QStringLiteral("kobrinta")}) {
            const int x = (i % columns) * 150, y = (i / columns) * 44;
            p.drawPixmap(x + 6, y + 6, ilIcon(key).pixmap(32, 32));
            p.drawText(QRect(x + 44, y, 104, 44), Qt::AlignVCenter, key);
            ++i;
        }
    }
    sheet.save(shots::outDir + QStringLiteral("/imagelist.png"));
    std::printf("%s\n", qPrintable(shots::outDir + QStringLiteral("/imagelist.png")));

    delete main;
    return 0;
}
