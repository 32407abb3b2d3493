/*
 * Decides what the result grid's menus, keys, toolbar buttons and picture pop-up offer, from plain
 * counts, keys and rectangles with no widgets involved. Each function is independent and returns a
 * value for the window to apply.
 */
#include "model/gridcommands.h"

#include "common/numbers.h"

ArticleMenuState f_ArticleMenuState(int selectedRows, bool plusInstalled, bool proInstalled)
{
    ArticleMenuState s;
    const bool any = selectedRows > 0;
    // Row-bound entries need at least one selected row; selectAll and copyNumber keep their
    // default true, and the bid entries depend only on what is installed.
    s.watch = s.refresh = s.open = s.note = s.remove = any;
    s.bidPlus = plusInstalled;
    s.bidPro = proInstalled;
    return s;
}

bool f_HideColumnEnabled(int column)
{
    return column > 0;
}

HideColumnDecision f_HideColumnDecision(const QString& tag, int visibleColumns)
{
    // A tag that is not a non-negative number, or is 0, names no column; hiding is refused when
    // only one column is visible.
    if (!f_IsNonNegativeLong(tag) || f_ToLong(tag) == 0)
        return HideColumnDecision::NoColumn;
    return visibleColumns > 1 ? HideColumnDecision::Hide : HideColumnDecision::LastColumn;
}

ListToolbarState f_ListToolbarState(int selectedRows, int rows, int watchedRecords, int busyLevel)
{
    ListToolbarState s;
    // A busyLevel of 0 or less counts as idle; any positive level turns off every key in the map.
    const bool idle = busyLevel <= 0;
    for (const char* key : {"refresh", "watch", "ebay", "note", "tools", "delete"})
        s.enabled.insert(QString::fromLatin1(key), idle && selectedRows > 0);
    for (const char* key : {"selectall", "textsearch"})
        s.enabled.insert(QString::fromLatin1(key), idle && rows > 0);
    s.enabled.insert(QStringLiteral("watchlist"), idle && watchedRecords > 0);
    for (const char* key : {"mask_load", "mask_save", "mask_reset", "wizard", "settings", "help", "info", "tray"})
        s.enabled.insert(QString::fromLatin1(key), idle);
    // For example, 3 selected of 40 rows gives "Liste: 3/40".
    s.listedText = QStringLiteral("Liste: %1/%2").arg(selectedRows).arg(rows);
    s.watchedText = QStringLiteral("Merken: %1").arg(watchedRecords);
    return s;
}

GridKeyAction f_GridKeyAction(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag says where a key sits, not what the user held.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    const bool ctrlOnly = held == Qt::ControlModifier;
    if (ctrlOnly && key == Qt::Key_A)
        return GridKeyAction::SelectAll;
    // Ctrl+F and a plain F3 both give Find; any other modifier combination with these keys gives
    // None.
    if ((ctrlOnly && key == Qt::Key_F) || (held == Qt::NoModifier && key == Qt::Key_F3))
        return GridKeyAction::Find;
    // Return, Enter and Delete match whatever modifiers are held.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return GridKeyAction::Open;
    if (ctrlOnly && key == Qt::Key_C)
        return GridKeyAction::Copy;
    if (key == Qt::Key_Delete)
        return GridKeyAction::Delete;
    if (held == Qt::ShiftModifier && key == Qt::Key_F10)
        return GridKeyAction::ArticleMenu;
    return GridKeyAction::None;
}

QPoint f_SubFormPosition(const QRect& cellOnScreen, const QSize& viewSize, const QRect& workArea)
{
    // A cell at x 1000 with a 400-wide view and a work area 1280 wide gives left 995; since 995 +
    // 400 > 1280, left becomes 880.
    int left = cellOnScreen.left() - 5;
    int top = cellOnScreen.top() - 5;
    const int rightLimit = workArea.left() + workArea.width();
    const int bottomLimit = workArea.top() + workArea.height();
    if (left + viewSize.width() > rightLimit)
        left = rightLimit - viewSize.width();
    // The left clamp runs after the right one, so a view wider than the work area starts at the
    // work area's left edge.
    if (left < workArea.left())
        left = workArea.left();
    if (top + viewSize.height() > bottomLimit)
        top = bottomLimit - viewSize.height();
    return {left, top};
}
