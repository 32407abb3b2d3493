#pragma once
// The result grid of the main window: a table view over the result model with the grid's
// look, keys, pop-up menus, tooltips and the remaining-time refresh. The article actions live
// elsewhere; the grid asks for them through its signals, which the main window connects.
#include "model/ResultModel.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <QTime>

#include <array>

class CTooltip;
class QAction;
class QMenu;
class QTimer;

class ResultGrid : public QTableView {
    Q_OBJECT
public:
    explicit ResultGrid(QWidget* parent = nullptr);

    ResultModel* resultModel() const { return m_model; }

    // Rows count from 1 (0 = none).
    void s_SelectAllGridRows();
    int f_GetFirstSelectedRow() const;
    int f_GetSelectedRowCount() const;
    int f_GetWatchedSelectedItemCount() const;
    int f_GetCurRowAfterDelete() const;
    int f_CountVisibleCols() const;
    // Columns count from 1.
    bool gridColVisible(int column) const;
    void setGridColVisible(int column, bool visible);

    // The column order, widths and visibility, and the sort column, as the settings file keeps
    // them. A layout text that names no column changes nothing and gives false.
    QString gridLayoutText() const;
    bool applyGridLayoutText(const QString& text);
    QString gridSortText() const;
    void applyGridSortText(const QString& text);
    // One sort criterion, the end time ascending, and one sort run.
    void sortByEndTime();
    // The selected rows that are not hidden, in selection order (from 1).
    QList<qint32> selectedRowList() const;

    // The last right-clicked row (article menu) or column (header menu), as decimal text.
    QString tag() const { return m_tag; }

    // Refreshes the remaining time of the rows in view; without force at most once per second
    // of clock time. Returns how many rows it computed.
    int s_UpdateCountdownCells(bool force);
    // The 100 ms countdown timer; the busy state switches it off and on.
    void setCountdownTimerActive(bool active);
    bool countdownTimerActive() const;

    // g_GridFontSize to the grid's font; the columns the user has not sized by hand get the
    // width their values need in it. The first call after a stored layout was applied (the
    // settings reader's, with the font size stored beside the layout) tells the layout's own
    // widths from the program's.
    void s_ApplyGridFontSize();
    // The width the grid gives a column (from 1) in its font: the design width scaled to the
    // font, at least what the column's representative values need.
    int fittedColumnWidth(int column) const;
    // True when the user sized the column (from 1) by hand, here or in a stored layout.
    bool columnSizedByHand(int column) const;
    // Places the large-picture view next to the row's thumbnail cell, shows it, and asks for
    // the picture when the row has an address.
    void s_BuildSubForm(int row, QWidget* view);

    // Fills the menus' enabled states for a right click (also used by tests); the event
    // handlers then open them.
    QMenu* prepareArticleMenu(int row);
    // The article menu of the current row at its cell: the Menu key and Shift+F10.
    void s_OpenArticleMenuAtCurrentRow();
    QMenu* prepareHeaderMenu(int column);
    QMenu* articleMenu() const { return m_articleMenu; }
    QMenu* headerMenu() const { return m_headerMenu; }
    // The tooltip of a cell (rows and columns from 1): the column's table text, or the whole
    // shown text when the cell cuts it; empty for none.
    QString cellTooltipText(int row, int column) const;
    // The main window's two tips become the grid's: the cell tip over the cells, the header
    // tip over the column headers, each with its own delay and visible time. A tip takes its
    // timing when it is created, so this is called again after the timing changed. Without
    // them the grid shows no tips.
    void useTooltips(CTooltip* cellTip, CTooltip* headerTip);
    // "Spalte ausblenden" on the column in the tag.
    void hideTaggedColumn();

signals:
    // The selection changed: the main window refreshes the list toolbar state
    // (s_SetFlexListControlItems).
    void listStateChanged();
    void openSelectedRequested();
    void copyArticleNumbersRequested();
    void deleteSelectedRequested();
    void findInListRequested();
    void toggleWatchRequested();
    void refreshSelectedRequested();
    void editNoteRequested();
    void bidWithPlusRequested();
    void bidWithProRequested();
    void columnChooserRequested();
    // After scrolling: load the thumbnails of the rows in view now.
    void thumbnailsInViewRequested();
    // After a view change while idle: restart the 500 ms thumbnail delay.
    void thumbnailDelayRestartRequested();
    // The mouse entered a cell while large pictures are on: start the large-picture timer.
    void largePictureHoverRequested(int row, int column);
    // A cell tooltip ended: stop the large-picture timer.
    void largePictureTimerStopRequested();
    // s_BuildSubForm asks for the large picture of an article.
    void pictureRequested(const QString& articleNo, const QString& thumbURL);

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void setUpLook();
    void setUpMenus();
    void viewChanged();
    void fitColumnWidths();
    int fittedColumnWidth(int column, const QFont& gridFont) const;
    // The width the program gives the column in the grid's font, or its design width.
    bool isProgramWidth(int logical, int width) const;
    int columnWidthWhenShown(int logical) const;
    QAction* makeAction(QMenu* menu, const char* name, const QString& text, void (ResultGrid::*signal)());

    ResultModel* m_model = nullptr;
    QMenu* m_articleMenu = nullptr;
    QMenu* m_headerMenu = nullptr;
    QAction* m_hideColumn = nullptr;
    QTimer* m_countdownTimer = nullptr;
    QString m_tag;
    QHash<int, int> m_hiddenWidths;  // logical column -> width before it was hidden
    std::array<bool, kResultColumnCount> m_sizedByHand{};  // by logical column
    // Widths of a stored layout not yet told apart (program's or user's) by logical column.
    std::array<bool, kResultColumnCount> m_widthFromLayout{};
    bool m_settingWidths = false;  // the program, not the user, is sizing columns
    qint64 m_lastCountdownSecond = -1;
    // The cell and the header section the tips were last set for ((-1, -1) and -1: none).
    void cellTipFor(const QModelIndex& index);
    void headerTipFor(int section);
    QPointer<CTooltip> m_cellTip;
    QPointer<CTooltip> m_headerTip;
    QPoint m_tipCell{-1, -1};
    int m_tipSection = -1;
    bool m_cellTipShown = false;
};
