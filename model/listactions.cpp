/*
 * Carries out the list actions on the selected rows of the result grid, working directly on the
 * ResultModel and its QItemSelectionModel. Selected rows come from f_SelectedRowsInOrder as row
 * numbers from 1 in ascending order. Deleting also removes the rows' watch-list records and then
 * saves the watch data. Writing a note changes the model and the watch list without saving.
 */
#include "model/listactions.h"

#include "common/clsWatch.h"
#include "core/DataFile.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/savefailure.h"
#include "model/ResultColumns.h"
#include "model/ResultModel.h"
#include "model/gridselection.h"
#include "model/watchlist.h"

#include <QItemSelectionModel>
#include <algorithm>

QString f_JoinArticleNumbers(const QStringList& numbers)
{
    return numbers.join(QStringLiteral(", "));
}

// Exactly one number gives the singular sentence containing the number itself; any other count
// gives the plural sentence, e.g. 3 gives "3 Artikelnummern …".
QString f_CopyStatusText(const QStringList& numbers)
{
    if (numbers.size() == 1)
        return QStringLiteral("Die Artikelnummer ") + numbers.first()
               + QStringLiteral(" wurde in die Zwischenablage kopiert.");
    return QString::number(numbers.size()) + QStringLiteral(" Artikelnummern wurden in die Zwischenablage kopiert.");
}

qint32 s_DeleteSelectedRows(ResultModel& model, QItemSelectionModel& selection)
{
    const QList<qint32> rows = f_SelectedRowsInOrder(selection);
    if (rows.isEmpty())
        return 0;
    // The target row is taken before anything is removed, then moved up by one for each removed
    // row above it. Example: rows 2, 3 and 7 selected with row 2 current: the walk gives 3, row 2
    // lies above it so the target becomes 2, and after removal that is the old row 4.
    qint32 current = f_GetCurRowAfterDelete(selection);
    const bool redraw = model.redraw();
    model.setRedraw(false);
    // Walks from the bottom and only reads the rows here; their watch-list records go before the
    // rows themselves.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        const qint32 row = *it;
        const tArticle& a = model.row(row).a;
        if (a.Watched)
            g_Watch->DelItem(a.ArticleNo);
        if (row < current)
            --current;
    }
    // All in one pass: one by one, every row would renumber the article index of the rest.
    model.removeGridRows(rows);
    model.setRedraw(redraw);
    qint32 result = 0;
    const qint32 left = model.rowCountAll();
    if (left > 0) {
        // Clamped to the rows left: with 5 rows left and a target of 7, row 5 becomes current; a
        // target of 0 becomes 1.
        result = std::clamp(std::min(current, left), 1, left);
        selection.clearSelection();
        const QModelIndex idx = model.index(result - 1, 0);
        selection.setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Saved even when no removed row was watched; a failed save lists the watch file's target as
    // not saved.
    if (!s_SaveWatchDB(true))
        s_ShowFilesNotSaved({g_WatchData.writeTarget()});
    return result;
}

QString f_NoteStartText(const ResultModel& model, const QItemSelectionModel& selection)
{
    const QList<qint32> rows = f_SelectedRowsInOrder(selection);
    if (rows.size() != 1)
        return QString();
    return model.row(rows.first()).a.Memo;
}

bool s_ApplyNoteToSelectedRows(ResultModel& model, const QItemSelectionModel& selection, const QString& note)
{
    if (note == kNoteCancelMark)
        return false;
    const QList<qint32> rows = f_SelectedRowsInOrder(selection);
    if (rows.isEmpty())
        return false;
    const bool redraw = model.redraw();
    model.setRedraw(false);
    // The watch-list field name is the memo column's key.
    const QString field = QString::fromLatin1(f_ResultColumn(g_ColMemo).key);
    for (const qint32 row : rows) {
        model.setMemo(row, note);
        // Only a watched article has a record; the store leaves other numbers alone.
        g_Watch->ModifyItem(model.row(row).a.ArticleNo, field, note);
    }
    model.setRedraw(redraw);
    return true;
}
