// The result grid window: keys, menus, column hiding, the remaining-time refresh of the rows
// in view, and the signals through which the main window runs the article actions.
#include "common/CTooltip.h"
#include "common/TooltipBalloon.h"
#include "core/globals.h"
#include "core/settings.h"
#include "common/datetime.h"
#include "mainwindow/ResultGrid.h"
#include "mainwindow/ResultGridDelegate.h"
#include "mainwindow/ResultGridHeader.h"
#include "mainwindow/imagelist.h"
#include "model/gridlayout.h"
#include "model/lookuptables.h"
#include "model/resultcells.h"
#include "platform/clock.h"
#include "support/EventPump.h"
#include "support/RecordingMessageService.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolTip>
#include <QTimeZone>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kRowHeight = 20;

class ResultGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setFixedUtc(QDateTime(QDate(2026, 5, 10), QTime(10, 0), Qt::UTC));
        g_PCTimeDiff = 0;
        g_GridRowHeight = kRowHeight;
        g_WaitLevel = 0;
        g_MoltaroPlusInstalled = g_MoltaroProInstalled = false;
        grid = std::make_unique<ResultGrid>();
        const char* names[] = {"listStateChanged", "openSelectedRequested", "copyArticleNumbersRequested",
                               "deleteSelectedRequested", "findInListRequested", "thumbnailsInViewRequested",
                               "thumbnailDelayRestartRequested"};
        using G = ResultGrid;
        void (G::*sigs[])() = {&G::listStateChanged,        &G::openSelectedRequested,
                                  &G::copyArticleNumbersRequested, &G::deleteSelectedRequested,
                                  &G::findInListRequested,     &G::thumbnailsInViewRequested,
                                  &G::thumbnailDelayRestartRequested};
        for (size_t i = 0; i < std::size(sigs); ++i) {
            const QString name = QString::fromLatin1(names[i]);
            QObject::connect(grid.get(), sigs[i], grid.get(), [this, name] { emitted << name; });
        }
    }
    void TearDown() override
    {
        grid.reset();
        Clock::clearFixed();
        g_WaitLevel = 0;
    }

    void fill(int rows)
    {
        ResultModel* m = grid->resultModel();
        m->setRowCount(rows);
        const DateValue now = datevalue::fromDateTime(Clock::now());
        for (int r = 1; r <= rows; ++r) {
            tArticle a;
            a.ArticleNo = QString::number(1000 + r);
            a.Price = r;
            a.StartTime = now - 1;
            a.EndTime = now + 2.0 / 24;
            a.ThumbURL = QStringLiteral("http://bilder.example/%1.jpg").arg(r);
            m->s_DisplayArticleDataInGrid(r, a);
        }
    }

    // Shows the grid so that exactly `rows` rows fit its view and every column is in view.
    void showRows(int rows)
    {
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->show();
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            const int chrome = grid->height() - grid->viewport()->height();
            grid->resize(grid->horizontalHeader()->length() + 40, chrome + rows * kRowHeight);
        }
        QApplication::processEvents();
        ASSERT_EQ(grid->viewport()->height(), rows * kRowHeight);
    }

    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(grid.get(), &event);
    }

    QAction* action(QMenu* menu, const char* name) { return menu->findChild<QAction*>(QString::fromLatin1(name)); }

    QPoint cellCentre(int row) const { return grid->visualRect(grid->resultModel()->index(row - 1, g_ColPrice - 1)).center(); }
    void ctrlClick(int row)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCentre(row));
    }
    // Runs `open` (which opens the article menu and waits in it) and closes the menu with Esc
    // once it shows; gives back whether it showed.
    bool menuShownAndClosedByEsc(const std::function<void()>& open)
    {
        bool shown = false;
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QApplication::activePopupWidget() == grid->articleMenu()) {
                shown = true;
                QTest::keyClick(grid->articleMenu(), Qt::Key_Escape);
            }
        });
        closer.start();
        open();
        closer.stop();
        QApplication::processEvents();
        return shown;
    }
    // The rows selected, from 1, in row order.
    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (int r = 1; r <= grid->resultModel()->rowCountAll(); ++r)
            if (grid->selectionModel()->isRowSelected(r - 1, QModelIndex()))
                rows << r;
        return rows;
    }

    std::unique_ptr<ResultGrid> grid;
    QStringList emitted;
};

TEST_F(ResultGridTest, KeysWithTheirExactModifiers)
{
    fill(5);
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* signal;  // nullptr: nothing happens
    };
    const Case cases[] = {
        {Qt::Key_C, Qt::ControlModifier, "copyArticleNumbersRequested"},
        {Qt::Key_F3, Qt::NoModifier, "findInListRequested"},
        {Qt::Key_F3, Qt::ShiftModifier, nullptr},
        {Qt::Key_F, Qt::ControlModifier, "findInListRequested"},
        {Qt::Key_Delete, Qt::NoModifier, "deleteSelectedRequested"},
        {Qt::Key_Delete, Qt::ShiftModifier, "deleteSelectedRequested"},
        {Qt::Key_Return, Qt::ShiftModifier, "openSelectedRequested"},
    };
    for (const Case& c : cases) {
        emitted.clear();
        press(c.key, c.mods);
        EXPECT_EQ(emitted, c.signal ? QStringList{QString::fromLatin1(c.signal)} : QStringList()) << c.key;
    }

    emitted.clear();
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid->f_GetSelectedRowCount(), 5);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_TRUE(emitted.contains(QStringLiteral("listStateChanged")));
}

TEST_F(ResultGridTest, CountdownRefreshesOnlyTheRowsInView)
{
    fill(200);
    showRows(16);
    QList<std::pair<int, int>> changed;
    QObject::connect(grid->resultModel(), &QAbstractItemModel::dataChanged, grid.get(),
                     [&](const QModelIndex& from, const QModelIndex& to) { changed << std::pair(from.row(), to.row()); });

    Clock::advanceSeconds(600);
    EXPECT_EQ(grid->s_UpdateCountdownCells(true), 16);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0], std::pair(0, 15));
    EXPECT_EQ(grid->resultModel()->cellText(16, g_ColEndCounter), QStringLiteral("01:50:00"));
    EXPECT_EQ(grid->resultModel()->cellText(17, g_ColEndCounter), QStringLiteral("02:00:00"));

    // Within the same second only a forced run works.
    EXPECT_EQ(grid->s_UpdateCountdownCells(false), 0);

    // Scrolling refreshes the rows that came into view.
    changed.clear();
    emitted.clear();
    grid->verticalScrollBar()->setValue(100);
    QApplication::processEvents();
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last(), std::pair(100, 115));
    EXPECT_EQ(grid->resultModel()->cellText(101, g_ColEndCounter), QStringLiteral("01:50:00"));
    EXPECT_EQ(grid->resultModel()->cellText(150, g_ColEndCounter), QStringLiteral("02:00:00"));
    EXPECT_TRUE(emitted.contains(QStringLiteral("thumbnailsInViewRequested")));

    // Not while the column is hidden.
    grid->setGridColVisible(g_ColEndCounter, false);
    EXPECT_EQ(grid->s_UpdateCountdownCells(true), 0);
}

TEST_F(ResultGridTest, ViewChangesWaitWhileBusyButScrollingDoesNot)
{
    fill(100);
    showRows(10);
    g_WaitLevel = 1;
    emitted.clear();
    grid->resize(grid->width() - 50, grid->height());
    grid->verticalScrollBar()->setValue(20);
    QApplication::processEvents();
    EXPECT_FALSE(emitted.contains(QStringLiteral("thumbnailDelayRestartRequested")));
    EXPECT_TRUE(emitted.contains(QStringLiteral("thumbnailsInViewRequested")));
    g_WaitLevel = 0;
    grid->resize(grid->width() + 50, grid->height());
    QApplication::processEvents();
    EXPECT_TRUE(emitted.contains(QStringLiteral("thumbnailDelayRestartRequested")));
}

TEST_F(ResultGridTest, ArticleMenuFollowsTheClickedRowAndTheSelection)
{
    fill(8);
    grid->selectRow(1);  // row 2
    QMenu* menu = grid->prepareArticleMenu(2);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(grid->tag(), QStringLiteral("2"));
    EXPECT_EQ(grid->f_GetFirstSelectedRow(), 2);
    EXPECT_TRUE(action(menu, "mnuDelete")->isEnabled());
    EXPECT_FALSE(action(menu, "mnuBidPlus")->isEnabled());
    EXPECT_FALSE(action(menu, "mnuBidPro")->isEnabled());

    // An unselected row becomes the current and only selected one.
    g_MoltaroProInstalled = true;
    menu = grid->prepareArticleMenu(5);
    EXPECT_EQ(grid->currentIndex().row(), 4);
    EXPECT_EQ(grid->f_GetFirstSelectedRow(), 5);
    EXPECT_EQ(grid->f_GetSelectedRowCount(), 1);
    EXPECT_TRUE(action(menu, "mnuBidPro")->isEnabled());
    EXPECT_TRUE(action(menu, "mnuCopy")->isEnabled());

    grid->setRowHidden(6, true);
    EXPECT_EQ(grid->prepareArticleMenu(7), nullptr);
    EXPECT_EQ(grid->prepareArticleMenu(0), nullptr);

    emitted.clear();
    action(menu, "mnuSelectAll")->trigger();
    EXPECT_EQ(grid->f_GetSelectedRowCount(), 8);
    action(menu, "mnuOpen")->trigger();
    action(menu, "mnuDelete")->trigger();
    EXPECT_TRUE(emitted.contains(QStringLiteral("openSelectedRequested")));
    EXPECT_TRUE(emitted.contains(QStringLiteral("deleteSelectedRequested")));
}

TEST_F(ResultGridTest, HeaderMenuHidesColumnsButNeverTheLast)
{
    RecordingMessageService boxes;
    QMenu* menu = grid->prepareHeaderMenu(0);
    EXPECT_FALSE(action(menu, "mnuHideColumn")->isEnabled());
    grid->hideTaggedColumn();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Es wurde keine Spalte ausgewählt."));
    EXPECT_EQ(boxes.boxes[0].style, int(vbInformation));

    menu = grid->prepareHeaderMenu(g_ColPrice);
    EXPECT_TRUE(action(menu, "mnuHideColumn")->isEnabled());
    action(menu, "mnuHideColumn")->trigger();
    EXPECT_FALSE(grid->gridColVisible(g_ColPrice));
    EXPECT_EQ(grid->f_CountVisibleCols(), kResultColumnCount - 1);

    for (int c = 1; c <= kResultColumnCount; ++c)
        grid->setGridColVisible(c, c == g_ColSeller);
    grid->prepareHeaderMenu(g_ColSeller);
    grid->hideTaggedColumn();
    EXPECT_TRUE(grid->gridColVisible(g_ColSeller));
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(boxes.boxes[1].prompt, QStringLiteral("Es muß mindestens eine Spalte sichtbar sein."));
}

TEST_F(ResultGridTest, LargePictureViewIsPlacedAndItsPictureRequested)
{
    fill(3);
    showRows(3);
    QStringList requests;
    QObject::connect(grid.get(), &ResultGrid::pictureRequested, grid.get(),
                     [&](const QString& no, const QString& url) { requests << no + u' ' + url; });
    QWidget view;
    view.resize(60, 40);
    grid->s_BuildSubForm(2, &view);
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(requests, QStringList{QStringLiteral("1002 http://bilder.example/2.jpg")});
}

TEST_F(ResultGridTest, CellTooltipsShowTheirTableTextOrTheCutText)
{
    fill(2);
    ResultModel* m = grid->resultModel();
    tArticle a;
    m->s_ReadItemDataFromGrid(a, 1);
    a.ArticleName = QStringLiteral("Ein sehr langer Artikelname, der in keine schmale Spalte passt, ganz gewiss nicht, auch nicht in eine breite Spalte von dreihundert Punkten");
    a.PayPal = true;
    m->s_DisplayArticleDataInGrid(1, a);
    showRows(2);
    EXPECT_EQ(grid->cellTooltipText(1, g_ColArticleName), a.ArticleName);
    EXPECT_EQ(grid->cellTooltipText(2, g_ColArticleName), QString());  // an empty name fits
    EXPECT_EQ(grid->cellTooltipText(1, g_ColPayPal), QStringLiteral("PayPal akzeptiert"));
    EXPECT_EQ(grid->cellTooltipText(2, g_ColPayPal), QString());

    // The view shows it through the cell tip when the mouse rests on the cell, and the next
    // cell's text when the mouse moves on; Qt's own tip never shows.
    CTooltip cellTip, headerTip;
    cellTip.setDelayTime(0);
    headerTip.setDelayTime(0);
    grid->useTooltips(&cellTip, &headerTip);
    const struct {
        int row;
        int column;
        QString tip;  // empty: none shows
    } cases[] = {
        {1, g_ColArticleName, a.ArticleName},
        {1, g_ColPayPal, QStringLiteral("PayPal akzeptiert")},
        {2, g_ColArticleName, QString()},
        {1, g_ColArticleName, a.ArticleName},
    };
    for (const auto& c : cases) {
        const QRect cell = grid->visualRect(m->index(c.row - 1, c.column - 1));
        QTest::mouseMove(grid->viewport(), cell.center() - QPoint(2, 0));
        QTest::mouseMove(grid->viewport(), cell.center());
        QHelpEvent help(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid->viewport(), &help);
        if (c.tip.isEmpty()) {
            QApplication::processEvents();
            EXPECT_TRUE(!cellTip.tipWindow() || !cellTip.tipWindow()->isVisible()) << c.row << "/" << c.column;
        } else {
            ASSERT_TRUE(pumpUntil([&] { return cellTip.tipWindow() && cellTip.tipWindow()->isVisible(); }, 2000))
                << c.row << "/" << c.column;
            EXPECT_EQ(cellTip.tipWindow()->text(), c.tip);
        }
        EXPECT_FALSE(QToolTip::isVisible());
    }
    // The header tip over the column headers: the header text, or the word of a picture column.
    for (const int column : {g_ColArticleName, g_ColPayPal}) {
        QHeaderView* header = grid->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column - 1) + header->sectionSize(column - 1) / 2, header->height() / 2);
        QTest::mouseMove(header->viewport(), at - QPoint(2, 0));
        QTest::mouseMove(header->viewport(), at);
        ASSERT_TRUE(pumpUntil([&] { return headerTip.tipWindow() && headerTip.tipWindow()->isVisible(); }, 2000));
        EXPECT_EQ(headerTip.tipWindow()->text(), f_ResultColumnTitle(column));
        EXPECT_FALSE(QToolTip::isVisible());
    }
}

TEST_F(ResultGridTest, RightClickLeavesTheCurrentRowOfASelectionAlone)
{
    fill(8);
    showRows(8);
    const struct {
        int clicked;
        int current;        // the current row after the menu closed
        QList<int> selected;
    } cases[] = {
        // One of the selected rows: the menu acts on the selection, the current row stays.
        {2, 5, {2, 5}},
        // A row outside the selection becomes the current and only selected one.
        {7, 7, {7}},
    };
    for (const auto& c : cases) {
        grid->setFocus();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(2));
        ctrlClick(5);
        ASSERT_EQ(grid->currentIndex().row(), 4);
        ASSERT_EQ(selectedRows(), QList<int>({2, 5}));
        // Through the window as the platform delivers it: the press, then the context menu.
        const QPoint at = grid->viewport()->mapTo(grid.get(), cellCentre(c.clicked));
        EXPECT_TRUE(menuShownAndClosedByEsc([&] { QTest::mouseClick(grid->windowHandle(), Qt::RightButton, Qt::NoModifier, at); }))
            << c.clicked;
        EXPECT_EQ(grid->tag(), QString::number(c.clicked));
        EXPECT_EQ(grid->currentIndex().row() + 1, c.current) << c.clicked;
        EXPECT_EQ(selectedRows(), c.selected) << c.clicked;

        // Enter then opens from the same current row.
        emitted.clear();
        QTest::keyClick(grid.get(), Qt::Key_Return);
        EXPECT_EQ(emitted.count(QStringLiteral("openSelectedRequested")), 1);
        EXPECT_EQ(grid->currentIndex().row() + 1, c.current) << c.clicked;
    }
}

TEST_F(ResultGridTest, ShiftF10AndTheMenuKeyOpenTheArticleMenuOfTheCurrentRow)
{
    fill(8);
    showRows(8);
    grid->setFocus();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(2));
    ctrlClick(5);
    EXPECT_TRUE(menuShownAndClosedByEsc([&] { QTest::keyClick(grid.get(), Qt::Key_F10, Qt::ShiftModifier); }));
    EXPECT_EQ(grid->tag(), QStringLiteral("5"));
    EXPECT_EQ(grid->currentIndex().row(), 4);
    EXPECT_EQ(selectedRows(), QList<int>({2, 5}));

    // The Menu key reaches the grid as a context menu from the keyboard.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(3));
    EXPECT_TRUE(menuShownAndClosedByEsc([&] {
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(1, 1), grid->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(grid.get(), &menuKey);
    }));
    EXPECT_EQ(grid->tag(), QStringLiteral("3"));
    EXPECT_EQ(selectedRows(), QList<int>({3}));

    // F10 alone is no menu key here.
    EXPECT_FALSE(menuShownAndClosedByEsc([&] { QTest::keyClick(grid.get(), Qt::Key_F10); }));
}

TEST_F(ResultGridTest, CellTipFollowsOneMoveOntoTheNextCell)
{
    fill(2);
    ResultModel* m = grid->resultModel();
    tArticle a;
    m->s_ReadItemDataFromGrid(a, 1);
    a.PayPal = true;
    a.BestOffer = true;
    m->s_DisplayArticleDataInGrid(1, a);
    showRows(2);
    CTooltip cellTip, headerTip;
    cellTip.setDelayTime(0);
    cellTip.setVisibleTime(10000);
    grid->useTooltips(&cellTip, &headerTip);
    const auto tipShows = [&](const QString& text) {
        return pumpUntil([&] { return cellTip.tipWindow()->isVisible() && cellTip.tipWindow()->text() == text; }, 3000);
    };
    // The offscreen platform answers every window it hides with an Enter into the window
    // under its cursor, which a desktop does not do for a tip away from the mouse; with its
    // cursor kept off the grid the moves reach the grid as on a desktop.
    QCursor::setPos(grid->mapToGlobal(QPoint(grid->width() + 200, grid->height() + 200)));
    QApplication::processEvents();
    const auto moveTo = [&](const QPoint& at) {
        QMouseEvent move(QEvent::MouseMove, at, grid->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &move);
    };
    const QPoint payPal = grid->visualRect(m->index(0, g_ColPayPal - 1)).center();
    const QPoint bestOffer = grid->visualRect(m->index(0, g_ColBestOffer - 1)).center();
    moveTo(payPal - QPoint(2, 0));
    moveTo(payPal);
    ASSERT_TRUE(tipShows(QStringLiteral("PayPal akzeptiert")));
    // One step from one tipped cell to the next, and back.
    moveTo(bestOffer);
    EXPECT_TRUE(tipShows(QStringLiteral("Preisvorschlag möglich")));
    moveTo(payPal);
    EXPECT_TRUE(tipShows(QStringLiteral("PayPal akzeptiert")));
}

} // namespace

namespace {

// The grid's own painter, asked how it lays out a cell.
struct CellProbe : ResultGridDelegate {
    using ResultGridDelegate::ResultGridDelegate;
    using ResultGridDelegate::initStyleOption;
};

// The text of a cell as the view draws it: in the cell's font, within the room the style
// leaves for text in the cell the view paints (its column less the grid line), cut with an
// ellipsis where it does not fit.
QString drawnText(ResultGrid& grid, int row, int column)
{
    CellProbe probe;
    const QModelIndex index = grid.model()->index(row - 1, column - 1);
    QStyleOptionViewItem option;
    option.initFrom(grid.viewport());
    option.font = grid.font();
    option.fontMetrics = QFontMetrics(grid.font());
    option.decorationSize = grid.iconSize();
    option.rect = grid.visualRect(index);
    option.rect.setWidth(option.rect.width() - 1);
    probe.initStyleOption(&option, index);
    const QStyle* style = grid.style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, &grid);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    return option.fontMetrics.elidedText(option.text, option.textElideMode, textRect.width() - 2 * margin);
}

} // namespace

TEST_F(ResultGridTest, PricesNumbersCurrenciesAndTimesShowWholeInTheFontDrawn)
{
    modeltest::fillLookupTables();
    const bool convert = g_ConvertToEUR;
    g_ConvertToEUR = true;
    const DateValue now = datevalue::fromDateTime(Clock::now());
    ResultModel* m = grid->resultModel();
    // The program's pictures, as the main window gives them: free shipping shows its truck.
    m->setIconProvider([](const QString& key) { return ilIcon(key); });
    const struct {
        const char* articleNo;
        double price;
        qint32 currency;
        double shipping;
        double daysLeft;
    } rows[] = {
        {"334455015978", 3461.50, modeltest::kEUR, 0.0, 3.0},
        {"334455015979", 9999.99, modeltest::kUSD, 9999.99, 30.0 + 23.0 / 24 + 59.0 / 1440},
        {"334455015980", 9999.99, modeltest::kEUR, 12.5, -1.0},
        {"334455015981", 99999.99, modeltest::kEUR, 99999.99, 1.0},
    };
    m->setRowCount(int(std::size(rows)));
    for (int r = 0; r < int(std::size(rows)); ++r) {
        tArticle a;
        a.ArticleNo = QString::fromLatin1(rows[r].articleNo);
        a.Price = a.BuyItNowPrice = rows[r].price;
        a.BuyItNowEnabled = true;
        a.CurrencyID = rows[r].currency;
        a.ExchangeRate = 1.0;
        a.ShippingCost = rows[r].shipping;
        a.StartTime = now - 1;
        a.EndTime = now + rows[r].daysLeft;
        a.ConditionCode = 0;
        a.FeedbackScore = r == 3 ? 1234567 : 99;
        m->s_DisplayArticleDataInGrid(r + 1, a);
    }
    // The columns whose values a buyer compares digit by digit.
    const int columns[] = {g_ColArticleNo, g_ColCurrency,  g_ColBuyItNowPrice, g_ColPrice,  g_ColPriceTotal,
                           g_ColBinTotal,  g_ColShippingCost, g_ColEndCounter,  g_ColEnds, g_ColCondition,
                           g_ColFeedbackScore};
    EXPECT_EQ(m->cellText(1, g_ColPrice), QStringLiteral("3.461,50"));
    EXPECT_EQ(m->cellText(1, g_ColEndCounter), QStringLiteral("3T 00:00:00"));
    EXPECT_EQ(m->cellText(2, g_ColCurrency), QStringLiteral("EUR (US $)"));
    // Every size the user can choose, the smallest included.
    for (int size = 6; size <= 20; ++size) {
        SCOPED_TRACE(size);
        g_GridFontSize = size;
        grid->s_ApplyGridFontSize();
        for (int r = 1; r <= int(std::size(rows)); ++r)
            for (const int c : columns) {
                const QString text = m->cellText(r, c);
                EXPECT_EQ(drawnText(*grid, r, c), text)
                    << "row " << r << ", " << f_ResultColumn(c).key << ": width " << grid->columnWidth(c - 1);
            }
    }
    g_GridFontSize = 8;
    g_ConvertToEUR = convert;
}

TEST_F(ResultGridTest, AWidthTheUserSetStaysWhenTheFontChanges)
{
    g_GridFontSize = 8;
    grid->s_ApplyGridFontSize();
    const int priceAt8 = grid->columnWidth(g_ColPrice - 1);
    // The user drags the article number column's edge.
    grid->horizontalHeader()->resizeSection(g_ColArticleNo - 1, 61);
    EXPECT_TRUE(grid->columnSizedByHand(g_ColArticleNo));
    g_GridFontSize = 12;
    grid->s_ApplyGridFontSize();
    EXPECT_EQ(grid->columnWidth(g_ColArticleNo - 1), 61);
    EXPECT_GT(grid->columnWidth(g_ColPrice - 1), priceAt8);
    EXPECT_EQ(grid->columnWidth(g_ColPrice - 1), grid->fittedColumnWidth(g_ColPrice));

    // A stored layout: the hand-set width stays, a width the program gave (or the design width
    // an earlier version stored) becomes the width for this font.
    // The settings are read as at a start: the layout, then the font size stored with it.
    const QString layout = grid->gridLayoutText();
    {
        ResultGrid again;
        ASSERT_TRUE(again.applyGridLayoutText(layout));
        again.s_ApplyGridFontSize();
        EXPECT_EQ(again.columnWidth(g_ColArticleNo - 1), 61);
        EXPECT_TRUE(again.columnSizedByHand(g_ColArticleNo));
        EXPECT_EQ(again.columnWidth(g_ColPrice - 1), again.fittedColumnWidth(g_ColPrice));
        EXPECT_FALSE(again.columnSizedByHand(g_ColPrice));
        // Back to size 8: the program's widths follow, the user's stays.
        g_GridFontSize = 8;
        again.s_ApplyGridFontSize();
        EXPECT_EQ(again.columnWidth(g_ColPrice - 1), priceAt8);
        EXPECT_EQ(again.columnWidth(g_ColArticleNo - 1), 61);
    }
    {
        // An earlier version stored the design widths, 50 for a price; the user chose 90 for
        // the bids.
        ResultGrid earlier;
        ASSERT_TRUE(earlier.applyGridLayoutText(QStringLiteral("price,50,1|bid_count,90,1")));
        earlier.s_ApplyGridFontSize();
        EXPECT_EQ(earlier.columnWidth(g_ColPrice - 1), priceAt8);
        EXPECT_EQ(earlier.columnWidth(g_ColBidCount - 1), 90);
    }
}

// The machine's sans-serif changed between two starts (a font package installed or removed):
// the widths the program gave in the face of the first start are not the user's; at the next
// start they are those the face drawn then needs, and prices, shipping and currencies show
// whole. The width the user set stays.
TEST_F(ResultGridTest, WidthsTheUserNeverSetFollowTheFaceOfTheNextStart)
{
    modeltest::fillLookupTables();
    const bool convert = g_ConvertToEUR;
    g_ConvertToEUR = true;
    g_GridFontSize = 20;
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {{"Noto Sans", "DejaVu Sans"}, {"Liberation Sans", "DejaVu Sans"}, {"DejaVu Sans", "Noto Sans"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " then " + c.after);
        // A start, as the settings reader has it: the layout (none yet), then the font size.
        const auto started = [](const char* family, const QString& stored) {
            auto g = std::make_unique<ResultGrid>();
            g->setFont(QFont(QString::fromLatin1(family)));
            if (!stored.isEmpty()) {
                EXPECT_TRUE(g->applyGridLayoutText(stored));
            }
            g->s_ApplyGridFontSize();
            return g;
        };
        auto first = started(c.before, QString());
        // The user drags the article number column's edge.
        first->horizontalHeader()->resizeSection(g_ColArticleNo - 1, 61);
        const QString stored = first->gridLayoutText();
        first.reset();

        auto next = started(c.after, stored);
        ResultModel* m = next->resultModel();
        // The program's pictures, as the main window gives them: free shipping shows its truck.
        m->setIconProvider([](const QString& key) { return ilIcon(key); });
        m->setRowCount(1);
        tArticle a;
        a.ArticleNo = QStringLiteral("334455015979");
        a.Price = a.BuyItNowPrice = 9999.99;
        a.BuyItNowEnabled = true;
        a.CurrencyID = modeltest::kUSD;
        a.ExchangeRate = 1.0;
        a.ShippingCost = 0.0;
        a.StartTime = datevalue::fromDateTime(Clock::now()) - 1;
        a.EndTime = *a.StartTime + 3;
        m->s_DisplayArticleDataInGrid(1, a);
        for (const int column : {g_ColPrice, g_ColBuyItNowPrice, g_ColPriceTotal, g_ColShippingCost, g_ColCurrency}) {
            const std::string key = f_ResultColumn(column).key;
            EXPECT_FALSE(next->columnSizedByHand(column)) << key;
            EXPECT_EQ(next->columnWidth(column - 1), next->fittedColumnWidth(column)) << key;
            EXPECT_EQ(drawnText(*next, 1, column), m->cellText(1, column)) << key;
        }
        EXPECT_EQ(next->columnWidth(g_ColArticleNo - 1), 61);
        EXPECT_TRUE(next->columnSizedByHand(g_ColArticleNo));
    }
    g_GridFontSize = 8;
    g_ConvertToEUR = convert;
}

// A note lies in the middle of its row as the title beside it does; a note taller than its row
// shows from its first line.
TEST_F(ResultGridTest, ANoteLiesInTheMiddleOfItsRowAsEveryOtherCell)
{
    g_GridRowHeight = 44;
    grid->s_ApplyGridFontSize();
    ResultModel* m = grid->resultModel();
    const QString word = QStringLiteral("Abholung");
    const QString longNote = QStringLiteral("Abholung nur am Samstag Vormittag, vorher anrufen und nach dem "
                                            "Zustand der Lampe fragen, Kabel fehlt vielleicht");
    m->setRowCount(2);
    for (int r = 1; r <= 2; ++r) {
        tArticle a;
        a.ArticleNo = QString::number(1000 + r);
        a.ArticleName = word;
        a.Memo = r == 1 ? word : longNote;
        m->s_DisplayArticleDataInGrid(r, a);
    }
    for (int col = 1; col <= kResultColumnCount; ++col)
        grid->setGridColVisible(col, col == g_ColArticleName || col == g_ColMemo);
    grid->resize(700, 200);
    grid->show();
    ASSERT_TRUE(pumpUntil([this] { return grid->isVisible(); }, 5000));
    QApplication::processEvents();
    const QImage drawn = grid->viewport()->grab().toImage();
    // The first line of the cell (below its grid line) with a dark pixel of the text.
    const auto inkTop = [&](int row, int column) {
        const QRect cell = grid->visualRect(m->index(row - 1, column - 1)).adjusted(1, 1, -2, -2);
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (qGray(drawn.pixel(x * drawn.width() / grid->viewport()->width(),
                                      y * drawn.height() / grid->viewport()->height())) < 100)
                    return y - cell.top();
        return -1;
    };
    const int title = inkTop(1, g_ColArticleName);
    ASSERT_GT(title, 4) << "the title lies in the middle of its row";
    EXPECT_NEAR(inkTop(1, g_ColMemo), title, 1);
    const int longTop = inkTop(2, g_ColMemo);
    EXPECT_GE(longTop, 0);
    EXPECT_LT(longTop, 4) << "a note taller than its row shows from its first line";
    g_GridRowHeight = kRowHeight;
}

TEST_F(ResultGridTest, TheWidthsOfHiddenColumnsStayTheSameOverRestarts)
{
    // The header's least section size follows its font's widest glyph, which some families
    // (Noto Sans) make wider than a picture column's design width. The header font is the
    // program's, at a size that shows the effect in whatever family the machine has.
    g_GridFontSize = 8;
    for (const int headerPoints : {8, 12, 16}) {
        SCOPED_TRACE(headerPoints);
        const auto startedGrid = [headerPoints](const QString& stored) {
            auto g = std::make_unique<ResultGrid>();
            QFont f = g->horizontalHeader()->font();
            f.setPointSize(headerPoints);
            g->horizontalHeader()->setFont(f);
            if (!stored.isEmpty()) {
                EXPECT_TRUE(g->applyGridLayoutText(stored));
            } else {
                // The first start: nothing stored; some columns shown, picture columns and
                // others hidden before their widths are fitted.
                for (int col = 1; col <= kResultColumnCount; ++col)
                    g->setGridColVisible(col, col % 3 == 0);
            }
            g->s_ApplyGridFontSize();
            return g;
        };
        auto first = startedGrid(QString());
        const QString written = first->gridLayoutText();
        auto second = startedGrid(written);
        EXPECT_EQ(second->gridLayoutText().toStdString(), written.toStdString());
        auto third = startedGrid(second->gridLayoutText());
        EXPECT_EQ(third->gridLayoutText().toStdString(), written.toStdString());
        // A hidden column shown again has the width stored for it.
        for (const GridColumnLayout& c : f_ParseGridLayout(written)) {
            if (c.visible)
                continue;
            third->setGridColVisible(c.column, true);
            // The program's width is not stored; it is the one for the font drawn.
            const int expected = c.width > 0 ? c.width : third->fittedColumnWidth(c.column);
            EXPECT_EQ(third->columnWidth(c.column - 1), expected) << f_ResultColumn(c.column).key;
        }
    }
}

TEST_F(ResultGridTest, AHeaderTitleTooWideForItsColumnEndsInAnEllipsis)
{
    auto* header = dynamic_cast<ResultGridHeader*>(grid->horizontalHeader());
    ASSERT_NE(header, nullptr);
    grid->resize(1200, 200);
    grid->show();
    QApplication::processEvents();
    const QFontMetrics fm(header->font());
    struct Case {
        int column;
        bool sorted;
    };
    // Titles alone and beside the sort mark.
    const Case cases[] = {{g_ColArticleName, false}, {g_ColCurrency, false}, {g_ColEnds, true}, {g_ColCondition, true}};
    for (const Case& c : cases) {
        const QString title = grid->model()->headerData(c.column - 1, Qt::Horizontal).toString();
        SCOPED_TRACE(title.toStdString());
        grid->setGridColVisible(c.column, true);
        if (c.sorted)
            grid->sortByColumn(c.column - 1, Qt::AscendingOrder);
        // Wide enough for the whole title: shown whole.
        grid->setColumnWidth(c.column - 1, fm.horizontalAdvance(title) + 60);
        EXPECT_EQ(header->shownText(c.column - 1), title);
        // Narrower: a shorter text ending in the ellipsis, within the room the label has.
        for (const int asked : {fm.horizontalAdvance(title) / 2 + 8, fm.horizontalAdvance(title) * 3 / 4}) {
            grid->setColumnWidth(c.column - 1, asked);
            const int width = header->sectionSize(c.column - 1);
            QStyleOptionHeader probe;
            probe.initFrom(header);
            probe.rect = QRect(0, 0, width, header->height());
            probe.text = title;
            probe.sortIndicator = c.sorted ? QStyleOptionHeader::SortDown : QStyleOptionHeader::None;
            const int room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &probe, header).width();
            const QString shown = header->shownText(c.column - 1);
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString() << " at width " << width << " in "
                                                        << header->sectionSize(c.column - 1);
            EXPECT_LE(fm.horizontalAdvance(shown), room) << shown.toStdString() << " at width " << width;
        }
    }
}
