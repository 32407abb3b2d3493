/*
 * A table view over its own result model that carries the program's look and menus, column widths
 * and order kept as layout text, sort text, a countdown column refreshed once a second, cell and
 * header tooltips, and the placing of the large-picture preview. User actions become signals that
 * the main window answers. Its public methods count rows and columns from 1, while Qt's count from
 * 0. Each column carries m_sizedByHand (a width the user owns, stored and not refitted) and
 * m_widthFromLayout (a restored width whose owner s_ApplyGridFontSize decides), and
 * m_settingWidths marks width changes made by the program.
 */
#include "mainwindow/ResultGrid.h"

#include "common/CTooltip.h"
#include "common/TooltipBalloon.h"
#include "common/window.h"
#include "core/globals.h"
#include "core/settings.h"
#include "mainwindow/ResultGridDelegate.h"
#include "mainwindow/ResultGridHeader.h"
#include "model/gridcommands.h"
#include "model/gridlayout.h"
#include "model/gridselection.h"
#include "model/resultcells.h"
#include "platform/clock.h"
#include "platform/columnfit.h"
#include "platform/messagebox.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

ResultGrid::ResultGrid(QWidget* parent) : QTableView(parent), m_model(new ResultModel(this))
{
    setObjectName(QStringLiteral("iGrid"));
    setAccessibleName(QStringLiteral("Artikelliste"));
    setHorizontalHeader(new ResultGridHeader(this));
    setModel(m_model);
    setItemDelegate(new ResultGridDelegate(this));
    setUpLook();
    setUpMenus();

    // Any change of selection tells the window to update what depends on the selection.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ResultGrid::listStateChanged);
    connect(this, &QAbstractItemView::clicked, this, [this] {
        // With single-click opening set, a click opens the selection like a double click.
        if (g_OpenWithSingleClick)
            emit openSelectedRequested();
    });
    connect(this, &QAbstractItemView::doubleClicked, this, &ResultGrid::openSelectedRequested);
    // The entered signal needs the mouse tracking set in setUpLook. Row and column go out counted
    // from 1 to start the hover timer.
    connect(this, &QAbstractItemView::entered, this, [this](const QModelIndex& index) {
        if (g_LoadXXLPic && index.isValid())
            emit largePictureHoverRequested(index.row() + 1, index.column() + 1);
    });
    QHeaderView* header = horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int oldSize, int newSize) {
        // Hiding and showing pass through width 0; everything else not set by the program is
        // the user's own width.
        if (!m_settingWidths && oldSize > 0 && newSize > 0 && logical >= 0 && logical < kResultColumnCount)
            m_sizedByHand[size_t(logical)] = true;
    });
    // A new width or order can move the countdown column into or out of view, so the countdown and
    // thumbnail delay are refreshed.
    connect(header, &QHeaderView::sectionResized, this, &ResultGrid::viewChanged);
    connect(header, &QHeaderView::sectionMoved, this, &ResultGrid::viewChanged);
    // A sort brings other rows into view without a scroll.
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &ResultGrid::viewChanged);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& pos) {
        const int logical = header->logicalIndexAt(pos);
        // A click beside all sections gives logical -1, which becomes column 0, and
        // f_HideColumnEnabled sets the hide entry for it.
        if (QMenu* menu = prepareHeaderMenu(logical < 0 ? 0 : logical + 1))
            menu->exec(header->mapToGlobal(pos));
    });

    // Ticks every 100 ms, but without force s_UpdateCountdownCells acts only when the clock's
    // second changed, so cells change about once a second and close to its start.
    m_countdownTimer = new QTimer(this);
    m_countdownTimer->setInterval(100);
    connect(m_countdownTimer, &QTimer::timeout, this, [this] { s_UpdateCountdownCells(false); });
}

void ResultGrid::setUpLook()
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setAlternatingRowColors(true);
    setWordWrap(true);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QFont cellFont(QStringLiteral("Tahoma"));
    // Floored at 1 so a zero or negative setting never reaches setPointSize.
    cellFont.setPointSize(std::max(1, int(g_GridFontSize)));
    setFont(cellFont);

    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor(255, 255, 255));
    pal.setColor(QPalette::AlternateBase, QColor(221, 235, 254));
    pal.setColor(QPalette::Highlight, QColor(0, 0, 128));
    pal.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    pal.setColor(QPalette::Mid, QColor(159, 159, 159));  // the grid lines
    setPalette(pal);
    setGridStyle(Qt::SolidLine);

    QHeaderView* header = horizontalHeader();
    QFont headerFont(QStringLiteral("verdana"));
    headerFont.setPointSize(8);
    header->setFont(headerFont);
    QPalette headerPal = header->palette();
    headerPal.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    header->setPalette(headerPal);
    header->setSectionsMovable(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setTextElideMode(Qt::ElideRight);
    // Fitted after the header font is set, since the header's least section size, which bounds
    // every fitted width, follows that font.
    fitColumnWidths();

    // One fixed height for every row: no row is measured, however many there are.
    verticalHeader()->hide();
    // Fixed mode with a default size gives every row the same height, so Qt measures no contents
    // per row.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(std::max(1, int(g_GridRowHeight)));

    // Indicator -1 means no column is shown as sorted; set before sorting is enabled, so the
    // enabling does not sort by the first column.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
}

// The object name lets prepareArticleMenu find the action again; a null signal leaves the
// connection to the caller.
QAction* ResultGrid::makeAction(QMenu* menu, const char* name, const QString& text, void (ResultGrid::*signal)())
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    if (signal)
        connect(action, &QAction::triggered, this, signal);
    return action;
}

void ResultGrid::setUpMenus()
{
    m_articleMenu = new QMenu(this);
    m_articleMenu->setObjectName(QStringLiteral("mnuArticle"));
    QAction* all = makeAction(m_articleMenu, "mnuSelectAll", QStringLiteral("Alle Artikel auswählen"), nullptr);
    // Selecting all is done by the grid itself, so it goes to a slot rather than a signal.
    connect(all, &QAction::triggered, this, &ResultGrid::s_SelectAllGridRows);
    makeAction(m_articleMenu, "mnuWatch", QStringLiteral("Merken"), &ResultGrid::toggleWatchRequested);
    makeAction(m_articleMenu, "mnuRefresh", QStringLiteral("Aktualisieren"), &ResultGrid::refreshSelectedRequested);
    makeAction(m_articleMenu, "mnuOpen", QStringLiteral("Bei eBay öffnen"), &ResultGrid::openSelectedRequested);
    makeAction(m_articleMenu, "mnuNote", QStringLiteral("Notiz ..."), &ResultGrid::editNoteRequested);
    makeAction(m_articleMenu, "mnuCopy", QStringLiteral("Artikelnummer kopieren"),
               &ResultGrid::copyArticleNumbersRequested);
    m_articleMenu->addSeparator();
    makeAction(m_articleMenu, "mnuDelete", QStringLiteral("Löschen"), &ResultGrid::deleteSelectedRequested);
    m_articleMenu->addSeparator();
    makeAction(m_articleMenu, "mnuBidPlus", QStringLiteral("Mit MoltaroPlus bieten ..."),
               &ResultGrid::bidWithPlusRequested);
    makeAction(m_articleMenu, "mnuBidPro", QStringLiteral("Mit MoltaroPro bieten ..."),
               &ResultGrid::bidWithProRequested);

    m_headerMenu = new QMenu(this);
    m_headerMenu->setObjectName(QStringLiteral("mnuHeader"));
    // Kept so prepareHeaderMenu can enable it for each clicked column.
    m_hideColumn = makeAction(m_headerMenu, "mnuHideColumn", QStringLiteral("Spalte ausblenden"), nullptr);
    connect(m_hideColumn, &QAction::triggered, this, &ResultGrid::hideTaggedColumn);
    makeAction(m_headerMenu, "mnuFields", QStringLiteral("Feldauswahl ..."), &ResultGrid::columnChooserRequested);
}

void ResultGrid::s_SelectAllGridRows()
{
    ::s_SelectAllGridRows(*selectionModel());
    emit listStateChanged();
}

// These wrappers hand the selection model (and, for watched items, the result model) to the free
// functions of model/gridselection.
int ResultGrid::f_GetFirstSelectedRow() const
{
    return ::f_GetFirstSelectedRow(*selectionModel());
}

int ResultGrid::f_GetSelectedRowCount() const
{
    return ::f_GetSelectedRowCount(*selectionModel());
}

int ResultGrid::f_GetWatchedSelectedItemCount() const
{
    return ::f_GetWatchedSelectedItemCount(*selectionModel(), *m_model);
}

int ResultGrid::f_GetCurRowAfterDelete() const
{
    return ::f_GetCurRowAfterDelete(*selectionModel());
}

int ResultGrid::f_CountVisibleCols() const
{
    // Counts over the model's columns in logical order; hideTaggedColumn passes the count to tell
    // the last visible column apart.
    int visible = 0;
    for (int col = 0; col < kResultColumnCount; ++col)
        if (!isColumnHidden(col))
            ++visible;
    return visible;
}

bool ResultGrid::gridColVisible(int column) const
{
    // Out of range reads as not visible.
    return column >= 1 && column <= kResultColumnCount && !isColumnHidden(column - 1);
}

void ResultGrid::setGridColVisible(int column, bool visible)
{
    // Numbers outside 1..kResultColumnCount are ignored.
    if (column < 1 || column > kResultColumnCount)
        return;
    // Qt forgets the width of a hidden section; the layout text keeps it.
    if (!visible && !isColumnHidden(column - 1) && columnWidth(column - 1) > 0)
        m_hiddenWidths.insert(column - 1, columnWidth(column - 1));
    setColumnHidden(column - 1, !visible);
}

QString ResultGrid::gridLayoutText() const
{
    const QHeaderView* header = horizontalHeader();
    QList<GridColumnLayout> columns;
    // Walks sections in display order so the text keeps the user's order. For example, column 5
    // moved to the front and widened by hand to 120 gives a first entry {5, 120, true}, while an
    // untouched column 2 gives width 0.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        // Only a width the user set is stored: the program's follows the font drawn at the next
        // start, whatever face the machine has then. A hidden section reports width 0; its last
        // width comes back when it is shown.
        int width = 0;
        if (logical >= 0 && logical < kResultColumnCount && m_sizedByHand[size_t(logical)])
            width = header->isSectionHidden(logical) ? columnWidthWhenShown(logical) : header->sectionSize(logical);
        columns << GridColumnLayout{logical + 1, width, !header->isSectionHidden(logical)};
    }
    return f_GridLayoutText(columns);
}

int ResultGrid::columnWidthWhenShown(int logical) const
{
    // A width kept at hiding wins; a column hidden without one gets the width the program would
    // fit now.
    const int kept = m_hiddenWidths.value(logical, 0);
    return kept > 0 ? kept : fittedColumnWidth(logical + 1);
}

int ResultGrid::fittedColumnWidth(int column) const
{
    return fittedColumnWidth(column, font());
}

int ResultGrid::fittedColumnWidth(int column, const QFont& gridFont) const
{
    // Picture columns take their design width, bounded below by the header; text columns take the
    // wider of the design width scaled to the font and the width the column's sample texts need.
    if (column < 1 || column > kResultColumnCount)
        return 0;
    const ResultColumn& c = f_ResultColumn(column);
    if (f_IsPictureColumn(column))
        return std::max(c.width, horizontalHeader()->minimumSectionSize());
    QFont cellFont = gridFont;
    // The discount of a discount article is drawn bold.
    cellFont.setBold(column == g_ColDiscount);
    int width = std::max(f_FontScaledWidth(c.width, cellFont),
                         f_CellWidthFor(f_ResultColumnSamples(column), cellFont, this));
    // Free shipping shows its picture beside "0,00".
    if (column == g_ColShippingCost)
        width = std::max(width, f_CellWidthFor({QStringLiteral("0,00")}, cellFont, this, iconSize().width() + 8));
    // The header gives no column less than its least section size, which follows the header
    // font's widest glyph (35 px in Noto Sans); a width below it would be stored for a hidden
    // column and turn into that size once the column is shown at the next start.
    return std::max(width, horizontalHeader()->minimumSectionSize());
}

bool ResultGrid::columnSizedByHand(int column) const
{
    return column >= 1 && column <= kResultColumnCount && m_sizedByHand[size_t(column - 1)];
}

void ResultGrid::fitColumnWidths()
{
    // The flag keeps the sectionResized handler from marking these widths as the user's; it is
    // restored, not cleared, so a caller that had it raised keeps it raised.
    const bool before = m_settingWidths;
    m_settingWidths = true;
    for (int col = 1; col <= kResultColumnCount; ++col) {
        if (m_sizedByHand[size_t(col - 1)])
            continue;
        const int width = fittedColumnWidth(col);
        // A hidden column keeps the width for when it is shown again.
        if (isColumnHidden(col - 1))
            m_hiddenWidths.insert(col - 1, width);
        setColumnWidth(col - 1, width);
    }
    m_settingWidths = before;
}

bool ResultGrid::isProgramWidth(int logical, int width) const
{
    // For example, with a design width of 60 and a fitted width of 72, a stored 72 or 60 counts as
    // the program's, and a stored 95 as the user's. It is called after the stored font size is
    // applied, so a width fitted at that size compares equal.
    const int column = logical + 1;
    return width == f_ResultColumn(column).width || width == fittedColumnWidth(column);
}

bool ResultGrid::applyGridLayoutText(const QString& text)
{
    const QList<GridColumnLayout> columns = f_ParseGridLayout(text);
    // Empty or unreadable text changes nothing and returns false, leaving the widths, order and
    // visibility as they were.
    if (columns.isEmpty())
        return false;
    QHeaderView* header = horizontalHeader();
    for (int i = 0; i < columns.size(); ++i) {
        const GridColumnLayout& c = columns[i];
        const int logical = c.column - 1;
        const int from = header->visualIndex(logical);
        // Entry i goes to display position i. Earlier entries already hold positions 0..i-1, so
        // each move leaves them in place.
        if (from != i)
            header->moveSection(from, i);
        // Shown first so that setGridColVisible below finds a visible column with its width and
        // keeps that width when it hides it.
        setColumnHidden(logical, false);
        if (c.width > 0) {
            // Whose width it is shows once the font size stored with the layout is applied.
            m_sizedByHand[size_t(logical)] = true;
            m_widthFromLayout[size_t(logical)] = true;
            // Raised around the call so the resize handler does not judge this width; the flags
            // just set decide ownership.
            const bool before = m_settingWidths;
            m_settingWidths = true;
            setColumnWidth(logical, c.width);
            m_settingWidths = before;
        }
        setGridColVisible(c.column, c.visible);
    }
    // A column the text does not name was not shown when it was written.
    for (int col = 1; col <= kResultColumnCount; ++col) {
        bool named = false;
        for (const GridColumnLayout& c : columns)
            named = named || c.column == col;
        if (!named)
            setGridColVisible(col, false);
    }
    return true;
}

QString ResultGrid::gridSortText() const
{
    const QHeaderView* header = horizontalHeader();
    const int logical = header->sortIndicatorSection();
    // No sort indicator, or one outside the model's columns, gives empty text.
    if (logical < 0 || logical >= kResultColumnCount)
        return QString();
    return f_GridSortText(GridSortLayout{logical + 1, header->sortIndicatorOrder() == Qt::DescendingOrder});
}

void ResultGrid::applyGridSortText(const QString& text)
{
    const GridSortLayout sort = f_ParseGridSort(text);
    // Text that names no column falls back to end time, ascending.
    if (sort.column == 0) {
        sortByEndTime();
        return;
    }
    sortByColumn(sort.column - 1, sort.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void ResultGrid::sortByEndTime()
{
    sortByColumn(g_ColEnds - 1, Qt::AscendingOrder);
}

QList<qint32> ResultGrid::selectedRowList() const
{
    QList<qint32> rows;
    // Rows hidden by a filter are left out even when selected; the numbers go out counted from 1.
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (!isRowHidden(index.row()))
            rows << index.row() + 1;
    return rows;
}

QMenu* ResultGrid::prepareArticleMenu(int row)
{
    // A row out of range or hidden gives no menu, and the callers then open nothing.
    if (row < 1 || row > m_model->shownRowCount() || isRowHidden(row - 1))
        return nullptr;
    // The menu acts on the clicked row: it becomes the current and only selected row.
    if (!selectionModel()->isRowSelected(row - 1, QModelIndex()))
        selectionModel()->setCurrentIndex(m_model->index(row - 1, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The header menu writes its column into the same m_tag, so the tag holds whatever the last
    // opened menu was opened on.
    m_tag = QString::number(row);
    const ArticleMenuState s =
        f_ArticleMenuState(f_GetSelectedRowCount(), g_MoltaroPlusInstalled, g_MoltaroProInstalled);
    const auto enable = [this](const char* name, bool on) {
        // The names must match those given in setUpMenus, since findChild returns null for any
        // other.
        m_articleMenu->findChild<QAction*>(QString::fromLatin1(name))->setEnabled(on);
    };
    enable("mnuSelectAll", s.selectAll);
    enable("mnuWatch", s.watch);
    enable("mnuRefresh", s.refresh);
    enable("mnuOpen", s.open);
    enable("mnuNote", s.note);
    enable("mnuCopy", s.copyNumber);
    enable("mnuDelete", s.remove);
    enable("mnuBidPlus", s.bidPlus);
    enable("mnuBidPro", s.bidPro);
    return m_articleMenu;
}

QMenu* ResultGrid::prepareHeaderMenu(int column)
{
    // Column 0 stands for a click beside all sections.
    m_tag = QString::number(column);
    m_hideColumn->setEnabled(f_HideColumnEnabled(column));
    return m_headerMenu;
}

void ResultGrid::hideTaggedColumn()
{
    // The column comes from the m_tag written by prepareHeaderMenu, and the visible count is what
    // the last-column case is judged on.
    switch (f_HideColumnDecision(m_tag, f_CountVisibleCols())) {
    case HideColumnDecision::NoColumn:
        MsgBox(kMsgNoColumnSelected, vbInformation);
        return;
    case HideColumnDecision::LastColumn:
        MsgBox(kMsgLastColumn, vbInformation);
        return;
    case HideColumnDecision::Hide:
        setGridColVisible(m_tag.toInt(), false);
        return;
    }
}

int ResultGrid::s_UpdateCountdownCells(bool force)
{
    // Without force this acts at most once per clock second. A forced call also records its
    // second, so a tick later in that second does nothing.
    const qint64 second = Clock::now().toSecsSinceEpoch();
    if (!force && second == m_lastCountdownSecond)
        return 0;
    m_lastCountdownSecond = second;

    const int col = g_ColEndCounter - 1;
    if (m_model->shownRowCount() == 0 || isColumnHidden(col))
        return 0;
    // Only when the column lies among the columns in view (by display order).
    QHeaderView* header = horizontalHeader();
    const int firstVisual = header->visualIndexAt(0);
    // The viewport's right edge gives -1 when the sections end before it; every section through
    // the last then counts as in view.
    int lastVisual = header->visualIndexAt(viewport()->width() - 1);
    if (lastVisual < 0)
        lastVisual = header->count() - 1;
    const int visual = header->visualIndex(col);
    if (firstVisual < 0 || visual < firstVisual || visual > lastVisual)
        return 0;

    // The top gives -1 only when no row lies there. The bottom gives -1 when the rows end above
    // it, and then the range runs through the last shown row. For example, rows 0..39 in view call
    // refreshCountdown(1, 40, now).
    const int first = rowAt(0);
    int last = rowAt(viewport()->height() - 1);
    if (first < 0)
        return 0;
    if (last < 0)
        last = m_model->shownRowCount() - 1;
    return m_model->refreshCountdown(first + 1, last + 1, f_GridNow());
}

void ResultGrid::setCountdownTimerActive(bool active)
{
    // Used to pause the countdown ticks and start them again; forced updates from scrolling and
    // resizing still run while it is stopped.
    if (active)
        m_countdownTimer->start();
    else
        m_countdownTimer->stop();
}

bool ResultGrid::countdownTimerActive() const
{
    return m_countdownTimer->isActive();
}

void ResultGrid::s_ApplyGridFontSize()
{
    // Applies the font and row height settings, then settles the owner of each width restored from
    // the layout text, once, since its flag is cleared, and last refits every width the program
    // owns at the new font.
    QFont f = font();
    f.setPointSize(std::max(1, int(g_GridFontSize)));
    setFont(f);
    verticalHeader()->setDefaultSectionSize(std::max(1, int(g_GridRowHeight)));
    // A width of the stored layout that is what the program gives the column at the font size
    // stored with it (or the design width earlier versions stored) is the program's, not the
    // user's: it follows the font from now on.
    for (int logical = 0; logical < kResultColumnCount; ++logical) {
        if (!m_widthFromLayout[size_t(logical)])
            continue;
        m_widthFromLayout[size_t(logical)] = false;
        const int width = isColumnHidden(logical) ? columnWidthWhenShown(logical) : columnWidth(logical);
        // For example, a restored 72 that the program fits at this size returns to the program and
        // follows the font from now on, while a restored 95 stays the user's.
        if (isProgramWidth(logical, width))
            m_sizedByHand[size_t(logical)] = false;
    }
    fitColumnWidths();
}

void ResultGrid::s_BuildSubForm(int row, QWidget* view)
{
    if (!view || row < 1 || row > m_model->shownRowCount())
        return;
    // The preview is placed against the row's thumbnail cell in screen coordinates, kept within
    // the screen's available area.
    const QRect cell = visualRect(m_model->index(row - 1, g_ColThumb - 1));
    const QRect onScreen(viewport()->mapToGlobal(cell.topLeft()), cell.size());
    const QScreen* scr = screen();
    // Without a screen, an area of 32768 px each way stands in, so the position is barely bounded.
    const QRect work = scr ? scr->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
    view->move(f_SubFormPosition(onScreen, view->frameGeometry().size(), work));
    // Shown only as a pop-up over its cell: a window of its own would open wherever the
    // desktop puts it and take the keyboard.
    if (view->windowType() == Qt::ToolTip && !f_MakePopupOf(view, this)) {
        view->close();
        return;
    }
    view->show();
    const tArticle& a = m_model->row(row).a;
    // Without a picture URL the preview keeps the loading picture its caller put in, and no
    // request goes out.
    if (!a.ThumbURL.isEmpty())
        emit pictureRequested(a.ArticleNo, a.ThumbURL);
}

void ResultGrid::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // A strip of one column (the countdown) repaints just that strip, not the whole view.
    if (topLeft.isValid() && bottomRight.isValid() && topLeft.column() == bottomRight.column() &&
        topLeft.row() != bottomRight.row()) {
        // A hidden grid paints nothing, and the change is still taken as handled.
        if (isVisible())
            viewport()->update(visualRect(topLeft).united(visualRect(bottomRight)));
        return;
    }
    QTableView::dataChanged(topLeft, bottomRight, roles);
}

void ResultGrid::keyPressEvent(QKeyEvent* event)
{
    // Keys that f_GridKeyAction maps are handled and accepted here; any other key goes to
    // QTableView for moving and selecting.
    switch (f_GridKeyAction(event->key(), event->modifiers())) {
    case GridKeyAction::SelectAll: s_SelectAllGridRows(); break;
    case GridKeyAction::Find: emit findInListRequested(); break;
    case GridKeyAction::Open: emit openSelectedRequested(); break;
    case GridKeyAction::Copy: emit copyArticleNumbersRequested(); break;
    case GridKeyAction::Delete: emit deleteSelectedRequested(); break;
    case GridKeyAction::ArticleMenu: s_OpenArticleMenuAtCurrentRow(); break;
    case GridKeyAction::None: QTableView::keyPressEvent(event); return;
    }
    event->accept();
}

bool ResultGrid::event(QEvent* event)
{
    // Our keys win over shortcuts of the window around the grid.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt deliver the key as a key press to the grid instead of
        // firing the window's shortcut.
        if (f_GridKeyAction(key->key(), key->modifiers()) != GridKeyAction::None) {
            event->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

QString ResultGrid::cellTooltipText(int row, int column) const
{
    if (row < 1 || row > m_model->shownRowCount() || column < 1 || column > kResultColumnCount)
        return QString();
    // A fixed tip for the column wins over the cut-off test.
    if (const std::optional<QString> fixed = f_CellTooltip(m_model->row(row), column))
        return *fixed;
    const QString text = m_model->cellText(row, column);
    const QRect rect = visualRect(m_model->index(row - 1, column - 1));
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    // The text is the tip only when it is cut off. For example, with a focus frame margin of 1 the
    // margin is 4: text 100 px wide gets a tip in a cell of 102 px (98 left) but not in one of 104
    // px (100 left).
    return fontMetrics().horizontalAdvance(text) > rect.width() - margin ? text : QString();
}

void ResultGrid::useTooltips(CTooltip* cellTip, CTooltip* headerTip)
{
    m_cellTip = cellTip;
    m_headerTip = headerTip;
    QWidget* header = horizontalHeader()->viewport();
    header->removeEventFilter(this);
    header->installEventFilter(this);
    // Reset so that the first move over any cell or section counts as a change.
    m_tipCell = QPoint(-1, -1);
    m_tipSection = -1;
    m_cellTipShown = false;
    // Each tip is created on its own widget, the grid's viewport or the header's, with title and
    // text empty; cellTipFor and headerTipFor then only change its text.
    for (const auto& [tip, tool] : {std::pair<CTooltip*, QWidget*>{cellTip, viewport()}, {headerTip, header}}) {
        if (!tip)
            continue;
        tip->setIcon(TTI_NONE);
        tip->setTitle(QString());
        tip->setTipText(QString());
        tip->Create(tool);
    }
}

void ResultGrid::cellTipFor(const QModelIndex& index)
{
    const QPoint cell = index.isValid() ? QPoint(index.column(), index.row()) : QPoint(-1, -1);
    // Moves within one cell change nothing; only a move to another cell, or leaving, does.
    if (cell == m_tipCell)
        return;
    m_tipCell = cell;
    // The tip of the cell left ends; it also stops the large-picture timer.
    if (m_cellTipShown)
        emit largePictureTimerStopRequested();
    // An invalid index, from leaving or from a point beside every cell, empties the tip.
    const QString text = index.isValid() ? cellTooltipText(index.row() + 1, index.column() + 1) : QString();
    m_cellTipShown = !text.isEmpty();
    if (m_cellTip) {
        m_cellTip->setTipText(QString());
        m_cellTip->setTipText(text);
    }
}

void ResultGrid::headerTipFor(int section)
{
    // Section -1, from leaving the header or from a point beside the sections, leaves the tip
    // empty.
    if (section == m_tipSection)
        return;
    m_tipSection = section;
    if (!m_headerTip)
        return;
    m_headerTip->setTipText(QString());
    // The header text, or the word of a column that shows only a picture.
    if (section >= 0)
        m_headerTip->setTipText(m_model->headerData(section, Qt::Horizontal, Qt::ToolTipRole).toString());
}

bool ResultGrid::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // The cell tip shows the tips, on its own timing.
        return true;
    case QEvent::MouseMove:
        // Moves and leaving also go on to QTableView, which hovers the cells and emits entered
        // from them.
        cellTipFor(indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
        break;
    case QEvent::Leave:
        cellTipFor(QModelIndex());
        break;
    default:
        break;
    }
    return QTableView::viewportEvent(event);
}

bool ResultGrid::eventFilter(QObject* watched, QEvent* event)
{
    QHeaderView* header = horizontalHeader();
    // Only the header's viewport, watched since useTooltips, is looked at; its events go on to the
    // header after the tip is updated.
    if (watched == header->viewport()) {
        switch (event->type()) {
        case QEvent::ToolTip:
            // The header tip shows the tips, on its own timing.
            return true;
        case QEvent::MouseMove:
            headerTipFor(header->logicalIndexAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
            break;
        case QEvent::Leave:
            headerTipFor(-1);
            break;
        default:
            break;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void ResultGrid::s_OpenArticleMenuAtCurrentRow()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    scrollTo(current);
    // The menu opens at the visible part of the current cell, or at the viewport's center when
    // none of it shows after scrolling.
    QRect cell = visualRect(current).intersected(viewport()->rect());
    if (cell.isEmpty())
        cell = viewport()->rect();
    if (QMenu* menu = prepareArticleMenu(current.row() + 1))
        menu->exec(viewport()->mapToGlobal(cell.center()));
}

void ResultGrid::mousePressEvent(QMouseEvent* event)
{
    // A right click leaves the current row and the selection to the article menu: a selected
    // row keeps both, an unselected one becomes the current and only selected row there.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void ResultGrid::mouseReleaseEvent(QMouseEvent* event)
{
    // The release of a right click is taken like its press, so the view does no selecting on it
    // either.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void ResultGrid::contextMenuEvent(QContextMenuEvent* event)
{
    // A keyboard request uses the current row; a mouse request uses the row under the pointer, and
    // a point beside every cell opens nothing.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        s_OpenArticleMenuAtCurrentRow();
        return;
    }
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    if (QMenu* menu = prepareArticleMenu(index.row() + 1))
        menu->exec(event->globalPos());
}

void ResultGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // A new size brings other rows and columns into view.
    viewChanged();
}

void ResultGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Unlike viewChanged, scrolling forces the countdown and asks for the thumbnails in view at
    // once, even while a search runs.
    s_UpdateCountdownCells(true);
    emit thumbnailsInViewRequested();
}

void ResultGrid::viewChanged()
{
    // While a search runs the rows change under the view; the countdown and the thumbnails
    // wait until it ends.
    if (g_WaitLevel != 0)
        return;
    s_UpdateCountdownCells(true);
    // Only the thumbnail delay is restarted, so thumbnails are asked for after the view settles.
    emit thumbnailDelayRestartRequested();
}
