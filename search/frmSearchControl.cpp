/*
 * Lists the stored search masks in a grid backed by SearchMaskTable, with buttons to search, load,
 * rename, delete and close. s_SearchmaskControlForm builds the dialog and reads the masks from
 * g_SearchData into g_Searchmask. It can file the current form as a new mask and open its name for
 * editing, then runs the dialog and returns the mask to load and whether to search. It writes the
 * masks back however the dialog ended. Form_Load restores window size, position, column order,
 * column widths and sorting from the "searchcontrol" section, and settingsValues hands them back
 * as one block. The action buttons are off while a name editor is open or nothing is selected.
 */
#include "search/frmSearchControl.h"

#include "common/clsSearchmask.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/text.h"
#include "common/window.h"
#include "core/DataFile.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/runtimeerror.h"
#include "core/savefailure.h"
#include "model/SearchMaskTable.h"
#include "platform/columnfit.h"
#include "model/gridselection.h"
#include "model/searchmask.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

const QString kSection = QStringLiteral("searchcontrol");

// Returns the value stored under key in this window's settings section.
QString readSetting(const QString& key)
{
    return g_INIData.value(kSection, key);
}

QPushButton* button(const QString& text, const char* name)
{
    auto* b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    // With auto-default off, a focused button does not become the default one.
    b->setAutoDefault(false);
    return b;
}

// Wraps the exception text in a RuntimeError and hands it, with the procedure name, to the common
// error handler.
void reportFailure(const char* proc, const std::exception& e)
{
    RuntimeError error;
    error.description = QString::fromLocal8Bit(e.what());
    s_HandleRuntimeError(QString::fromLatin1(proc), QString(), error);
}

} // namespace

frmSearchControl::frmSearchControl(QWidget* parent) : OwnedDialog(parent)
{
    setObjectName(QStringLiteral("frmSearchControl"));
    setWindowTitle(QStringLiteral("Suche Favoriten"));

    m_table = new SearchMaskTable(this);
    iGrid = new QTableView(this);
    iGrid->setObjectName(QStringLiteral("iGrid"));
    iGrid->setAccessibleName(windowTitle());
    iGrid->setModel(m_table);
    iGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    iGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A double click loads the mask, so it must not start an edit; F2 and "&Umbenennen" do.
    iGrid->setEditTriggers(QAbstractItemView::EditKeyPressed);
    iGrid->setSortingEnabled(false);
    iGrid->horizontalHeader()->setSectionsClickable(true);
    iGrid->horizontalHeader()->setSortIndicatorShown(true);
    iGrid->horizontalHeader()->setSectionsMovable(true);
    iGrid->verticalHeader()->hide();
    iGrid->setWordWrap(false);
    QFont gridFont(QStringLiteral("Tahoma"));
    gridFont.setPointSize(8);
    iGrid->setFont(gridFont);
    // Each row is the font's line height plus 6 pixels.
    iGrid->verticalHeader()->setDefaultSectionSize(QFontMetrics(gridFont).height() + 6);
    QFont headerFont(QStringLiteral("verdana"));
    headerFont.setPointSize(8);
    iGrid->horizontalHeader()->setFont(headerFont);
    QPalette headerPalette = iGrid->horizontalHeader()->palette();
    headerPalette.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    iGrid->horizontalHeader()->setPalette(headerPalette);
    // Each starting width is the larger of the design width scaled to the font and the width the
    // column's sample texts need.
    for (int c = 0; c < SearchMaskTable::ColumnCount; ++c)
        iGrid->setColumnWidth(c, fittedColumnWidth(c));
    // The key column stays in the model for row lookups (rowKey, f_FindEqualRowInGrid) but is
    // never shown.
    iGrid->setColumnHidden(SearchMaskTable::ColKey, true);

    picButtonContainer = new QWidget(this);
    picButtonContainer->setObjectName(QStringLiteral("picButtonContainer"));
    cmdSearch = button(QStringLiteral("Such&en"), "cmdSearch");
    cmdLoad = button(QStringLiteral("L&aden"), "cmdLoad");
    cmdRename = button(QStringLiteral("&Umbenennen"), "cmdRename");
    cmdDelete = button(QStringLiteral("&Löschen"), "cmdDelete");
    cmdCancel = button(QStringLiteral("&Schließen"), "cmdCancel");
    auto* bar = new QHBoxLayout(picButtonContainer);
    bar->setContentsMargins(0, 6, 0, 6);
    for (QPushButton* b : {cmdSearch, cmdLoad, cmdRename, cmdDelete, cmdCancel})
        bar->addWidget(b);
    picButtonContainer->adjustSize();

    // Load and Search both accept; m_searchNow alone tells them apart.
    connect(cmdLoad, &QPushButton::clicked, this, [this] {
        m_searchNow = false;
        setResult(Accepted);
    });
    connect(cmdSearch, &QPushButton::clicked, this, [this] {
        m_searchNow = true;
        setResult(Accepted);
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        // While a name editor is open, Close does nothing.
        if (!isEditing())
            setResult(Cancelled);
    });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { s_DeleteSelectedItems(); });
    connect(cmdRename, &QPushButton::clicked, this, [this] { cmdRename_Click(); });
    // A double click accepts without touching m_searchNow.
    connect(iGrid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { setResult(Accepted); });
    connect(iGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Only a click on the column already sorted ascending sorts it descending; any other click
        // sorts ascending. Clicking the same header three times gives ascending, descending,
        // ascending.
        const Qt::SortOrder order = (column == m_table->sortColumn() && m_table->sortOrder() == Qt::AscendingOrder)
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        m_table->sort(column, order);
        iGrid->horizontalHeader()->setSortIndicator(column, order);
    });
    connect(iGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { s_UpdateSearchControlButtons(); });
    connect(iGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { s_UpdateSearchControlButtons(); });
    connect(iGrid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        // A committed name changes the order; the editor is gone only after this signal.
        QTimer::singleShot(0, this, [this] {
            m_table->sort(m_table->sortColumn(), m_table->sortOrder());
            s_UpdateSearchControlButtons();
        });
    });
    // This filter on the grid catches the Delete key (see eventFilter).
    iGrid->installEventFilter(this);
    // An editor is a child of the viewport; its arrival disables the buttons at once.
    iGrid->viewport()->installEventFilter(this);

    Form_Load();
}

void frmSearchControl::Form_Load()
{
    // The stored column layout goes first, so the width computed below uses the restored column
    // widths.
    applyGridLayoutText(readSetting(QStringLiteral("grid_layout")));
    // Without a stored size the window shows its columns whole, as wide as the font makes them.
    const int columns = iGrid->horizontalHeader()->length() + 2 * iGrid->frameWidth()
                        + iGrid->verticalScrollBar()->sizeHint().width() + 12;
    // For example, a header of 500, a frame of 1 and a scroll bar of 17 give 500+2+17+12 = 531.
    // That is below 560, so the width is 560 unless the button bar plus 24 is wider. The starting
    // height is 320.
    resize(qMax(qMax(560, columns), picButtonContainer->width() + 24), 320);
    const double tx = f_TwipsPerPixelX();
    const double ty = f_TwipsPerPixelY();

    const QString state = readSetting(QStringLiteral("form_state"));
    // Only state 2, which settingsValues writes for a maximised window, is honoured.
    const bool maximized = f_IsNonNegativeLong(state) && f_ToLong(state) == 2;
    const QString top = readSetting(QStringLiteral("form_top"));
    const QString left = readSetting(QStringLiteral("form_left"));
    // Stored positions are twips: a left of 1500 at 15 twips per pixel moves to x = 100. Without
    // both values the window is centred on the primary screen's available area.
    if (f_IsLong(top) && f_IsLong(left)) {
        move(int(std::lround(f_ToLong(left) / tx)), int(std::lround(f_ToLong(top) / ty)));
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    QSize sz = size();
    const QString w = readSetting(QStringLiteral("form_width"));
    const QString h = readSetting(QStringLiteral("form_height"));
    // Width and height are replaced only when a positive number is stored; anything else keeps the
    // size computed above.
    if (f_IsNonNegativeLong(w) && f_ToLong(w) > 0)
        sz.setWidth(int(std::lround(f_ToLong(w) / tx)));
    if (f_IsNonNegativeLong(h) && f_ToLong(h) > 0)
        sz.setHeight(int(std::lround(f_ToLong(h) / ty)));
    resize(sz);

    const QString sorting = readSetting(QStringLiteral("grid_sorting"));
    // No stored sorting, or one that applySortText rejects, falls back to name ascending.
    if (sorting.isEmpty() || !m_table->applySortText(sorting))
        m_table->sort(SearchMaskTable::ColName, Qt::AscendingOrder);
    iGrid->horizontalHeader()->setSortIndicator(m_table->sortColumn(), m_table->sortOrder());

    s_CenterFormOnMain(this);
    // A stored minimised state opens the window normal.
    if (maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    placeControls();
    g_INIData.noteStartValues(kSection, settingsValues());
}

// Places the children by hand: the grid fills the area above the button bar, and the bar sits at
// the bottom right. At 560×320 with a 400×40 bar, the grid is 548×274 at (6,6) and the bar sits at
// (154,280). A size too small for either part leaves that part where it was.
void frmSearchControl::placeControls()
{
    const int margin = 6;
    const int barW = picButtonContainer->sizeHint().width();
    const int barH = picButtonContainer->sizeHint().height();
    const int gridW = width() - 2 * margin;
    const int gridH = height() - barH - margin;
    if (gridW > 0 && gridH > 0)
        iGrid->setGeometry(margin, margin, gridW, gridH);
    const int barTop = height() - barH;
    const int barLeft = width() - barW - margin;
    if (barTop > 0 && barLeft > 0)
        picButtonContainer->setGeometry(barLeft, barTop, barW, barH);
}

void frmSearchControl::resizeEvent(QResizeEvent* event)
{
    OwnedDialog::resizeEvent(event);
    placeControls();
}

int frmSearchControl::currentRow() const
{
    const QModelIndex current = iGrid->selectionModel()->currentIndex();
    // -1 means there is no current cell.
    return current.isValid() ? current.row() : -1;
}

void frmSearchControl::setCurrentRow(int row)
{
    // Out-of-range rows are ignored. A valid row becomes the only selected row, and its name cell
    // becomes current.
    if (row < 0 || row >= m_table->rowCount())
        return;
    iGrid->selectionModel()->setCurrentIndex(m_table->index(row, SearchMaskTable::ColName),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool frmSearchControl::isEditing() const
{
    // The inline name editor is a visible QLineEdit that is a direct child of the viewport.
    for (QWidget* child : iGrid->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isHidden() && child->inherits("QLineEdit"))
            return true;
    return false;
}

void frmSearchControl::s_ListSearchItems()
{
    try {
        // Repaints are off while the rows are refilled, and are switched back on in both paths.
        iGrid->setUpdatesEnabled(false);
        m_table->s_ListSearchItems();
        if (m_table->rowCount() > 0)
            setCurrentRow(0);
        s_UpdateSearchControlButtons();
        iGrid->setUpdatesEnabled(true);
    } catch (const std::exception& e) {
        iGrid->setUpdatesEnabled(true);
        reportFailure("s_ListSearchItems", e);
    }
}

void frmSearchControl::s_DeleteSelectedItems()
{
    if (m_table->rowCount() == 0)
        return;
    try {
        iGrid->setUpdatesEnabled(false);
        const QItemSelectionModel& selection = *iGrid->selectionModel();
        // Rows here are one-based, hence *it - 1. Each deleted row above next moves it up one. For
        // example, deleting rows 2 and 4 with next = 5 gives next = 3, which makes zero-based row
        // 2 current.
        int next = f_GetCurRowAfterDelete(selection);
        const QList<qint32> rows = f_SelectedRowsInOrder(selection);
        QList<int> fromZero;
        fromZero.reserve(rows.size());
        for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
            fromZero.append(*it - 1);
            if (*it < next)
                --next;
        }
        m_table->deleteRows(fromZero);
        const int remaining = m_table->rowCount();
        // The clamp keeps the new current row within the rows left; with none left, nothing is
        // current.
        if (remaining > 0)
            setCurrentRow(std::clamp(next, 1, remaining) - 1);
        iGrid->setUpdatesEnabled(true);
        s_UpdateSearchControlButtons();
    } catch (const std::exception& e) {
        iGrid->setUpdatesEnabled(true);
        reportFailure("s_DeleteSelectedItems", e);
    }
}

bool frmSearchControl::f_LoadSelectedMask()
{
    const int row = currentRow();
    if (row < 0)
        return false;
    // Keeps the current row's key for s_SearchmaskControlForm. It returns false when there is no
    // current row.
    m_loadKey = m_table->rowKey(row);
    return true;
}

void frmSearchControl::s_SelectMaskForRename(const QString& key)
{
    // The row and the column passed are one-based, and a row of 0 means the key was not found.
    const int row = f_FindEqualRowInGrid(*m_table, key, SearchMaskTable::ColKey + 1);
    if (row == 0)
        return;
    setCurrentRow(row - 1);
    const QModelIndex name = m_table->index(row - 1, SearchMaskTable::ColName);
    iGrid->scrollTo(name);
    iGrid->edit(name);
    s_UpdateSearchControlButtons();
}

void frmSearchControl::cmdRename_Click()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const QModelIndex name = m_table->index(row, SearchMaskTable::ColName);
    // NoUpdate moves the current cell to the name without changing the selection.
    iGrid->selectionModel()->setCurrentIndex(name, QItemSelectionModel::NoUpdate);
    iGrid->edit(name);
    s_UpdateSearchControlButtons();
}

void frmSearchControl::s_UpdateSearchControlButtons()
{
    // The buttons need a selection and no open name editor.
    const bool enable = !isEditing() && iGrid->selectionModel()->hasSelection();
    for (QPushButton* b : {cmdDelete, cmdLoad, cmdRename, cmdSearch})
        b->setEnabled(enable);
}

// Builds "key:width" pairs in the order the columns show, joined by commas and leaving out the
// hidden key column, for example "<key>:120,<key>:80".
QString frmSearchControl::gridLayoutText() const
{
    const QHeaderView* header = iGrid->horizontalHeader();
    QStringList parts;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (column == SearchMaskTable::ColKey)
            continue;
        parts << SearchMaskTable::columnKey(column) + u':' + QString::number(header->sectionSize(column));
    }
    return parts.join(u',');
}

int frmSearchControl::fittedColumnWidth(int column) const
{
    const QFont gridFont = iGrid->font();
    return qMax(f_FontScaledWidth(SearchMaskTable::columnWidth(column), gridFont),
                f_CellWidthFor(SearchMaskTable::columnSamples(column), gridFont, iGrid));
}

// Reads the text gridLayoutText writes. Parts without exactly one colon, unknown keys and the key
// column are skipped. Each accepted column moves to the next visual place, starting at 1. A width
// of 0 or one that is not a number keeps the column's current width.
void frmSearchControl::applyGridLayoutText(const QString& text)
{
    QHeaderView* header = iGrid->horizontalHeader();
    int position = 0;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList kv = part.split(u':');
        if (kv.size() != 2)
            continue;
        const int column = SearchMaskTable::columnOfKey(f_TrimBlanks(kv[0]));
        if (column <= SearchMaskTable::ColKey)
            continue;
        // The hidden key column keeps its place in front.
        header->moveSection(header->visualIndex(column), ++position);
        if (f_IsNonNegativeLong(kv[1]) && f_ToLong(kv[1]) > 0) {
            // The width the window gives the column itself (or the design width earlier
            // versions kept) is not the user's: the column keeps what its texts need here.
            const int width = f_ToLong(kv[1]);
            const bool own = width == SearchMaskTable::columnWidth(column) || width == fittedColumnWidth(column);
            header->resizeSection(column, own ? fittedColumnWidth(column) : width);
        }
    }
}

void frmSearchControl::s_SaveSearchControlSettings()
{
    // One replacement of the file for all the window keeps, not one for each key.
    g_INIData.setValues(kSection, settingsValues());
}

// s_GetWorkArea supplies position and size in the units Form_Load divides by twips per pixel, and
// each is rounded to a whole number. The state is 1 when minimised, 2 when maximised and 0
// otherwise.
QList<std::pair<QString, QString>> frmSearchControl::settingsValues() const
{
    float left = 0, top = 0, w = 0, h = 0;
    s_GetWorkArea(this, left, top, w, h);
    const auto number = [](float v) { return QString::number(qint64(std::llround(v))); };
    const int state = isMinimized() ? 1 : (isMaximized() ? 2 : 0);
    return {{QStringLiteral("form_top"), number(top)},
            {QStringLiteral("form_left"), number(left)},
            {QStringLiteral("form_width"), number(w)},
            {QStringLiteral("form_height"), number(h)},
            {QStringLiteral("form_state"), QString::number(state)},
            {QStringLiteral("grid_layout"), gridLayoutText()},
            {QStringLiteral("grid_sorting"), m_table->sortText()}};
}

bool frmSearchControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == iGrid->viewport()) {
        // An editor being added to or removed from the viewport changes the buttons. The update is
        // queued so that it runs after the change is complete, and the event still passes on.
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
            QTimer::singleShot(0, this, [this] { s_UpdateSearchControlButtons(); });
        return false;
    }
    if (watched == iGrid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Delete removes the selected masks unless a name is being edited; there the key stays
        // with the editor.
        if (key->key() == Qt::Key_Delete && !isEditing()) {
            s_DeleteSelectedItems();
            return true;
        }
    }
    return OwnedDialog::eventFilter(watched, event);
}

void frmSearchControl::keyPressEvent(QKeyEvent* event)
{
    // Escape ends an edit inside the grid (the editor takes it); only outside an edit it is
    // the cancel button.
    if (event->key() == Qt::Key_Escape) {
        // The key is accepted either way, so Escape never reaches the base dialog.
        if (!isEditing())
            setResult(Cancelled);
        event->accept();
        return;
    }
    OwnedDialog::keyPressEvent(event);
}

SearchControlOutcome frmSearchControl::s_SearchmaskControlForm(QWidget* owner, bool storeCurrentForm,
                                                               const SearchFormValues& currentForm)
{
    SearchControlOutcome outcome;
    QPointer<frmSearchControl> dialog;
    try {
        // The dialog is held by QPointer, so later steps notice when it has been deleted.
        dialog = new frmSearchControl;
        (*g_Searchmask).ReadText(g_SearchData.readAndTell());
        QString newKey;
        // The new mask's key is kept so that its name can be opened for editing once the dialog
        // shows.
        if (storeCurrentForm)
            newKey = f_StoreSearchMask(currentForm, QString());
        dialog->s_ListSearchItems();
        if (storeCurrentForm) {
            // The editor can open only once the window shows.
            QMetaObject::invokeMethod(
                dialog, [dialog, newKey] { if (dialog) dialog->s_SelectMaskForRename(newKey); }, Qt::QueuedConnection);
        }
        // The check reports whether a current row's key was taken. Without one, it also clears
        // m_searchNow.
        const qint16 result = dialog->runOwned(owner, true, [dialog] {
            if (!dialog)
                return false;
            if (dialog->f_LoadSelectedMask())
                return true;
            // A search asked for without a mask must not start with the next load.
            dialog->m_searchNow = false;
            return false;
        });
        // Nothing is returned from a dialog that was deleted or not accepted.
        if (dialog && result == Accepted) {
            outcome.maskToLoad = dialog->m_loadKey;
            // The search starts only with a mask that was loaded by the search button.
            outcome.startSearch = dialog->m_searchNow && !outcome.maskToLoad.isEmpty();
        }
    } catch (const std::exception& e) {
        // The owner gets its input back before the error is reported.
        if (owner)
            s_EnableOwner(owner);
        reportFailure("s_SearchmaskControlForm", e);
    }
    // Deletions, renames and a mask filed on opening reach the file whatever way the dialog
    // ended. A failed write keeps the old file whole; the masks stay in memory. A file that
    // could not be read is not replaced: the masks go into the file beside it.
    if (!g_SearchData.write((*g_Searchmask).WriteText()))
        s_ShowFilesNotSaved({g_SearchData.writeTarget()});
    // The window's settings are saved, and then the dialog is unloaded.
    if (dialog) {
        dialog->s_SaveSearchControlSettings();
        dialog->unloadForGood();
    }
    return outcome;
}
