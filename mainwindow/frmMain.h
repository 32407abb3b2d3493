#pragma once
// The program's one main window. From top to bottom: the main toolbar TBmain, the search panel
// picSteuerung (the search form is embedded into it), the list toolbar TB, the grid panel
// picGrid (the result grid is embedded into it) and the status bar with its keyed panels.
// It also owns the tray icon, the image list, seven timers, the two tooltips of the grid, the
// transfer engine with its HTTP channels, and the shut-down sequence that closing it runs.
//
// It registers itself as the screen side of the busy state, of the settings file and of the
// frame's dialogs while it lives.
#include "core/SettingsWindowSeam.h"
#include "frame/GridWindowSeam.h"
#include "model/BusyState.h"
#include "transfer/TransferUi.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMainWindow>

#include <functional>
#include <memory>

class CTooltip;
class HTTPChannelPool;
class PictureCallbacks;
class PicturePreview;
class ThumbnailLoader;
class QAction;
class QCloseEvent;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QToolBar;
class ResultGrid;
class SearchFormSeam;
class SearchPanel;
class TransferEngine;

class frmMain : public QMainWindow,
                public TransferUi,
                public BusyUi,
                public SettingsWindowSeam,
                public GridWindowSeam {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // --- What start-up and the program's end use ---------------------------------------
    // The sponsor banner (imgSponsor), its three hidden sources and the frame over it whose
    // "Tag" property holds the address a click opens.
    QLabel* imgSponsor = nullptr;
    QLabel* imgMoltaro = nullptr;
    QLabel* imgFennrik = nullptr;
    QLabel* imgLumarek = nullptr;
    QLabel* lblSponsorFrame = nullptr;
    // Puts the banner picture up and keeps its address for the click.
    void setSponsorBanner(const QLabel* source, const QString& url);
    // Start-up switches the reminder check on once the window is loaded.
    void startReminderTimer();
    // The forced end stops these three as the closing does.
    void stopWorkTimers();
    // Unloads every program window in the order Qt keeps them; the main window's own close
    // runs the shut-down sequence. The tray's "Beenden" ends the program through it.
    void AppExit();

    // --- Controls by name ----------------------------------------------------------------
    QToolBar* TBmain = nullptr;
    QWidget* picSteuerung = nullptr;   // the search form goes in here
    QToolBar* TB = nullptr;
    QWidget* picGrid = nullptr;        // the result grid goes in here
    SearchPanel* searchPanel = nullptr;
    ResultGrid* iGrid = nullptr;
    QLabel* imgWellen = nullptr;
    QLabel* ImgWellenLinks = nullptr;
    QLabel* lblebayrightnowFrame = nullptr;

    QTimer* Timer_XXLpic = nullptr;
    QTimer* Timer_Clock = nullptr;
    QTimer* Timer_Reminder = nullptr;
    QTimer* Timer_ThumbLoadScrollDelay = nullptr;
    QTimer* Timer_Countdown = nullptr;
    QTimer* Timer_FixHeaderClick = nullptr;
    // The once-a-second check for transfers without a sign of life; off until a transfer
    // starts, off again when all transfers stop.
    QTimer* Timer_Timeoutcheck = nullptr;

    // The status bar's panel by key ("status", "clock", "listed", "watched"); nullptr else.
    QLabel* panel(const QString& key) const;
    QLabel* statusPanel() const { return panel(QStringLiteral("status")); }
    // A button of the main or the list toolbar by key; a drop-down item of the list toolbar
    // by item key.
    QAction* mainButton(const QString& key) const;
    QAction* listButton(const QString& key) const;
    QAction* listMenuItem(const QString& itemKey) const;
    QToolBar* mainToolbar() const { return TBmain; }
    QAction* stopButton() const { return mainButton(QStringLiteral("stop")); }
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    // The tray's menu as the right button shows it (built on each click).
    QMenu* trayMenu() const { return m_trayMenu; }
    CTooltip* cellTooltip() const { return m_cellTip.get(); }
    CTooltip* headerTooltip() const { return m_headerTip.get(); }

    // --- Commands ------------------------------------------------------------------------
    void TBmain_ButtonClick(const QString& key);
    void TB_ButtonClick(const QString& key);
    void TB_ButtonMenuClick(const QString& itemKey);
    void s_MoveToTray();
    void s_RestoreFromTray();
    void sevTray1_IconActivate();
    // button 2 is the right mouse button, the only one that opens the menu.
    void sevTray1_IconClick(int button);
    void sevTray1_MenuClick(const QString& itemKey);
    void Timer_Clock_Timer();
    // The stop button and Esc.
    void STOPclick();
    // Refreshes the transfer monitor; nothing happens while it is not open.
    void s_ShowState();
    // The list toolbar's buttons and the "listed" and "watched" panels by the grid's
    // selection, its rows and the watch list.
    void s_SetFlexListControlItems();
    // The search button, Enter in the search text: the form is checked into the current
    // search and the search runs.
    void s_StartSearch();
    void s_OpenSearchTextWizard();
    // The watch list: marks or unmarks the selected rows; shows the watched articles.
    void s_ToggleWatchFlag();
    void s_ListWatchedItems();
    // g_GridFontSize and g_GridRowHeight to the result grid.
    void s_ApplyGridFontSize();
    // Ends the two grid tooltips (the last step of the global objects at closing).
    void s_ReleaseMainTooltips();
    // True once the closing sequence has begun; true with a later finish while loops that
    // were running when it began have not returned yet.
    bool closingStarted() const { return m_unloaded; }
    bool closingFinished() const { return m_finished; }

    // --- TransferUi ----------------------------------------------------------------------
    void s_ShowStatusText(const QString& text) override;
    void s_SetStopButton(bool enabled) override;
    // The picture completions go to the window's picture side.
    void s_ResetLoadingThumbs() override;
    bool pictureReceived(const QString& articleNo, const QString& commandString, const QByteArray& bytes) override;
    void pictureFailed(const QString& articleNo) override;
    void s_ReceivedGetShoppingItemPic(const QString& articleNo, const QString& text) override;
    TransferEngine* engine() const { return m_engine; }
    HTTPChannelPool* HTTPChannel() const;

    // --- BusyUi --------------------------------------------------------------------------
    void enableSearchPanelAndGrid(bool enable) override;
    void enableSearchButtons(bool enable) override;
    void setBusyPointer(bool busy) override;
    void enableStatusBar(bool enable) override;
    void enableMainToolbar(bool enable) override;
    void enableListToolbar(bool enable) override;
    void setStopButtonEnabled(bool enable) override;
    void repaintNow() override;
    void showStatusText(const QString& text) override;
    void setCountdownTimer(bool on) override;
    void setThumbLoadTimer(bool on) override;
    void setFlexListControlItems() override;

    // --- SettingsWindowSeam and GridWindowSeam -------------------------------------------
    // The window's own part: screen and placement.
    ScreenMetrics screenMetrics() const override;
    void applyMainPlacement(const MainPlacement& placement) override;
    MainPlacement mainPlacement() const override;
    // UseGlobalViewOptions: the font and row height in the grid, the tooltip timing here.
    void useGlobalViewOptions() override;
    void UseGlobalViewOptions() { useGlobalViewOptions(); }
    // The grid's part goes to the result grid, the search form's to the search panel.
    QString gridLayout() const override;
    void setGridLayout(const QString& layout) override;
    QString gridSortLayout() const override;
    void setGridSortLayout(const QString& layout) override;
    int gridColCount() const override;
    int countVisibleCols() const override;
    bool isDefaultVisibleColumn(int column) const override;
    bool gridColDefaultVisible(int column) const override;
    void setGridColVisible(int column, bool visible) override;
    void sortByEndTime() override;
    QStringList searchHistory() const override;
    void addSearchHistory(const QString& text) override;
    void loadSearchMaskFromDAT(const QString& key) override;
    QString addNewMaskToDAT(const QString& key) override;
    QString gridColKey(int column) const override;
    QString gridColHeaderText(int column) const override;
    QString gridColHeaderWord(int column) const override;
    bool gridColVisible(int column) const override;
    int gridColIndex(const QString& key) const override;
    void setGridRedraw(bool redraw) override;
    QString gridTag() const override;
    int gridRowCount() const override;
    void setGridRowHeight(int row, int height) override;
    void applyGridFontSize() override;
    void clearSearchHistory() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_QueryUnload();
    void buildStatusBar();
    void buildMainToolbar();
    void buildListToolbar();
    void buildSearchPanel();
    void buildGrid();
    // The list's least height and, where the screen is too low or narrow for the whole search
    // area above it, the area's scrolling; again when the rows' height changed.
    void fitLeastSizeToScreen();
    // Whole rows the list keeps in view where the screen allows them.
    static constexpr int kListRowsKept = 3;
    void connectGrid();
    void connectSearchPanel();
    void finishClosing();
    // Writes the settings (with the saved search form) and the watch list. At closing a file
    // that could not be written is offered again until written or given up; otherwise the
    // unwritten files are given back for the caller to tell.
    QStringList s_SaveProgramFiles(bool atClosing);
    bool loopsStillRunning() const;
    void finishClosingWhenUnwound();
    void installSearchRunHooks();
    void showListed(const QString& text);
    // The stop button looks as usable as it is: while a modal box or dialog blocks the window
    // no click reaches it, whatever the busy state or a transfer made of it.
    void showStopButtonUsable();
    bool m_blockedByModal = false;

    QLabel* m_panels[4] = {};
    ThumbnailLoader* m_thumbLoader = nullptr;
    PicturePreview* m_preview = nullptr;
    std::unique_ptr<PictureCallbacks> m_pictures;
    TransferEngine* m_engine = nullptr;
    std::unique_ptr<CTooltip> m_cellTip;
    std::unique_ptr<CTooltip> m_headerTip;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;
    bool m_trayWasMaximized = false;
    // Back from the tray: the window is shown and, until it is really back, asked again;
    // then the icon goes, once the click on it can no longer be the first of a double click.
    QTimer* m_trayRestore = nullptr;
    QElapsedTimer m_trayRestoreAsked;
    QElapsedTimer m_trayIconClicked;
    QElapsedTimer m_trayMenuShown;  // since the menu last opened, by the program or the notification area
    bool m_trayBackActivated = false;
    static constexpr qint64 kTrayRestoreAskAgainMs = 500;
    static constexpr qint64 kTrayIconHeldAtMostMs = 3000;
    // A notification area that shows the icon's menu itself does so within this of the click.
    static constexpr qint64 kTrayMenuAnswerMs = 1000;
    void showFromTray();
    // The tray menu with its two items, made when missing.
    void fillTrayMenu();
    void finishRestoreFromTray();
    bool trayIconMayBeClickedAgain() const;
    QDateTime m_lastClock;
    // The settings file's view of the search panel (history and the kept form).
    std::unique_ptr<SearchFormSeam> m_searchSeam;
    // The last normal (not maximised, not minimised) position and size: what the settings
    // file keeps while the window is maximised or in the tray.
    QPoint m_normalPos;
    QSize m_normalSize;
    void keepNormalGeometry();
    bool m_unloaded = false;
    // Runs a command of the window. A long one that the closing window broke off returns still
    // busy, as its steps ask; the level it took is given back then, or the closing would wait
    // for it for ever.
    void runCommand(const std::function<void()>& command);
    bool m_finished = false;
    bool m_deleteWhenFinished = false;
    // How long the closing has waited for running loops; past the limit the process ends.
    QElapsedTimer m_unwinding;
    // The unwinding took too long once and the process was asked to end.
    bool m_unwindGivenUp = false;
    static constexpr qint64 kUnwindLimitMs = 5000;
};

// The loaded main window, or nullptr before it is loaded and after it is gone.
frmMain* mainWindow();
