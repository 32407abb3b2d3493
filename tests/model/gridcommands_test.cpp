// The grid's menu enabling, list toolbar state, keys, column hiding, selection helpers and the
// placement of the large-picture view, decided without widgets.
#include "model/ResultModel.h"
#include "model/gridcommands.h"
#include "model/gridselection.h"

#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace {

// Select all and copy number stay on for any count. Watch, refresh, open, note and remove depend
// only on whether at least one row is selected. The two bid entries copy their flags, so {5, true,
// false} enables bidPlus and leaves bidPro off.
TEST(GridCommands, ArticleMenuEnablingMatrix)
{
    struct Case {
        int selected;
        bool plus, pro;
    };
    const Case cases[] = {{0, false, false}, {1, false, false}, {5, true, false}, {0, false, true}, {2, true, true}};
    for (const Case& c : cases) {
        const ArticleMenuState s = f_ArticleMenuState(c.selected, c.plus, c.pro);
        const bool any = c.selected > 0;
        SCOPED_TRACE(testing::Message() << c.selected << c.plus << c.pro);
        EXPECT_TRUE(s.selectAll);
        EXPECT_TRUE(s.copyNumber);
        EXPECT_EQ(s.watch, any);
        EXPECT_EQ(s.refresh, any);
        EXPECT_EQ(s.open, any);
        EXPECT_EQ(s.note, any);
        EXPECT_EQ(s.remove, any);
        EXPECT_EQ(s.bidPlus, c.plus);
        EXPECT_EQ(s.bidPro, c.pro);
    }
    // Hiding a column is off for a count of zero and on for one.
    EXPECT_FALSE(f_HideColumnEnabled(0));
    EXPECT_TRUE(f_HideColumnEnabled(1));
}

TEST(GridCommands, HidingAColumn)
{
    // A tag that is empty, not a number, zero or negative names no column. A valid tag is refused
    // as LastColumn while only one column is visible, and hidden only when two are.
    const std::tuple<const char*, int, HideColumnDecision> cases[] = {
        {"", 5, HideColumnDecision::NoColumn},   {"abc", 5, HideColumnDecision::NoColumn},
        {"0", 5, HideColumnDecision::NoColumn},  {"-3", 5, HideColumnDecision::NoColumn},
        {"7", 1, HideColumnDecision::LastColumn}, {"7", 2, HideColumnDecision::Hide},
    };
    for (const auto& [tag, visible, decision] : cases)
        EXPECT_EQ(f_HideColumnDecision(QString::fromLatin1(tag), visible), decision) << tag << " " << visible;
}

TEST(GridCommands, ListToolbarState)
{
    // With nothing listed, selected or watched, every list action is off while mask, wizard,
    // settings, help, info and tray stay on. Each value() default is the opposite of the expected
    // result, so a key missing from the map fails the check.
    const ListToolbarState empty = f_ListToolbarState(0, 0, 0);
    for (const char* key : {"refresh", "watch", "ebay", "note", "tools", "delete", "selectall", "textsearch", "watchlist"})
        EXPECT_FALSE(empty.enabled.value(QString::fromLatin1(key), true)) << key;
    for (const char* key : {"mask_load", "mask_save", "mask_reset", "wizard", "settings", "help", "info", "tray"})
        EXPECT_TRUE(empty.enabled.value(QString::fromLatin1(key), false)) << key;
    // The list text shows the selected count over the row count, and the watch text shows the
    // watched count.
    EXPECT_EQ(empty.listedText, QStringLiteral("Liste: 0/0"));
    EXPECT_EQ(empty.watchedText, QStringLiteral("Merken: 0"));

    // Rows alone enable select all and text search, but delete still needs a selected row.
    const ListToolbarState rowsOnly = f_ListToolbarState(0, 250, 0);
    EXPECT_TRUE(rowsOnly.enabled.value(QStringLiteral("selectall")));
    EXPECT_TRUE(rowsOnly.enabled.value(QStringLiteral("textsearch")));
    EXPECT_FALSE(rowsOnly.enabled.value(QStringLiteral("delete")));

    const ListToolbarState some = f_ListToolbarState(3, 250, 4);
    for (const char* key : {"refresh", "watch", "ebay", "note", "tools", "delete", "watchlist"})
        EXPECT_TRUE(some.enabled.value(QString::fromLatin1(key))) << key;
    EXPECT_EQ(some.listedText, QStringLiteral("Liste: 3/250"));
    EXPECT_EQ(some.watchedText, QStringLiteral("Merken: 4"));

    // Inside the busy state (nested too) nothing is switched on; the counters still count.
    for (int level : {1, 2}) {
        const ListToolbarState busy = f_ListToolbarState(3, 250, 4, level);
        // Equal sizes show that the busy state lists the same keys as the idle one, switched off
        // rather than left out.
        EXPECT_EQ(busy.enabled.size(), some.enabled.size());
        for (auto it = busy.enabled.cbegin(); it != busy.enabled.cend(); ++it)
            EXPECT_FALSE(it.value()) << it.key().toStdString() << " at level " << level;
        EXPECT_EQ(busy.listedText, QStringLiteral("Liste: 3/250"));
    }
}

// Modifiers must match exactly: an extra Shift, Alt or Control turns Ctrl+A, Ctrl+C, F3 and
// Shift+F10 into None, and F10 needs its Shift. Delete is still taken with Shift or the keypad
// bit, and keypad Enter with Shift still opens.
TEST(GridCommands, KeysWithTheirExactModifiers)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const std::tuple<int, Qt::KeyboardModifiers, GridKeyAction> cases[] = {
        {Qt::Key_A, Qt::ControlModifier, GridKeyAction::SelectAll},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, GridKeyAction::None},
        {Qt::Key_A, none, GridKeyAction::None},
        {Qt::Key_F, Qt::ControlModifier, GridKeyAction::Find},
        {Qt::Key_F3, none, GridKeyAction::Find},
        {Qt::Key_F3, Qt::ShiftModifier, GridKeyAction::None},
        {Qt::Key_F3, Qt::ControlModifier, GridKeyAction::None},
        {Qt::Key_Return, none, GridKeyAction::Open},
        {Qt::Key_Enter, Qt::KeypadModifier | Qt::ShiftModifier, GridKeyAction::Open},
        {Qt::Key_C, Qt::ControlModifier, GridKeyAction::Copy},
        {Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, GridKeyAction::None},
        {Qt::Key_Delete, none, GridKeyAction::Delete},
        {Qt::Key_Delete, Qt::ShiftModifier, GridKeyAction::Delete},
        {Qt::Key_Delete, Qt::KeypadModifier, GridKeyAction::Delete},
        {Qt::Key_F10, Qt::ShiftModifier, GridKeyAction::ArticleMenu},
        {Qt::Key_F10, none, GridKeyAction::None},
        {Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier, GridKeyAction::None},
    };
    for (const auto& [key, mods, action] : cases)
        EXPECT_EQ(f_GridKeyAction(key, mods), action) << key << " " << mods.toInt();
}

// The view goes five pixels up and left of the cell's corner, then moves left or up so its right
// and bottom edges stay in the work area. A negative x is raised to zero, but a negative y is
// kept. For the cell at x 900, 895 plus 300 passes 1000, so x becomes 1000 minus 300, which is
// 700.
TEST(GridCommands, LargePictureViewStaysInTheWorkArea)
{
    const QRect work(0, 0, 1000, 700);
    const QSize view(300, 200);
    const std::tuple<QRect, QPoint> cases[] = {
        {QRect(100, 100, 38, 20), QPoint(95, 95)},
        {QRect(900, 100, 38, 20), QPoint(700, 95)},   // past the right edge
        {QRect(100, 650, 38, 20), QPoint(95, 500)},   // past the bottom
        {QRect(2, 2, 38, 20), QPoint(0, -3)},         // left is pulled in, the top is not
    };
    for (const auto& [cell, pos] : cases)
        EXPECT_EQ(f_SubFormPosition(cell, view, work), pos);
    // To fit on the right, a view wider than the work area would need x = 1000 − 1200 = −200; the
    // left rule wins and gives 0.
    EXPECT_EQ(f_SubFormPosition(QRect(100, 100, 38, 20), QSize(1200, 200), work).x(), 0);
}

// Eight rows of two columns, with texts only in column 1. The helpers take one-based row numbers,
// so selectRows(3, 5) covers model rows 2 to 4.
class Selection : public ::testing::Test {
protected:
    Selection() : grid(8, 2), selection(&grid)
    {
        for (int r = 0; r < 8; ++r)
            grid.setItem(r, 1, new QStandardItem(QStringLiteral("Maske %1").arg(r + 1)));
    }
    void selectRows(int first, int last)
    {
        selection.select(QItemSelection(grid.index(first - 1, 0), grid.index(last - 1, 1)),
                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void setCurrent(int row) { selection.setCurrentIndex(grid.index(row - 1, 0), QItemSelectionModel::NoUpdate); }

    QStandardItemModel grid;
    QItemSelectionModel selection;
};

TEST_F(Selection, CurrentRowAfterDelete)
{
    EXPECT_EQ(f_GetCurRowAfterDelete(selection), 1);  // no current row
    selectRows(3, 5);
    // Any current row in the run 3 to 5 gives 5, the number of the run's last row.
    setCurrent(3);
    EXPECT_EQ(f_GetCurRowAfterDelete(selection), 5);
    setCurrent(4);
    EXPECT_EQ(f_GetCurRowAfterDelete(selection), 5);
    // A current row outside the selection gives one less than its own number.
    setCurrent(7);  // not selected
    EXPECT_EQ(f_GetCurRowAfterDelete(selection), 6);
    // Select adds to the selection, so rows 7 and 8 form a run that now holds the current row.
    selectRows(7, 8);
    EXPECT_EQ(f_GetCurRowAfterDelete(selection), 8);  // runs to the last row
}

TEST_F(Selection, FirstSelectedRowSelectAllAndEqualRows)
{
    EXPECT_EQ(f_GetFirstSelectedRow(selection), 0);
    selectRows(6, 7);
    selectRows(2, 2);
    // The lowest selected row is returned, not the one selected first, and the count is in rows,
    // not cells.
    EXPECT_EQ(f_GetFirstSelectedRow(selection), 2);
    EXPECT_EQ(f_GetSelectedRowCount(selection), 3);
    selection.clear();
    // Select all covers every row and makes model row 0 current.
    s_SelectAllGridRows(selection);
    EXPECT_EQ(f_GetSelectedRowCount(selection), 8);
    EXPECT_EQ(selection.currentIndex().row(), 0);

    // The column argument is one-based, so 2 searches model column 1. The text must equal the
    // whole cell, ignoring case, and a hit comes back as a one-based row: the text Maske 4 sits in
    // model row 3 and gives 4. No hit, including on an empty model, gives 0.
    EXPECT_EQ(f_FindEqualRowInGrid(grid, QStringLiteral("maske 4"), 2), 4);
    EXPECT_EQ(f_FindEqualRowInGrid(grid, QStringLiteral("Maske"), 2), 0);  // whole text only
    EXPECT_EQ(f_FindEqualRowInGrid(grid, QStringLiteral("Maske 4"), 1), 0);
    QStandardItemModel empty;
    EXPECT_EQ(f_FindEqualRowInGrid(empty, QStringLiteral("x"), 1), 0);
}

TEST(SelectionOfResults, WatchedSelectedRowsAndSelectAllOnAnEmptyGrid)
{
    ResultModel model;
    QItemSelectionModel selection(&model);
    // On a model with no rows, select all selects nothing and leaves no current index.
    s_SelectAllGridRows(selection);
    EXPECT_FALSE(selection.hasSelection());
    EXPECT_FALSE(selection.currentIndex().isValid());

    // Rows are written by one-based number and every even row is watched, so rows 2 and 4 are
    // watched.
    model.setRowCount(4);
    for (int r = 1; r <= 4; ++r) {
        tArticle a;
        a.ArticleNo = QString::number(r);
        a.Watched = r % 2 == 0;
        model.s_DisplayArticleDataInGrid(r, a);
    }
    // Model rows 1 to 3 are one-based rows 2 to 4, which hold both watched articles. The Rows flag
    // widens the column-0 range to whole rows.
    selection.select(QItemSelection(model.index(1, 0), model.index(3, 0)),
                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(f_GetWatchedSelectedItemCount(selection, model), 2);
}

} // namespace
