/*
 * Implements the result list's commands as free procedures that take the grid they act on. Most of
 * them run their work inside step, which catches any std::exception, reports it through
 * s_HandleRuntimeError under the procedure's name, and lets the caller go on. Row numbers count
 * from 1: currentRow turns the view's index into such a number, and 0 means no row. Every way of
 * opening an article ends in s_StartBrowser, the one place that checks an address before the
 * desktop opens it. The delete and note commands switch the busy state on and off in separate
 * steps, so a failure in the middle still ends it.
 */
#include "mainwindow/articleactions.h"

#include "common/errorhook.h"
#include "common/shell.h"
#include "common/window.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/htmlkeys.h"
#include "core/ownedDialog.h"
#include "frame/frmErrorLog.h"
#include "frame/languagemoduledownload.h"
#include "mainwindow/ResultGrid.h"
#include "mainwindow/frmInputNote.h"
#include "mainwindow/frmTextSearch.h"
#include "model/BusyState.h"
#include "model/ResultColumns.h"
#include "model/ResultModel.h"
#include "model/articlelinks.h"
#include "model/gridselection.h"
#include "model/itemrefresh.h"
#include "model/listactions.h"
#include "model/moltaro.h"
#include "platform/messagebox.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDebug>
#include <QItemSelectionModel>
#include <exception>

namespace {

// The error number is 0 and the second text is empty; the exception's what() text is read in the
// local 8-bit encoding.
void report(const char* proc, const std::exception& ex)
{
    s_HandleRuntimeError(QString::fromLatin1(proc), QString(), RuntimeError{0, QString::fromLocal8Bit(ex.what())});
}

// Runs one step; a failure is reported under the procedure's name and the next step follows.
template <class F>
void step(const char* proc, F&& f)
{
    // Only std::exception is caught here; any other exception passes on to the caller.
    try {
        f();
    } catch (const std::exception& ex) {
        report(proc, ex);
    }
}

int currentRow(const ResultGrid* grid)
{
    const QModelIndex idx = grid->currentIndex();
    // The view's rows count from 0 and the model's from 1. An index on view row 4 gives 5, and no
    // current index gives 0, which callers treat as no row.
    return idx.isValid() ? idx.row() + 1 : 0;
}

QList<qint32> selectedRows(const ResultGrid* grid)
{
    // These numbers go to the same row() calls as currentRow's, so they count the same way.
    return f_SelectedRowsInOrder(*grid->selectionModel());
}

} // namespace

void s_StartBrowser(const QString& url)
{
    step("s_StartBrowser", [&] {
        // With the browser setting on, a successful hand-over ends here. When it fails, the
        // address goes on to the desktop's way below.
        if (g_BrowserIE && f_OpenInInternetExplorer(url))
            return;
        // An address with a placeholder left unreplaced is refused with a box that names the
        // placeholder, before any encoding.
        const QString placeholder = f_LeftoverPlaceholder(url);
        if (!placeholder.isEmpty()) {
            qWarning().noquote() << "address not opened:" << url;
            MsgBox(QStringLiteral("Die Adresse '") + url + QStringLiteral("' wurde nicht geöffnet: Der Platzhalter ")
                       + placeholder + QStringLiteral(" darin wurde nicht ersetzt."),
                   vbInformation, kShellOpenTitle);
            return;
        }
        // Blanks are encoded before the scheme check, and the encoded form is what the desktop
        // opens. The boxes still show the address as it was given.
        const QString address = f_EncodeAddressBlanks(url);
        if (!f_IsWebAddress(address)) {
            qWarning().noquote() << "address not opened:" << url;
            MsgBox(QStringLiteral("Die Adresse '") + url
                       + QStringLiteral("' wurde nicht geöffnet: Es werden nur Adressen mit http oder https geöffnet."),
                   vbInformation, kShellOpenTitle);
            return;
        }
        ShellExDoc(address, SW_SHOWNORMAL, nullptr);
    });
}

void s_OpenHelpPage()
{
    // HTML key 5 with an empty second argument gives the help page's address, which then passes
    // the same checks as any other.
    s_StartBrowser(f_GetHTMLkeyResult(5, QString()));
}

void installPageHooks()
{
    // From here on, the lower layers' page requests go through s_StartBrowser's checks and its
    // error reporting.
    setStartBrowserHook([](const QString& url) { s_StartBrowser(url); });
    setHelpPageHook([] { s_OpenHelpPage(); });
}

void s_OpenArcticleInBrowserByNo(const QString& articleNo)
{
    step("s_OpenArcticleInBrowserByNo", [&] { s_StartBrowser(f_ArticlePageLink(articleNo)); });
}

void s_OpenArcticleInBrowserByRow(ResultGrid* grid, int row)
{
    // Each opening is its own step, so when rows are opened in a loop, one failure does not stop
    // the rest.
    step("s_OpenArcticleInBrowserByRow", [&] {
        // Valid rows run from 1 to rowCountAll. A null grid, 0 (no current row) or a row past the
        // end opens nothing; with 10 rows, row 11 is skipped.
        if (!grid || row < 1 || row > grid->resultModel()->rowCountAll())
            return;
        s_OpenArcticleInBrowserByNo(grid->resultModel()->row(row).a.ArticleNo);
    });
}

void s_OpenSelectedArcticleInBrowser(ResultGrid* grid)
{
    step("s_OpenSelectedArcticleInBrowser", [&] {
        if (!grid)
            return;
        const QList<qint32> rows = selectedRows(grid);
        // The plan depends on whether there is a current row, on how many rows are selected and on
        // the browser setting. The lambda is how f_PlanOpenSelection asks the Yes/No/Cancel
        // question about opening n windows, and the answer goes back to it. Any plan other than
        // the two handled below opens nothing.
        const OpenSelection plan =
            f_PlanOpenSelection(currentRow(grid) > 0, qint32(rows.size()), g_BrowserIE, [](qint32 n) {
                return MsgBox(f_ManyWindowsQuestion(n), vbYesNoCancel | vbQuestion, kManyWindowsTitle);
            });
        if (plan == OpenSelection::AllSelected) {
            for (const qint32 row : rows)
                s_OpenArcticleInBrowserByRow(grid, row);
        } else if (plan == OpenSelection::CurrentOnly) {
            s_OpenArcticleInBrowserByRow(grid, currentRow(grid));
        }
    });
}

void s_GoTool(ResultGrid* grid, int toolNo)
{
    step("s_GoTool", [&] {
        if (!grid)
            return;
        // Tools work on exactly one article. With no row or several rows selected, the information
        // box shows instead.
        if (grid->f_GetSelectedRowCount() != 1) {
            MsgBox(f_OneArticleToolText(), vbInformation, kToolsTitle);
            return;
        }
        const tArticle& a = grid->resultModel()->row(grid->f_GetFirstSelectedRow()).a;
        const QString url = f_ToolLink(toolNo, a.ArticleNo, a.Seller);
        // An empty link opens nothing and shows no message.
        if (!url.isEmpty())
            s_StartBrowser(url);
    });
}

void s_GoEBAY(ResultGrid* grid, int linkNo)
{
    step("s_GoEBAY", [&] {
        if (!grid)
            return;
        // Link 1 is the article itself and follows the rules for opening a selection, so it works
        // with several rows. Every other link needs exactly one selected row.
        if (linkNo == 1) {
            s_OpenSelectedArcticleInBrowser(grid);
            return;
        }
        if (grid->f_GetSelectedRowCount() != 1) {
            MsgBox(f_OneArticleLinkText(), vbInformation, kEbayLinksTitle);
            return;
        }
        // Only the seller of the first selected row goes into these links.
        const QString url = f_SellerLink(linkNo, grid->resultModel()->row(grid->f_GetFirstSelectedRow()).a.Seller);
        if (!url.isEmpty())
            s_StartBrowser(url);
    });
}

void s_CopyArticleNoToClipboard(ResultGrid* grid)
{
    if (!grid)
        return;
    // The wait cursor is set outside the step and restored after it, so it comes back even when
    // the step throws.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    step("s_CopyArticleNoToClipboard", [&] {
        QStringList numbers;
        for (const qint32 row : selectedRows(grid))
            numbers.append(grid->resultModel()->cellText(row, g_ColArticleNo));
        // With nothing selected, the clipboard keeps what it held.
        if (numbers.isEmpty())
            return;
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(f_JoinArticleNumbers(numbers));
        s_ShowStatusText(f_CopyStatusText(numbers));
    });
    QApplication::restoreOverrideCursor();
}

void s_DeleteArticles(ResultGrid* grid)
{
    // With nothing selected, no busy state starts and the focus stays where it is.
    if (!grid || grid->f_GetSelectedRowCount() == 0)
        return;
    // The busy state is switched on and off in steps of its own, so a failed delete still switches
    // it off.
    step("s_DeleteArticles", [&] { s_WaitStatus(true, true); });
    step("s_DeleteArticles", [&] {
        // The returned number counts from 1, and 0 scrolls nowhere. For example, 7 scrolls to the
        // view's row 6.
        const qint32 current = s_DeleteSelectedRows(*grid->resultModel(), *grid->selectionModel());
        if (current > 0)
            grid->scrollTo(grid->resultModel()->index(current - 1, 0));
    });
    step("s_DeleteArticles", [&] { s_WaitStatus(false, true); });
    // The focus goes back to the grid even after a failed step.
    s_SafeSetFocus(grid);
}

void s_EditMemo(ResultGrid* grid, QWidget* owner)
{
    if (!grid || grid->f_GetSelectedRowCount() == 0)
        return;
    step("s_EditMemo", [&] { s_WaitStatus(true, true); });
    step("s_EditMemo", [&] {
        const QString start = f_NoteStartText(*grid->resultModel(), *grid->selectionModel());
        // Waits here while the program keeps running. On cancel the text is kNoteCancelMark, and
        // it is passed on as it is to s_ApplyNoteToSelectedRows.
        const QString text = frmInputNote::f_InputMultilineText(owner, start);
        QCoreApplication::processEvents();
        // The grid may have gone while the dialog was open (the program closing).
        if (grid)
            s_ApplyNoteToSelectedRows(*grid->resultModel(), *grid->selectionModel(), text);
    });
    step("s_EditMemo", [&] { s_WaitStatus(false, true); });
    s_SafeSetFocus(grid);
}

void s_OpenTextSearchWindow(ResultGrid* grid, QWidget* owner)
{
    step("s_OpenTextSearchWindow", [&] { frmTextSearch::s_OpenTextSearchWindow(grid, owner); });
}

void s_OpenWithMoltaroPro(ResultGrid* grid)
{
    // Without MoltaroPro installed, the command does nothing and shows no message.
    if (!g_MoltaroProInstalled || !grid)
        return;
    step("s_OpenWithMoltaroPro", [&] {
        g_ErrorPool->Clear();
        QList<tArticle> articles;
        // Every selected row goes to MoltaroPro in one list. The status line then shows the text
        // that s_HandOverToMoltaroPro returns.
        for (const qint32 row : selectedRows(grid))
            articles.append(grid->resultModel()->row(row).a);
        s_ShowStatusText(s_HandOverToMoltaroPro(articles));
    });
}

void s_OpenWithMoltaroPlus(ResultGrid* grid)
{
    if (!g_MoltaroPlusInstalled || !grid)
        return;
    step("s_OpenWithMoltaroPlus", [&] {
        // MoltaroPlus gets only the current row, not the selection. With no current row, nothing
        // is handed over.
        const int row = currentRow(grid);
        if (row < 1)
            return;
        s_ShowStatusText(s_HandOverToMoltaroPlus(grid->resultModel()->row(row).a));
    });
}

void s_OnlineRefreshSelected(ResultGrid* grid, QWidget* owner, const std::function<void(const QString&)>& showListed)
{
    if (!grid)
        return;
    // The watched count is passed as a function, so it is counted only when
    // f_CheckRefreshSelection calls it. This check runs before any busy state starts.
    const RefreshSelection verdict =
        f_CheckRefreshSelection(grid->f_GetSelectedRowCount(), [grid] { return grid->f_GetWatchedSelectedItemCount(); });
    // Nothing to refresh returns silently, while each of the two limits shows its own box and
    // starts nothing.
    if (verdict == RefreshSelection::Nothing)
        return;
    if (verdict == RefreshSelection::TooManySelected) {
        MsgBox(f_RefreshTooManySelectedText(), vbInformation);
        return;
    }
    if (verdict == RefreshSelection::TooManyWatched) {
        MsgBox(f_RefreshTooManyWatchedText(), vbInformation);
        return;
    }
    step("s_OnlineRefreshSelected", [&] {
        s_WaitStatus(true, true);
        s_ShowStatusText(QStringLiteral("Aktualisierung wird gestartet ..."));
        g_ErrorPool->Clear();
        QStringList numbers;
        for (const qint32 row : selectedRows(grid))
            numbers.append(grid->resultModel()->row(row).a.ArticleNo);
        // With no numbers collected, the refresh loop is skipped, but the busy state still ends
        // below.
        if (!numbers.isEmpty()) {
            // Events run during the loop, so the callbacks reach the grid and the owner through
            // QPointer. Once the grid is gone, rowByKey gives 0 and writeRow and markArticle do
            // nothing.
            QPointer<ResultGrid> view(grid);
            QPointer<QWidget> ownerWin(owner);
            // The first cell of the row just refreshed shows the other selection state while
            // the next answers come, so the user sees where the refresh stands. The mark is
            // remembered by article: rows deleted meanwhile move the rows below them.
            QString markedNo;
            bool markedWasSelected = false;
            RefreshGrid side;
            side.rowByKey = [view](const QString& no) { return view ? view->resultModel()->f_GetRowByKey(no) : 0; };
            side.readRow = [view](qint32 row) {
                tArticle a;
                view->resultModel()->s_ReadItemDataFromGrid(a, row);
                return a;
            };
            side.writeRow = [view](qint32 row, const tArticle& a) {
                if (view)
                    view->resultModel()->s_DisplayArticleDataInGrid(row, a);
            };
            side.markArticle = [view, &markedNo, &markedWasSelected](const QString& no) {
                if (!view)
                    return;
                QItemSelectionModel* sel = view->selectionModel();
                ResultModel* model = view->resultModel();
                // The previous mark is undone first: its first cell is selected or deselected as
                // it was before the toggle, and its row is found again by article number. For
                // example, if the marked article sat at row 3 and rows 1 and 2 were deleted
                // meanwhile, it is found and restored at row 1.
                if (const qint32 before = markedNo.isEmpty() ? 0 : model->f_GetRowByKey(markedNo); before > 0)
                    sel->select(model->index(before - 1, 0),
                                markedWasSelected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
                markedNo.clear();
                // An empty number only undoes the old mark and sets no new one.
                if (const qint32 row = no.isEmpty() ? 0 : model->f_GetRowByKey(no); row > 0) {
                    const QModelIndex first = model->index(row - 1, 0);
                    markedNo = no;
                    // The cell's own state is kept before the toggle so that the next call can put
                    // it back.
                    markedWasSelected = sel->isSelected(first);
                    sel->select(first, QItemSelectionModel::Toggle);
                    view->scrollTo(first);
                }
            };
            side.showProgress = showListed;
            side.beforeRun = [] { f_UpdateLanguageModul(); };
            side.showErrorLog = [ownerWin] { frmErrorLog::s_ShowErrorLog(ownerWin); };
            // markedNo and markedWasSelected live in this scope and carry the mark from one
            // markArticle call to the next during the loop.
            s_OnlineRefreshAsyncLoopAPI(numbers, side);
            // If the program began closing during the loop, the busy state and the focus are left
            // as they are.
            if (g_Closing)
                return;
        }
        s_WaitStatus(false, true);
        s_SafeSetFocus(grid);
    });
}
