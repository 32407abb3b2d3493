#include "mainwindow/frmMain.h"

#include "buildinfo.h"
#include "common/CTooltip.h"
#include "common/TooltipBalloon.h"
#include "common/clsSearchmask.h"
#include "common/datetime.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/shell.h"
#include "common/window.h"
#include "core/DataFile.h"
#include "core/inetlog.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/ownedDialog.h"
#include "core/runtimeerror.h"
#include "core/savefailure.h"
#include "core/settings.h"
#include "frame/frmAbout.h"
#include "frame/frmErrorLog.h"
#include "frame/frmOptions.h"
#include "frame/frmGridFields.h"
#include "frame/lifecyclecalls.h"
#include "frame/startup.h"
#include "mainwindow/imagelist.h"
#include "mainwindow/ResultGrid.h"
#include "mainwindow/MainColumnLayout.h"
#include "mainwindow/SearchAreaLayout.h"
#include "mainwindow/PictureCallbacks.h"
#include "mainwindow/PicturePreview.h"
#include "mainwindow/ThumbnailLoader.h"
#include "mainwindow/ToolbarKeys.h"
#include "mainwindow/articleactions.h"
#include "mainwindow/frmReminder.h"
#include "mainwindow/frmReminderList.h"
#include "mainwindow/reminders.h"
#include "common/clsWatch.h"
#include "model/ResultColumns.h"
#include "model/articlelinks.h"
#include "model/categorytree.h"
#include "model/searchrun.h"
#include "model/searchrunhooks.h"
#include "model/gridcommands.h"
#include "model/searchcheck.h"
#include "model/watchlist.h"
#include "platform/clock.h"
#include "platform/desktopfocus.h"
#include "search/SearchFormSeam.h"
#include "search/SearchPanel.h"
#include "search/frmCategory.h"
#include "search/frmSearchControl.h"
#include "search/frmSearchTextWizard.h"
#include "transfer/HTTPChannelPool.h"
#include "transfer/TransferEngine.h"
#include "transfer/frmMonitor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QToolButton>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSessionManager>
#include <QShortcut>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QThread>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <QToolBar>
#include <QToolButton>
#include <QStyle>
#include <QVBoxLayout>

#include <exception>

namespace {

QPointer<frmMain> g_main;

const char* const kPanelKeys[4] = {"status", "clock", "listed", "watched"};

// Scrolls the area so that the control lies whole in its view with its caption, with a little
// room around it where the view has it; a control wider or taller than the view shows from its
// left or top edge, where its text starts, and stays where that edge is already in sight. (The
// area's own rule shows only an edit's cursor, the box around it half cut at the view's edge.)
void showWholeInArea(QScrollArea* area, QWidget* control)
{
    QWidget* inner = area->widget();
    if (!inner || !inner->isAncestorOf(control))
        return;
    // A control shows with its caption.
    QRect r(control->mapTo(inner, QPoint(0, 0)), control->size());
    for (const QLabel* caption : inner->findChildren<QLabel*>())
        if (caption->buddy() == control && caption->isVisible())
            r |= QRect(caption->mapTo(inner, QPoint(0, 0)), caption->size());
    const QSize view = area->viewport()->size();
    const auto follow = [](QScrollBar* bar, int start, int length, int room) {
        const int first = bar->value();
        if (length > room) {
            if (first > start || first < start - 20)
                bar->setValue(start - 20);
            return;
        }
        const int margin = qMin((room - length) / 2, 20);
        if (start - margin < first)
            bar->setValue(start - margin);
        else if (start + length + margin > first + room)
            bar->setValue(start + length + margin - room);
    };
    follow(area->horizontalScrollBar(), r.x(), r.width(), view.width());
    follow(area->verticalScrollBar(), r.y(), r.height(), view.height());
}

// The window's keys work whatever the user holds with them: alone and with Shift, Ctrl and
// Alt in every combination.
QList<QKeySequence> inEveryShiftState(Qt::Key key)
{
    QList<QKeySequence> keys;
    for (int held = 0; held < 8; ++held) {
        Qt::KeyboardModifiers mods;
        mods.setFlag(Qt::ShiftModifier, held & 1);
        mods.setFlag(Qt::ControlModifier, held & 2);
        mods.setFlag(Qt::AltModifier, held & 4);
        keys << QKeySequence(QKeyCombination(mods, key));
    }
    return keys;
}

// The toolbars' shading, from the top colour to the bottom one.
const QString kToolbarStyle = QStringLiteral(
    "QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(144, 197, 238), "
    "stop:1 rgb(99, 156, 205)); border: none; spacing: 2px; }");

// The sponsor banners are drawn here; the program ships no design-time pictures.
QPixmap bannerPicture(const QString& text, const QColor& from, const QColor& to)
{
    QPixmap pm(140, 38);
    QPainter p(&pm);
    QLinearGradient g(0, 0, pm.width(), 0);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(17);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, text);
    return pm;
}

// The decoration of the search panel: calm blue on the left, waves at the right end.
QPixmap wavesPicture(int width, int height, bool withWaves)
{
    QPixmap pm(width, height);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(226, 239, 250));
    g.setColorAt(1, QColor(190, 216, 240));
    p.fillRect(pm.rect(), g);
    if (withWaves) {
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 5; ++i) {
            QPainterPath path;
            const double y = height * (0.35 + 0.13 * i);
            path.moveTo(0, y);
            for (int x = 0; x <= width; x += 40)
                path.quadTo(x + 10, y - 10 - 2 * i, x + 20, y), path.quadTo(x + 30, y + 10 + 2 * i, x + 40, y);
            p.setPen(QPen(QColor(255, 255, 255, 150 - 20 * i), 3));
            p.drawPath(path);
        }
    }
    return pm;
}

QLabel* hiddenPicture(QWidget* parent, const char* name, const QPixmap& pm)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setPixmap(pm);
    l->hide();
    return l;
}

QTimer* makeTimer(QObject* parent, const char* name, int intervalMs)
{
    auto* t = new QTimer(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(intervalMs);
    return t;
}

int twipsToPixelsX(int twips)
{
    return qRound(twips / f_TwipsPerPixelX());
}

struct ButtonDef {
    const char* key;      // nullptr: a separator
    const char* caption;
    const char* picture;  // nullptr: none
    const char* tooltip;
};

QAction* findAction(const QToolBar* bar, const QString& key)
{
    if (!bar)
        return nullptr;
    for (QAction* a : bar->actions())
        if (a->objectName() == key)
            return a;
    return nullptr;
}

} // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    // A second start finds this window by its role and puts its box above it.
    setWindowRole(QString::fromLatin1(kMainWindowRole));
    g_main = this;
    Form_Load();
    setSettingsWindowSeam(this);
    setGridWindowSeam(this);
    // When the program ends while a closing still waits for running loops, what is left of
    // it runs now, once nothing is on the stack any more.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_unloaded && !m_finished)
            finishClosing();
    });
    // A session manager that ends the desktop session asks first: the files are written then,
    // so that a session ended hard still finds them saved.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (m_unloaded)
            return;
        const QStringList unwritten = s_SaveProgramFiles(false);
        if (!unwritten.isEmpty() && manager.allowsInteraction()) {
            s_ShowFilesNotSaved(unwritten);
            manager.release();
        }
    });
}

frmMain::~frmMain()
{
    // A search run must not reach the window's parts once they are gone.
    if (searchRunHooks().grid == iGrid->resultModel())
        setSearchRunHooks({});
    if (busyUi() == this)
        setBusyUi(nullptr);
    if (settingsWindowSeam() == this)
        setSettingsWindowSeam(nullptr);
    if (gridWindowSeam() == this)
        setGridWindowSeam(nullptr);
    // Before the window's own parts go: the engine and its channels still point at them.
    delete m_engine;
    m_engine = nullptr;
}

// ----- Set-up --------------------------------------------------------------------------

void frmMain::Form_Load()
{
    // 1. Channel 0 with the window as the sink of its notifications.
    Timer_Timeoutcheck = makeTimer(this, "Timer_Timeoutcheck", 0);
    m_engine = new TransferEngine(this);
    m_engine->setChannels(std::make_unique<HTTPChannelPool>(Timer_Timeoutcheck));
    m_engine->setUi(this);

    // 2. The cell tooltip, then the header tooltip.
    m_cellTip = std::make_unique<CTooltip>();
    m_headerTip = std::make_unique<CTooltip>();

    // The remaining timers, as designed; only the clock runs from the start.
    Timer_XXLpic = makeTimer(this, "Timer_XXLpic", 100);
    Timer_Clock = makeTimer(this, "Timer_Clock", 100);
    Timer_Reminder = makeTimer(this, "Timer_Reminder", 10000);
    Timer_ThumbLoadScrollDelay = makeTimer(this, "Timer_ThumbLoadScrollDelay", 500);
    Timer_Countdown = makeTimer(this, "Timer_Countdown", 100);
    Timer_FixHeaderClick = makeTimer(this, "Timer_FixHeaderClick", 1);
    connect(Timer_Clock, &QTimer::timeout, this, &frmMain::Timer_Clock_Timer);
    connect(Timer_Countdown, &QTimer::timeout, this, [this] {
        if (iGrid)
            iGrid->s_UpdateCountdownCells(false);
    });
    connect(Timer_FixHeaderClick, &QTimer::timeout, Timer_FixHeaderClick, &QTimer::stop);
    Timer_Clock->start();

    setWindowIcon(programIcon());
    // The design font; both toolbars take its name.
    QFont font = this->font();
    font.setFamily(QStringLiteral("Tahoma"));
    setFont(font);

    buildSearchPanel();
    // 3. The result grid with its look and its columns.
    buildGrid();
    // The picture side of the grid and the reminder check, on the window's timers.
    m_thumbLoader = new ThumbnailLoader(iGrid, Timer_ThumbLoadScrollDelay, this);
    m_preview = new PicturePreview(iGrid, Timer_XXLpic, this);
    m_pictures = std::make_unique<PictureCallbacks>(iGrid, m_preview);
    iGrid->useTooltips(m_cellTip.get(), m_headerTip.get());
    connect(Timer_ThumbLoadScrollDelay, &QTimer::timeout, m_thumbLoader, &ThumbnailLoader::s_LoadVisibleThumbnails);
    connect(Timer_XXLpic, &QTimer::timeout, m_preview, &PicturePreview::Timer_XXLpic_Timer);
    connect(Timer_Reminder, &QTimer::timeout, this, [this] { s_CheckReminder(iGrid->resultModel()); });
    frmReminder::setArticleOpener([](const QString& articleNo) { s_OpenArcticleInBrowserByNo(articleNo); });

    // 4. The status bar panels.
    buildStatusBar();

    // 5. picSteuerung and the link labels are drawn without a border; the three text boxes of
    //    the form lose theirs.
    for (QLineEdit* box : {searchPanel->txtPriceMin, searchPanel->txtPriceMax, searchPanel->txtPLZ})
        box->setFrame(false);
    // 6. The nine combo boxes show without their frame.
    for (QComboBox* combo : {searchPanel->ComboKategorie, searchPanel->ComboGebote, searchPanel->ComboDistance,
                             searchPanel->ComboEndet, searchPanel->ComboBuyType, searchPanel->ComboSearchText,
                             searchPanel->ComboBusinessType, searchPanel->ComboCondition, searchPanel->ComboLocation})
        ComboBorderless(combo, false, 2);
    connectGrid();
    connectSearchPanel();
    installSearchRunHooks();

    // 7.
    setWindowTitle(QStringLiteral("Kobrinta v%1.%2.%3").arg(KOB_VERSION_MAJOR).arg(KOB_VERSION_MINOR).arg(KOB_VERSION_REVISION));

    // 8.
    buildMainToolbar();
    buildListToolbar();
    // Both toolbars are reached by keys; the list toolbar's buttons come between the search
    // form and the list in the Tab order, as they stand on the screen: after the last control
    // of the form that Tab stops at (Qt orders only such controls).
    new ToolbarKeys(TBmain);
    QWidget* before = picGrid->previousInFocusChain();
    while (before != this && (before->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
        before = before->previousInFocusChain();
    for (QToolButton* b : (new ToolbarKeys(TB))->buttons()) {
        setTabOrder(before, b);
        before = b;
    }

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(picSteuerung);
    column->addWidget(TB);
    column->addWidget(picGrid, 1);
    setCentralWidget(central);
    fitLeastSizeToScreen();

    // F1 wherever the focus is; Esc is the stop button's own key and works only while the
    // button is enabled. Shift, Ctrl or Alt held with either changes nothing.
    auto* f1 = new QShortcut(this);
    f1->setKeys(inEveryShiftState(Qt::Key_F1));
    f1->setObjectName(QStringLiteral("keyF1"));
    connect(f1, &QShortcut::activated, this, [] { s_OpenHelpPage(); });

    m_tray = new QSystemTrayIcon(this);
    m_tray->setObjectName(QStringLiteral("sevTray1"));
    m_trayRestore = new QTimer(this);
    m_trayRestore->setObjectName(QStringLiteral("trayRestore"));
    m_trayRestore->setInterval(20);
    connect(m_trayRestore, &QTimer::timeout, this, [this] { finishRestoreFromTray(); });
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Context)
            sevTray1_IconClick(2);
        else if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
            m_trayIconClicked.start();
            sevTray1_IconActivate();
        }
    });

    // 9. From here on the busy state and the status line reach this window.
    setBusyUi(this);
    ::s_ShowStatusText(QStringLiteral("Willkommen bei Kobrinta %1!").arg(KOB_VERSION_MAJOR));

    // Until the settings place it: a size that fits the smallest screens it runs on.
    resize(800, 600);
    // The window opens ready for a search text.
    searchPanel->ComboSearchText->setFocus();
}

void frmMain::buildSearchPanel()
{
    picSteuerung = new QWidget(this);
    picSteuerung->setObjectName(QStringLiteral("picSteuerung"));

    ImgWellenLinks = new QLabel(picSteuerung);
    ImgWellenLinks->setObjectName(QStringLiteral("ImgWellenLinks"));
    ImgWellenLinks->setScaledContents(true);
    ImgWellenLinks->setPixmap(wavesPicture(8, 184, false));
    imgWellen = new QLabel(picSteuerung);
    imgWellen->setObjectName(QStringLiteral("imgWellen"));
    imgWellen->setScaledContents(true);
    imgWellen->setPixmap(wavesPicture(320, 184, true));
    imgWellen->resize(320, 184);

    lblebayrightnowFrame = new QLabel(QStringLiteral("Jetzt bei eBay"), picSteuerung);
    lblebayrightnowFrame->setObjectName(QStringLiteral("lblebayrightnowFrame"));
    lblebayrightnowFrame->setAlignment(Qt::AlignCenter);
    lblebayrightnowFrame->setStyleSheet(QStringLiteral("color: rgb(31, 79, 130); font-weight: bold; text-decoration: underline;"));
    lblebayrightnowFrame->resize(120, 44);
    lblebayrightnowFrame->setCursor(Qt::PointingHandCursor);
    lblebayrightnowFrame->installEventFilter(this);

    imgSponsor = new QLabel(picSteuerung);
    imgSponsor->setObjectName(QStringLiteral("imgSponsor"));
    imgSponsor->resize(140, 38);
    lblSponsorFrame = new QLabel(picSteuerung);
    lblSponsorFrame->setObjectName(QStringLiteral("lblSponsorFrame"));
    lblSponsorFrame->resize(144, 44);
    lblSponsorFrame->setCursor(Qt::PointingHandCursor);
    lblSponsorFrame->installEventFilter(this);
    // The frame lies over the picture and takes its clicks.
    lblSponsorFrame->raise();

    // The search form fills the area from the left; its height and the links' place set the
    // area's height.
    searchPanel = new SearchPanel(picSteuerung);
    searchPanel->move(0, 0);
    searchPanel->resize(searchPanel->sizeHint());
    SearchAreaLayout::Parts parts;
    parts.form = searchPanel;
    parts.sponsorFrame = lblSponsorFrame;
    parts.sponsorPicture = imgSponsor;
    parts.ebayLink = lblebayrightnowFrame;
    parts.waves = imgWellen;
    parts.wavesLeft = ImgWellenLinks;
    new SearchAreaLayout(picSteuerung, parts);
    // The window is never narrower than the form, so every control of it stays in reach; on a
    // screen narrower than that (a large scale factor) the form's lists give way first, and
    // where that is not enough the area scrolls (fitLeastSizeToScreen).
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QMargins frame = f_WindowFrameMargins(this);
    const int room = screen ? screen->availableGeometry().width() - frame.left() - frame.right()
                            : searchPanel->minimumSizeHint().width();
    searchPanel->giveWayTo(room);
    picSteuerung->setMinimumWidth(qMin(searchPanel->minimumSizeHint().width(), room));
    m_searchSeam = std::make_unique<SearchFormSeam>(*searchPanel);

    imgMoltaro = hiddenPicture(picSteuerung, "imgMoltaro", bannerPicture(QStringLiteral("Moltaro+"), QColor(0x1f, 0x4e, 0x9a), QColor(0x5b, 0x8f, 0xd9)));
    imgFennrik = hiddenPicture(picSteuerung, "imgFennrik", bannerPicture(QStringLiteral("Fennrik"), QColor(0x2e, 0x7d, 0x32), QColor(0x81, 0xc7, 0x84)));
    imgLumarek = hiddenPicture(picSteuerung, "imgLumarek", bannerPicture(QStringLiteral("Lumarek"), QColor(0xb2, 0x4a, 0x00), QColor(0xf5, 0x9e, 0x42)));
}

void frmMain::buildGrid()
{
    picGrid = new QWidget(this);
    picGrid->setObjectName(QStringLiteral("picGrid"));
    picGrid->setAutoFillBackground(true);
    QPalette pal = picGrid->palette();
    pal.setColor(QPalette::Window, Qt::white);
    picGrid->setPalette(pal);
    auto* fill = new QVBoxLayout(picGrid);
    fill->setContentsMargins(0, 0, 0, 0);
    iGrid = new ResultGrid(picGrid);
    fill->addWidget(iGrid);
    iGrid->resultModel()->setIconProvider([](const QString& key) { return ilIcon(key); });
    // The main window's Timer_Countdown drives the remaining time; the grid's own timer
    // stays off so the busy state has one timer to switch.
    iGrid->setCountdownTimerActive(false);
}

void frmMain::fitLeastSizeToScreen()
{
    // Maximised, the list shows its header and three whole rows (with its horizontal bar)
    // below the whole search area: a search whose rows cannot be seen is of no use. Where the
    // screen is too low for that (a large scale factor, a tall font), or narrower than the
    // search form even with its lists given way, the search area gives way first: it scrolls,
    // at the window's least size down to about one line of the form. Only where even that is
    // not enough (1024 x 600 at 200 %) the list gives way too, down to its header, so far that
    // the least window with the window manager's frame fits the free area: the title bar and
    // the status bar stay on the screen. Where the search area does not scroll, the list keeps
    // its header and about two lines at the window's least height.
    const int header = iGrid->horizontalHeader()->sizeHint().height();
    const int listBar = iGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, iGrid);
    const int listFrame = 2 * iGrid->frameWidth();
    const int rows = listFrame + header + kListRowsKept * iGrid->verticalHeader()->defaultSectionSize() + listBar;
    const int lines = header + 2 * iGrid->fontMetrics().height();
    iGrid->setMinimumHeight(rows);
    const QScreen* screen = QGuiApplication::primaryScreen();
    QWidget* central = centralWidget();
    if (!screen || !central)
        return;
    const QMargins frame = f_WindowFrameMargins(this);
    const QSize room = screen->availableGeometry().size().shrunkBy(frame);
    // The layouts keep their sizes until the event loop runs; asked now, they count afresh.
    const auto leastHeight = [this, central] {
        for (QLayout* l : {picGrid->layout(), central->layout()})
            if (l)
                l->invalidate();
        picGrid->updateGeometry();
        central->updateGeometry();
        if (layout())
            layout()->invalidate();
        return minimumSizeHint().height();
    };
    auto* scroll = central->findChild<QScrollArea*>(QStringLiteral("scrollSearchArea"), Qt::FindDirectChildrenOnly);
    const int formWidth = searchPanel->minimumSizeHint().width();
    if (!scroll) {
        if (leastHeight() <= room.height() && formWidth <= room.width()) {
            iGrid->setMinimumHeight(lines);
            leastHeight();
            return;
        }
        // In the scroll area the search area is as wide as the form needs once drawn (its boxes
        // lose their frames), never narrower: no control is cut off.
        picSteuerung->setMinimumWidth(0);
        delete central->layout();
        scroll = new QScrollArea(central);
        scroll->setObjectName(QStringLiteral("scrollSearchArea"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(picSteuerung);
        // Shown whole wherever the window is large enough. Where it is not, the area scrolls by
        // its bars, the wheel and as the focus moves through the form's controls.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setMinimumWidth(qMin(formWidth, room.width()));
        new MainColumnLayout(central, scroll, TB, picGrid);
        scroll->show();
        // The control that takes the focus shows whole, however it got it: Tab inside the area
        // or from the toolbar or the list, a click on a control half in sight, the window given
        // the keyboard.
        connect(qApp, &QApplication::focusChanged, scroll, [scroll](QWidget*, QWidget* now) {
            if (now)
                showWholeInArea(scroll, now);
        });
    }
    auto* column = static_cast<MainColumnLayout*>(central->layout());
    // As much of the area as the least window leaves beside the list's rows, at least the line
    // of the search text with the bar below it.
    const int wanted = column->areaWantedHeight(qMin(formWidth, room.width()));
    const int line = searchPanel->ComboSearchText->sizeHint().height()
                     + scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    scroll->setMinimumHeight(wanted);
    const int overWhole = leastHeight() - room.height();
    scroll->setMinimumHeight(qBound(qMin(line, wanted), wanted - overWhole, wanted));
    const int over = leastHeight() - room.height();
    if (over > 0)
        iGrid->setMinimumHeight(qMax(listFrame + header, rows - over));
    leastHeight();
}

void frmMain::connectGrid()
{
    ResultGrid* g = iGrid;
    connect(g, &ResultGrid::listStateChanged, this, &frmMain::s_SetFlexListControlItems);
    connect(g, &ResultGrid::toggleWatchRequested, this, &frmMain::s_ToggleWatchFlag);
    connect(g, &ResultGrid::columnChooserRequested, this, [this] { frmGridFields::ShowGridColSelectionWindow(this); });
    connect(g, &ResultGrid::findInListRequested, this, [this] { s_OpenTextSearchWindow(iGrid, this); });
    connect(g, &ResultGrid::openSelectedRequested, this, [this] { s_OpenSelectedArcticleInBrowser(iGrid); });
    connect(g, &ResultGrid::copyArticleNumbersRequested, this, [this] { s_CopyArticleNoToClipboard(iGrid); });
    connect(g, &ResultGrid::deleteSelectedRequested, this, [this] { runCommand([this] { s_DeleteArticles(iGrid); }); });
    connect(g, &ResultGrid::editNoteRequested, this, [this] { runCommand([this] { s_EditMemo(iGrid, this); }); });
    connect(g, &ResultGrid::bidWithProRequested, this, [this] { s_OpenWithMoltaroPro(iGrid); });
    connect(g, &ResultGrid::bidWithPlusRequested, this, [this] { s_OpenWithMoltaroPlus(iGrid); });
    connect(g, &ResultGrid::refreshSelectedRequested, this, [this] {
        runCommand([this] { s_OnlineRefreshSelected(iGrid, this, [this](const QString& text) { showListed(text); }); });
    });
    connect(g, &ResultGrid::thumbnailsInViewRequested, m_thumbLoader, &ThumbnailLoader::s_LoadVisibleThumbnails);
    connect(g, &ResultGrid::thumbnailDelayRestartRequested, m_thumbLoader, &ThumbnailLoader::s_RestartThumbnailDelay);
    connect(g, &ResultGrid::largePictureHoverRequested, m_preview, &PicturePreview::largePictureHoverRequested);
    connect(g, &ResultGrid::largePictureTimerStopRequested, m_preview, &PicturePreview::largePictureTimerStopRequested);
    connect(g, &ResultGrid::pictureRequested, m_preview, &PicturePreview::pictureRequested);
}

void frmMain::connectSearchPanel()
{
    connect(searchPanel, &SearchPanel::searchRequested, this, &frmMain::s_StartSearch);
    connect(searchPanel, &SearchPanel::categoryPickerRequested, this, [this] { frmCategory::s_PickCategory(searchPanel); });
    connect(searchPanel, &SearchPanel::discountColumnVisibleChanged, this,
            [this](bool visible) { iGrid->setGridColVisible(g_ColDiscount, visible); });
}

void frmMain::buildStatusBar()
{
    static const struct {
        int twips;  // 0: takes the free width
        const char* tooltip;
    } defs[4] = {
        {0, "Kobrinta Statusmeldung"},
        {2100, "Aktuelle eBay Zeit"},
        {1500, "Anzahl markierte Artikel / Anzahl gesamte Artikel"},
        {1500, "Anzahl Artikel aus der Merkliste"},
    };
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(bar);
        l->setObjectName(QString::fromLatin1(kPanelKeys[i]));
        l->setToolTip(QString::fromUtf8(defs[i].tooltip));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (defs[i].twips == 0) {
            // The status text takes the width the other panels leave and is cut where that is
            // less than it needs: on a narrow screen at the window's least width the panels lie
            // side by side, none drawn over another.
            l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            bar->addWidget(l, 1);
        } else {
            // The designed width, or what the clock's longest text needs in this font.
            const int needed = i == 1 ? l->fontMetrics().horizontalAdvance(QStringLiteral("Mi 28.09.2024 23:59:59")) + 12 : 0;
            l->setFixedWidth(qMax(twipsToPixelsX(defs[i].twips), needed));
            bar->addPermanentWidget(l);
        }
        m_panels[i] = l;
    }
    // A double-click anywhere on the status bar opens the transfer monitor; the panels pass
    // their clicks on to it.
    bar->installEventFilter(this);
    // The status text is reached by Tab as well (a screen reader reads it there), and Return
    // or Space on it opens the monitor, for those without a mouse.
    m_panels[0]->setFocusPolicy(Qt::TabFocus);
    m_panels[0]->installEventFilter(this);
}

void frmMain::buildMainToolbar()
{
    static const ButtonDef defs[] = {
        {"mask_load", "Suche laden", "mask_load", "Suche laden"},
        {"mask_save", "Suche speichern", "mask_save", "Suche speichern"},
        {"mask_reset", "Suche Reset", "mask_reset", "Suchmaske zurücksetzen"},
        {"wizard", "Suchtext Assistent", "wizard", "Suchtext Assistent"},
        {nullptr, nullptr, nullptr, nullptr},
        {"settings", "Optionen", "settings", "Programmeinstellungen"},
        {nullptr, nullptr, nullptr, nullptr},
        {"stop", "Stop", "stop", "Vorgang abbrechen"},
        {"placeholder", nullptr, nullptr, nullptr},
        {"help", "Hilfe", "help", "Onlinehilfe"},
        {"info", "Info", "about", "Über Kobrinta"},
        {"tray", "Tray", "tray", "Kobrinta in die Taskleiste verschieben"},
    };
    TBmain = addToolBar(QStringLiteral("TBmain"));
    TBmain->setObjectName(QStringLiteral("TBmain"));
    TBmain->setMovable(false);
    TBmain->setFloatable(false);
    TBmain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    TBmain->setIconSize(QSize(24, 24));
    TBmain->setStyleSheet(kToolbarStyle);
    // The three buttons after the placeholder end 10 pixels before the right edge.
    TBmain->setContentsMargins(0, 0, 10, 0);
    for (const ButtonDef& d : defs) {
        if (!d.key) {
            TBmain->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(d.key);
        if (key == QLatin1String("placeholder")) {
            auto* spacer = new QWidget(TBmain);
            spacer->setObjectName(key);
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            TBmain->addWidget(spacer)->setObjectName(key);
            continue;
        }
        QAction* a = TBmain->addAction(ilIcon(QString::fromLatin1(d.picture)), QString::fromUtf8(d.caption));
        a->setObjectName(key);
        a->setToolTip(QString::fromUtf8(d.tooltip));
        connect(a, &QAction::triggered, this, [this, key] { TBmain_ButtonClick(key); });
    }
    QAction* stop = stopButton();
    stop->setEnabled(false);
    stop->setShortcuts(inEveryShiftState(Qt::Key_Escape));
    stop->setShortcutContext(Qt::WindowShortcut);
    connect(stop, &QAction::changed, this, &frmMain::showStopButtonUsable);
}

void frmMain::buildListToolbar()
{
    static const ButtonDef defs[] = {
        {"selectall", "Alle auswählen", "selectall", "Alle Artikel in der Liste auswählen"},
        {"textsearch", "Textsuche", "search", "Textsuche in Artikelliste"},
        {"watch", "Merken", "watch", "Artikel merken"},
        {"refresh", "Aktualisieren", "refresh", "Gemerkte Artikel aktualisieren"},
        {"note", "Notiz", "note", "Notiz für Artikel eingeben"},
        {nullptr, nullptr, nullptr, nullptr},
        {"ebay", "Jetzt bei eBay", nullptr, "Wichtige eBay Links"},
        {"tools", "Tools", "bestprice", "Praktische eBay Tools"},
        {nullptr, nullptr, nullptr, nullptr},
        {"delete", "Löschen", "delete", "Artikel aus der Liste bzw. Merkliste löschen"},
        {nullptr, nullptr, nullptr, nullptr},
        {"watchlist", "Merkliste", "watchlist", "Merkliste anzeigen"},
    };
    static const struct {
        const char* button;
        const char* key;
        const char* text;
    } items[] = {
        {"ebay", "ebay_1", "Ausgewählten Artikel bei eBay aufrufen"},
        {"ebay", "ebay_2", "Weitere Angebote des Verkäufers"},
        {"ebay", "ebay_3", "Bewertungsprofil des Verkäufers"},
        {"ebay", "ebay_4", "Mitgliedsseite des Verkäufers"},
        {"ebay", "ebay_5", "Bisherige eBay-Mitgliedsnamen des Verkäufers"},
        {"tools", "tool_2", "Anzahl Beobachter auslesen"},
        {"tools", "tool_6", "Bewertungscheck für diesen Verkäufer"},
        {"tools", "tool_8", "Bewertungen zu diesem Artikel suchen"},
    };
    TB = new QToolBar(QStringLiteral("TB"), this);
    TB->setObjectName(QStringLiteral("TB"));
    TB->setMovable(false);
    TB->setFloatable(false);
    TB->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    TB->setIconSize(QSize(20, 20));
    TB->setStyleSheet(kToolbarStyle);
    for (const ButtonDef& d : defs) {
        if (!d.key) {
            TB->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(d.key);
        QAction* a = TB->addAction(d.picture ? ilIcon(QString::fromLatin1(d.picture)) : QIcon(), QString::fromUtf8(d.caption));
        a->setObjectName(key);
        a->setToolTip(QString::fromUtf8(d.tooltip));
        connect(a, &QAction::triggered, this, [this, key] { TB_ButtonClick(key); });
    }
    for (const char* button : {"ebay", "tools"}) {
        QAction* a = listButton(QString::fromLatin1(button));
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("menu_%1").arg(QString::fromLatin1(button)));
        for (const auto& item : items) {
            if (qstrcmp(item.button, button) != 0)
                continue;
            const QString key = QString::fromLatin1(item.key);
            QAction* entry = menu->addAction(QString::fromUtf8(item.text));
            entry->setObjectName(key);
            connect(entry, &QAction::triggered, this, [this, key] { TB_ButtonMenuClick(key); });
        }
        a->setMenu(menu);
        // The button itself stays a button; its arrow opens the items.
        if (auto* tb = qobject_cast<QToolButton*>(TB->widgetForAction(a)))
            tb->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

// ----- Controls by key -----------------------------------------------------------------

QLabel* frmMain::panel(const QString& key) const
{
    for (QLabel* l : m_panels)
        if (l && l->objectName() == key)
            return l;
    return nullptr;
}

QAction* frmMain::mainButton(const QString& key) const
{
    return findAction(TBmain, key);
}

QAction* frmMain::listButton(const QString& key) const
{
    return findAction(TB, key);
}

QAction* frmMain::listMenuItem(const QString& itemKey) const
{
    for (const char* button : {"ebay", "tools"})
        if (QAction* a = listButton(QString::fromLatin1(button)); a && a->menu())
            for (QAction* item : a->menu()->actions())
                if (item->objectName() == itemKey)
                    return item;
    return nullptr;
}

// ----- Start-up and end ----------------------------------------------------------------

void frmMain::setSponsorBanner(const QLabel* source, const QString& url)
{
    if (source)
        imgSponsor->setPixmap(source->pixmap());
    lblSponsorFrame->setProperty("Tag", url);
}

void frmMain::startReminderTimer()
{
    Timer_Reminder->start();
}

void frmMain::stopWorkTimers()
{
    Timer_Countdown->stop();
    Timer_Reminder->stop();
    Timer_ThumbLoadScrollDelay->stop();
}

void frmMain::AppExit()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith(QLatin1String("frm")))
            windows << w;
    for (const QPointer<QWidget>& w : windows)
        if (w)
            w->close();
}

// ----- Commands ------------------------------------------------------------------------

void frmMain::TBmain_ButtonClick(const QString& key)
{
    if (key == QLatin1String("mask_load")) {
        const SearchControlOutcome outcome = frmSearchControl::s_SearchmaskControlForm(this, false);
        if (!outcome.maskToLoad.isEmpty() && !m_unloaded) {
            searchPanel->s_LoadSearchMaskFromDAT(outcome.maskToLoad);
            // The search follows only when the manager asked for a search at once.
            if (outcome.startSearch)
                s_StartSearch();
        }
    } else if (key == QLatin1String("mask_save")) {
        // The manager opens only for a search form that the check accepts.
        if (f_SearchWindowThinking(searchPanel->formValues())) {
            const SearchControlOutcome outcome = frmSearchControl::s_SearchmaskControlForm(this, true, searchPanel->formValues());
            if (!outcome.maskToLoad.isEmpty() && !m_unloaded)
                searchPanel->s_LoadSearchMaskFromDAT(outcome.maskToLoad);
        }
    } else if (key == QLatin1String("mask_reset")) {
        searchPanel->s_ResetSearchMask();
    } else if (key == QLatin1String("wizard")) {
        s_OpenSearchTextWizard();
    } else if (key == QLatin1String("settings")) {
        frmOptions::f_Settings(this);
    } else if (key == QLatin1String("stop")) {
        STOPclick();
    } else if (key == QLatin1String("help")) {
        s_OpenHelpPage();
    } else if (key == QLatin1String("info")) {
        frmAbout::s_ShowAbout(this);
    } else if (key == QLatin1String("tray")) {
        s_MoveToTray();
    }
    s_SetFlexListControlItems();
}

void frmMain::TB_ButtonClick(const QString& key)
{
    runCommand([this, &key] {
        if (key == QLatin1String("selectall"))
            iGrid->s_SelectAllGridRows();
        else if (key == QLatin1String("watch"))
            s_ToggleWatchFlag();
        else if (key == QLatin1String("watchlist"))
            s_ListWatchedItems();
        else if (key == QLatin1String("refresh"))
            s_OnlineRefreshSelected(iGrid, this, [this](const QString& text) { showListed(text); });
        else if (key == QLatin1String("note"))
            s_EditMemo(iGrid, this);
        else if (key == QLatin1String("textsearch"))
            s_OpenTextSearchWindow(iGrid, this);
        else if (key == QLatin1String("delete"))
            s_DeleteArticles(iGrid);
    });
    // The window may have begun closing while a dialog of the command was open.
    if (m_unloaded)
        return;
    s_SetFlexListControlItems();
}

void frmMain::TB_ButtonMenuClick(const QString& itemKey)
{
    for (const char* prefix : {"tool_", "ebay_"}) {
        if (!itemKey.startsWith(QLatin1String(prefix)))
            continue;
        const QString number = itemKey.mid(5);
        if (!f_IsNonNegativeLong(number))
            return;
        if (prefix[0] == 't')
            s_GoTool(iGrid, int(f_ToLong(number)));
        else
            s_GoEBAY(iGrid, int(f_ToLong(number)));
        return;
    }
}

// ----- Search form and watch list -------------------------------------------------------

void frmMain::s_StartSearch()
{
    if (!f_SearchWindowThinking(searchPanel->formValues()))
        return;
    // The current-search state is filled: the discount search or the eBay search runs.
    runCommand([] { s_StartSearchRun(); });
}

void frmMain::runCommand(const std::function<void()>& command)
{
    const qint32 levelBefore = g_WaitLevel;
    command();
    // The window's controls stay off; only the count of running operations is put right.
    if (m_unloaded && g_WaitLevel > levelBefore)
        g_WaitLevel = levelBefore;
}

void frmMain::showListed(const QString& text)
{
    panel(QStringLiteral("listed"))->setText(text);
}

void frmMain::installSearchRunHooks()
{
    SearchRunHooks hooks;
    hooks.grid = iGrid->resultModel();
    hooks.showListed = [this](const QString& text) { showListed(text); };
    hooks.addSearchTextToHistory = [this] { searchPanel->AddSearchTextToHistory(); };
    hooks.showErrorLog = [this] { frmErrorLog::s_ShowErrorLog(this); };
    hooks.ensureCategoryTree = [] { s_EnsureCategoryTree(); };
    hooks.sortGrid = [this] {
        const QHeaderView* header = iGrid->horizontalHeader();
        if (header->sortIndicatorSection() >= 0)
            iGrid->sortByColumn(header->sortIndicatorSection(), header->sortIndicatorOrder());
        else
            iGrid->sortByEndTime();
    };
    // The box is disabled while the search runs, so a click would be ignored: its state is
    // set, and the state change runs the mode switch (bulb, enabled controls) as a click does.
    hooks.untickTypingErrors = [this] { searchPanel->chkTippFehler->setCheckState(Qt::Unchecked); };
    // A search without hits leaves an empty list: the focus goes to the status text then, so
    // that a screen reader says what came of it.
    hooks.focusGrid = [this] {
        if (iGrid->resultModel()->rowCount() > 0) {
            s_SafeSetFocus(iGrid);
            return;
        }
        statusPanel()->setAccessibleDescription(QStringLiteral("Keine Artikel gefunden"));
        s_SafeSetFocus(statusPanel());
    };
    setSearchRunHooks(hooks);
}

void frmMain::s_OpenSearchTextWizard()
{
    const QString text = frmSearchTextWizard::f_SearchTextWizard(this, searchPanel->ComboSearchText->currentText());
    if (!text.isEmpty())
        searchPanel->ComboSearchText->setEditText(text);
    s_SafeSetFocus(searchPanel->ComboSearchText);
}

void frmMain::s_ToggleWatchFlag()
{
    ResultGrid* g = iGrid;
    ResultModel* m = g->resultModel();
    WatchToggleGrid side = f_WatchToggleRowsOf(*m);
    side.selectedRows = [g] { return g->selectedRowList(); };
    side.begin = [m](const QString& text) {
        s_WaitStatus(true, true);
        ::s_ShowStatusText(text);
        m->setRedraw(false);
    };
    side.end = [g, m](const QString& text) {
        m->setRedraw(true);
        ::s_ShowStatusText(text);
        s_WaitStatus(false, true);
        s_SafeSetFocus(g);
    };
    ::s_ToggleWatchFlag(side);
}

void frmMain::s_ListWatchedItems()
{
    ResultGrid* g = iGrid;
    ::s_ListWatchedItems([g](const std::vector<tArticle>& articles, bool anyPromo) {
        ResultModel* m = g->resultModel();
        s_WaitStatus(true, false);
        // The category texts of the listed articles come from the tree, built once per run.
        s_EnsureCategoryTree();
        ::s_ShowStatusText(QStringLiteral("Merkliste anzeigen ..."));
        m->setRedraw(false);
        m->clear();
        m->setRowCount(int(articles.size()));
        for (size_t i = 0; i < articles.size(); ++i)
            m->s_DisplayArticleDataInGrid(int(i) + 1, articles[i]);
        ::s_ShowStatusText(QStringLiteral("Sortiere Liste ..."));
        const QHeaderView* header = g->horizontalHeader();
        if (header->sortIndicatorSection() >= 0)
            g->sortByColumn(header->sortIndicatorSection(), header->sortIndicatorOrder());
        g->setGridColVisible(g_ColDiscount, anyPromo);
        m->setRedraw(true);
        ::s_ShowStatusText(QStringLiteral("Vorgang abgeschlossen."));
        s_WaitStatus(false, true);
        s_SafeSetFocus(g);
    });
}

void frmMain::s_SetFlexListControlItems()
{
    try {
        const ListToolbarState state = f_ListToolbarState(iGrid->f_GetSelectedRowCount(), iGrid->resultModel()->rowCountAll(),
                                                          g_Watch->ItemCount(), g_WaitLevel);
        // The list buttons and the main toolbar's buttons but "stop".
        for (auto it = state.enabled.cbegin(); it != state.enabled.cend(); ++it) {
            QAction* a = listButton(it.key());
            if (!a)
                a = mainButton(it.key());
            if (a)
                a->setEnabled(it.value());
        }
        panel(QStringLiteral("listed"))->setText(state.listedText);
        panel(QStringLiteral("watched"))->setText(state.watchedText);
    } catch (const std::exception& ex) {
        s_HandleRuntimeError(QStringLiteral("s_SetFlexListControlItems"), QString(),
                             RuntimeError{0, QString::fromLocal8Bit(ex.what())});
    }
}

void frmMain::s_ApplyGridFontSize()
{
    iGrid->s_ApplyGridFontSize();
    // The rows the list keeps in view are as high as the rows now are.
    fitLeastSizeToScreen();
}

bool frmMain::event(QEvent* event)
{
    if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked) {
        m_blockedByModal = event->type() == QEvent::WindowBlocked;
        showStopButtonUsable();
    }
    return QMainWindow::event(event);
}

void frmMain::showStopButtonUsable()
{
    QAction* stop = stopButton();
    QWidget* button = TBmain && stop ? TBmain->widgetForAction(stop) : nullptr;
    if (button)
        button->setEnabled(stop->isEnabled() && !m_blockedByModal);
}

void frmMain::STOPclick()
{
    if (m_engine)
        m_engine->STOPclick();
    else
        g_UserCancel = true;
}

void frmMain::s_ShowState()
{
    ::s_ShowState();
}

// ----- Tray ----------------------------------------------------------------------------

void frmMain::s_MoveToTray()
{
    // A restore still waiting for the window manager ends here: the window goes back.
    m_trayRestore->stop();
    m_trayWasMaximized = isMaximized();
    m_tray->setIcon(windowIcon());
    m_tray->setToolTip(windowTitle());
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Without a notification area a hidden window could not be reached again: it stays
        // minimised with its taskbar entry. Some desktops cannot minimise (tiling Wayland
        // desktops) and nothing visible happens: the status line tells why.
        ::s_ShowStatusText(QStringLiteral("Kein Infobereich (Tray) gefunden: Kobrinta wird nur minimiert, wo der Desktop das kann."));
        showMinimized();
        return;
    }
    // The icon's own menu: the notification area shows it at the icon (a panel that shows
    // menus itself takes it over D-Bus); the program shows it only where the area does not.
    fillTrayMenu();
    if (m_tray->contextMenu() != m_trayMenu)
        m_tray->setContextMenu(m_trayMenu);
    m_tray->show();
    // Only withdrawn, not iconified as well: the window manager may handle an iconify
    // request after the window has gone and come back, and the window would then return
    // iconic with the icon already gone. Withdrawn, it keeps no taskbar entry either.
    hide();
}

void frmMain::s_RestoreFromTray()
{
    m_trayBackActivated = false;
    showFromTray();
    m_trayRestoreAsked.start();
    finishRestoreFromTray();
    if (m_tray->isVisible())
        m_trayRestore->start();
}

void frmMain::showFromTray()
{
    if (m_trayWasMaximized)
        showMaximized();
    else
        showNormal();
    raise();
    activateWindow();
}

void frmMain::finishRestoreFromTray()
{
    // The window manager answers in its own time and may still iconify the window after it
    // has been shown again. Only a window that is really back lets the icon go; until then
    // the window is asked again, so the user is never left with neither.
    const bool back = isVisible() && !isMinimized() && windowHandle() && windowHandle()->isExposed();
    if (back) {
        if (!m_trayBackActivated) {
            m_trayBackActivated = true;
            // The user asked for the window by clicking its icon: it is activated whoever had
            // the keyboard.
            raise();
            activateWindow();
            // Back within moments, the window may never have lost the window system's focus:
            // then no activation follows, though hiding it took the widgets' active window
            // away, and the keys would go nowhere.
            s_GiveKeyboardBack(this);
            // A Wayland desktop maps the window anew on top of every other, the reminders'
            // list too, and ignores the raise that keeps them above it: the list is shown
            // anew above it.
            if (frmReminderList* list = frmReminderList::open())
                s_ShowInFront(list);
        }
        if (trayIconMayBeClickedAgain())
            return;
        m_trayRestore->stop();
        m_tray->hide();
        return;
    }
    if (isMinimized() || !isVisible() || m_trayRestoreAsked.hasExpired(kTrayRestoreAskAgainMs)) {
        showFromTray();
        m_trayRestoreAsked.start();
    }
}

bool frmMain::trayIconMayBeClickedAgain() const
{
    // The icon stays while the click that brought the window back may be the first of a
    // double click: taken away at once, it lets the notification area shrink, the second
    // click lands on the desktop and the window manager takes the focus from the window.
    // Nor does it go under a button still pressed on it, whose release would then reach no
    // window of the program; a button state that missed its release keeps it a while only.
    if (!m_trayIconClicked.isValid())
        return false;
    if (!m_trayIconClicked.hasExpired(QApplication::doubleClickInterval()))
        return true;
    return QGuiApplication::mouseButtons() != Qt::NoButton && !m_trayIconClicked.hasExpired(kTrayIconHeldAtMostMs);
}

void frmMain::sevTray1_IconActivate()
{
    s_RestoreFromTray();
}

void frmMain::sevTray1_IconClick(int button)
{
    if (button != 2)
        return;
    fillTrayMenu();
    // A notification area that shows the icon's menu itself (at the icon, over X11 or D-Bus)
    // has opened it already as this click's answer. One that only passes the click on (a
    // StatusNotifierItem panel that draws no menus, such as sway's) leaves it to the program.
    if (m_trayMenu->isVisible() || (m_trayMenuShown.isValid() && !m_trayMenuShown.hasExpired(kTrayMenuAnswerMs)))
        return;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && !isVisible()) {
        // No window of the program is shown to open the menu from, and Wayland places no
        // window at the pointer: the menu becomes a small window of its own, which the desktop
        // keeps floating (it has a fixed size) and gives the keyboard, and which closes when
        // the user turns to another window.
        m_trayMenu->setFixedSize(m_trayMenu->sizeHint());
    }
    m_trayMenu->popup(QCursor::pos());
}

void frmMain::fillTrayMenu()
{
    if (!m_trayMenu) {
        m_trayMenu = new QMenu(this);
        m_trayMenu->setObjectName(QStringLiteral("trayMenu"));
        connect(m_trayMenu, &QMenu::aboutToShow, this, [this] { m_trayMenuShown.start(); });
    }
    // The two items, each time anew, unless the menu is up: the icon's menu is shown before
    // the click reaches the program.
    if (m_trayMenu->isVisible() && !m_trayMenu->actions().isEmpty())
        return;
    m_trayMenu->clear();
    for (const auto& [key, text] : {std::pair{"open", "&Öffnen..."}, std::pair{"exit", "&Beenden"}}) {
        QAction* a = m_trayMenu->addAction(QString::fromUtf8(text));
        const QString k = QString::fromLatin1(key);
        a->setObjectName(k);
        connect(a, &QAction::triggered, this, [this, k] { sevTray1_MenuClick(k); });
    }
}

void frmMain::sevTray1_MenuClick(const QString& itemKey)
{
    if (itemKey == QLatin1String("open")) {
        s_RestoreFromTray();
    } else if (itemKey == QLatin1String("exit")) {
        hide();
        AppExit();
    }
}

// ----- Clock ---------------------------------------------------------------------------

void frmMain::Timer_Clock_Timer()
{
    QDateTime now = Clock::now();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    if (now == m_lastClock)
        return;
    m_lastClock = now;
    const QDateTime ebay = now.addMSecs(qRound64(g_PCTimeDiff * 86400000.0));
    const int weekday = ebay.date().dayOfWeek() - 1;
    QString day = weekday >= 0 && weekday < 7 ? g_WeekdayNames[size_t(weekday)] : QString();
    if (day.isEmpty())
        day = QLocale().dayName(ebay.date().dayOfWeek(), QLocale::ShortFormat);
    panel(QStringLiteral("clock"))->setText(day + ebay.toString(QStringLiteral(" dd.MM.yyyy hh:mm:ss")));
}

// ----- Busy state and status text ------------------------------------------------------

void frmMain::s_ShowStatusText(const QString& text)
{
    ::s_ShowStatusText(text);
}

void frmMain::s_SetStopButton(bool enabled)
{
    ::s_SetStopButton(enabled);
}

void frmMain::enableSearchPanelAndGrid(bool enable)
{
    // The rows change under a search or refresh: the large picture of one of them goes.
    if (!enable && m_preview)
        m_preview->closePreview();
    picSteuerung->setEnabled(enable);
    picGrid->setEnabled(enable);
}

void frmMain::enableSearchButtons(bool enable)
{
    // The search button's disabled picture is the icon's own disabled look.
    searchPanel->picCat->setEnabled(enable);
    searchPanel->picClear->setEnabled(enable);
    searchPanel->imgSearch->setEnabled(enable);
}

void frmMain::setBusyPointer(bool busy)
{
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void frmMain::enableStatusBar(bool enable)
{
    statusBar()->setEnabled(enable);
}

void frmMain::enableMainToolbar(bool enable)
{
    for (QAction* a : TBmain->actions())
        a->setEnabled(enable);
}

void frmMain::enableListToolbar(bool enable)
{
    for (QAction* a : TB->actions())
        a->setEnabled(enable);
}

void frmMain::setStopButtonEnabled(bool enable)
{
    stopButton()->setEnabled(enable);
}

void frmMain::repaintNow()
{
    if (isVisible())
        repaint();
}

void frmMain::showStatusText(const QString& text)
{
    // What a search without hits added for a screen reader belongs to the text it came with.
    if (text != statusPanel()->text())
        statusPanel()->setAccessibleDescription(QString());
    statusPanel()->setText(text);
}

void frmMain::setCountdownTimer(bool on)
{
    if (on)
        Timer_Countdown->start();
    else
        Timer_Countdown->stop();
}

void frmMain::setThumbLoadTimer(bool on)
{
    if (on)
        Timer_ThumbLoadScrollDelay->start();
    else
        Timer_ThumbLoadScrollDelay->stop();
}

void frmMain::setFlexListControlItems()
{
    s_SetFlexListControlItems();
}

// ----- Settings and dialogs ------------------------------------------------------------

ScreenMetrics frmMain::screenMetrics() const
{
    ScreenMetrics m = f_CurrentScreenMetrics();
    // The whole search form with the two links beside it, and both toolbars without buttons
    // hidden behind their extension arrow.
    m.wantedWidth = qMax(searchPanel->minimumSizeHint().width() + SearchAreaLayout::kLinksRoom,
                         qMax(TB->sizeHint().width(), TBmain->sizeHint().width()));
    m.frameMargins = f_WindowFrameMargins(this);
    m.minimumSize = minimumSize().expandedTo(minimumSizeHint());
    return m;
}

void frmMain::applyMainPlacement(const MainPlacement& placement)
{
    const double tx = f_TwipsPerPixelX();
    const double ty = f_TwipsPerPixelY();
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    move(qRound(placement.left / tx), qRound(placement.top / ty));
    resize(qMax(1, qRound(placement.width / tx)), qMax(1, qRound(placement.height / ty)));
    m_normalPos = pos();
    m_normalSize = size();
    if (placement.state == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
    else
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
}

MainPlacement frmMain::mainPlacement() const
{
    MainPlacement p;
    if (isMinimized() || (m_tray && m_tray->isVisible()))
        p.state = 1;
    else if (isMaximized())
        p.state = 2;
    float left = 0, top = 0, width = 0, height = 0;
    s_GetWorkArea(this, left, top, width, height);
    p.left = left;
    p.top = top;
    p.width = width;
    p.height = height;
    // Not every platform knows the restored rectangle of a maximised or hidden window; the
    // window remembers its own.
    if (p.state != 0 && m_normalSize.isValid()) {
        if (f_WindowSystemKnowsPlaces()) {
            p.left = m_normalPos.x() * f_TwipsPerPixelX();
            p.top = m_normalPos.y() * f_TwipsPerPixelY();
        }
        p.width = m_normalSize.width() * f_TwipsPerPixelX();
        p.height = m_normalSize.height() * f_TwipsPerPixelY();
    }
    return p;
}

void frmMain::keepNormalGeometry()
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    if (m_tray && m_tray->isVisible())
        return;
    m_normalPos = pos();
    m_normalSize = size();
}

void frmMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    keepNormalGeometry();
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    keepNormalGeometry();
}

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && isEnabled() && !m_unloaded) {
        // A window it owns (the About box, the category picker) disabled it and is gone. The
        // drop-down menus of "Jetzt bei eBay" and "Tools" were disabled with it and, enabled
        // again, enable their buttons whatever the list holds: the buttons take the state of
        // the list once more.
        s_SetFlexListControlItems();
        return;
    }
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if (!change->spontaneous() || !(change->oldState() & Qt::WindowMaximized)
        || (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        return;
    // A window that showed maximised from its start has no normal place the window manager
    // knows: some (icewm) put it back as large as it was, with the frame past the screen's
    // edges. Once the window manager has answered, the frame comes back within the free area.
    // (Only where the window system put it back: the program places the window itself.)
    const QPointer<frmMain> self(this);
    for (const int ms : {0, 250}) {
        QTimer::singleShot(ms, this, [self] {
            if (self && self->isVisible() && !(self->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
                s_KeepWindowOnScreen(self);
        });
    }
}

void frmMain::useGlobalViewOptions()
{
    s_ApplyGridFontSize();
    if (m_cellTip) {
        m_cellTip->setDelayTime(g_FastTooltips ? 0 : 500);
        m_cellTip->setVisibleTime(g_FastTooltips ? 10000 : 5000);
        m_cellTip->setStyle(0);
    }
    if (m_headerTip) {
        m_headerTip->setDelayTime(500);
        m_headerTip->setVisibleTime(5000);
        m_headerTip->setStyle(0);
    }
    // The tips take their timing when they are created on the grid.
    iGrid->useTooltips(m_cellTip.get(), m_headerTip.get());
}

// The result grid's part.
QString frmMain::gridLayout() const { return iGrid->gridLayoutText(); }
void frmMain::setGridLayout(const QString& layout) { iGrid->applyGridLayoutText(layout); }
QString frmMain::gridSortLayout() const { return iGrid->gridSortText(); }
void frmMain::setGridSortLayout(const QString& layout) { iGrid->applyGridSortText(layout); }
int frmMain::gridColCount() const { return kResultColumnCount; }
int frmMain::countVisibleCols() const { return iGrid->f_CountVisibleCols(); }
bool frmMain::isDefaultVisibleColumn(int column) const { return f_IsDefaultVisibleColumn(column); }
bool frmMain::gridColDefaultVisible(int column) const { return f_IsDefaultVisibleColumn(column); }
void frmMain::setGridColVisible(int column, bool visible) { iGrid->setGridColVisible(column, visible); }
void frmMain::sortByEndTime() { iGrid->sortByEndTime(); }
QString frmMain::gridColKey(int column) const
{
    return column >= 1 && column <= kResultColumnCount ? QString::fromLatin1(f_ResultColumn(column).key) : QString();
}
QString frmMain::gridColHeaderText(int column) const
{
    return column >= 1 && column <= kResultColumnCount ? f_ResultColumn(column).header : QString();
}
QString frmMain::gridColHeaderWord(int column) const
{
    return column >= 1 && column <= kResultColumnCount ? f_ResultColumnTitle(column) : QString();
}
bool frmMain::gridColVisible(int column) const { return iGrid->gridColVisible(column); }
int frmMain::gridColIndex(const QString& key) const { return f_ResultColumnIndex(key); }
void frmMain::setGridRedraw(bool redraw) { iGrid->resultModel()->setRedraw(redraw); }
QString frmMain::gridTag() const { return iGrid->tag(); }
int frmMain::gridRowCount() const { return iGrid->resultModel()->rowCountAll(); }
void frmMain::setGridRowHeight(int row, int height)
{
    // Every row has the one height of the grid.
    Q_UNUSED(row);
    iGrid->verticalHeader()->setDefaultSectionSize(qMax(1, height));
}
void frmMain::applyGridFontSize() { s_ApplyGridFontSize(); }

// The search form's part: the panel, through the settings file's view of it.
QStringList frmMain::searchHistory() const { return m_searchSeam->searchHistory(); }
void frmMain::addSearchHistory(const QString& text) { m_searchSeam->addSearchHistory(text); }
void frmMain::loadSearchMaskFromDAT(const QString& key) { m_searchSeam->loadSearchMaskFromDAT(key); }
QString frmMain::addNewMaskToDAT(const QString& key) { return m_searchSeam->addNewMaskToDAT(key); }
void frmMain::clearSearchHistory() { searchPanel->clearSearchHistory(); }

// ----- Events --------------------------------------------------------------------------

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblSponsorFrame && event->type() == QEvent::MouseButtonRelease) {
        try {
            lifecycle::s_StartBrowser(lblSponsorFrame->property("Tag").toString());
        } catch (const std::exception& ex) {
            s_HandleRuntimeError(QStringLiteral("lblSponsorFrame_Click"), QString(),
                                 RuntimeError{0, QString::fromLocal8Bit(ex.what())});
        }
        return true;
    }
    if (watched == lblebayrightnowFrame && event->type() == QEvent::MouseButtonRelease) {
        s_StartBrowser(f_MakeAffiliateLink(lifecycle::f_GetHTMLkeyResult(9, QString())));
        return true;
    }
    if (watched == statusBar() && event->type() == QEvent::MouseButtonDblClick) {
        frmMonitor::s_ShowMonitor();
        return true;
    }
    // The status text shows it has the keyboard: a dark line round it instead of the sunken one.
    if (watched == statusPanel() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool focused = event->type() == QEvent::FocusIn;
        statusPanel()->setFrameStyle(focused ? QFrame::Box | QFrame::Plain : QFrame::Panel | QFrame::Sunken);
        statusPanel()->setLineWidth(focused ? 2 : 1);
    }
    if (watched == statusPanel() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            frmMonitor::s_ShowMonitor();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ----- Closing -------------------------------------------------------------------------

void frmMain::closeEvent(QCloseEvent* event)
{
    // Closing the main window always ends the program; it is never refused.
    event->accept();
    if (m_unloaded)
        return;
    m_unloaded = true;
    try {
        Form_QueryUnload();
    } catch (const std::exception& ex) {
        s_HandleRuntimeError(QStringLiteral("Form_QueryUnload"), QString(),
                             RuntimeError{0, QString::fromLocal8Bit(ex.what())});
    }
}

void frmMain::Form_QueryUnload()
{
    ::s_ShowStatusText(QStringLiteral("Programm wird beendet ..."));
    QApplication::setOverrideCursor(Qt::BusyCursor);
    g_Closing = true;
    Timer_Countdown->stop();
    Timer_Reminder->stop();
    Timer_ThumbLoadScrollDelay->stop();
    lifecycle::s_STOPAllInetTranfer(false);
    if (frmCategory* cat = categoryWindow())
        lifecycle::s_KillTree(cat->Tree);
    // A file that cannot be written is offered again while the program still holds what it
    // should contain; after this nothing would keep it.
    s_SaveProgramFiles(true);
    f_AddLogFile(QStringLiteral("----------[Kobrinta CLOSED]----------"));

    // A search, a wait or a dialog that was running when the closing began still has its
    // loop on the stack and goes on with the global objects when it returns: those are
    // released, and the other windows unloaded, once it has. The dialogs and boxes still
    // open end as if cancelled, or their loops would wait for a user who has left.
    if (loopsStillRunning()) {
        if (testAttribute(Qt::WA_DeleteOnClose)) {
            setAttribute(Qt::WA_DeleteOnClose, false);
            m_deleteWhenFinished = true;
        }
        s_CancelWaitingDialogs();
        m_unwinding.start();
        finishClosingWhenUnwound();
        return;
    }
    finishClosing();
}

QStringList frmMain::s_SaveProgramFiles(bool atClosing)
{
    const auto settings = [] { return lifecycle::s_WriteProgramSettings(); };
    // The watch list whatever its size: above the size limit only this write keeps changes.
    const auto watchList = [] {
        lifecycle::record(QStringLiteral("s_SaveWatchDB(false)"));
        return ::s_SaveWatchDB(false) ? QStringList() : QStringList{g_WatchData.writeTarget()};
    };
    if (atClosing) {
        f_SaveOrAskAgain(settings);
        f_SaveOrAskAgain(watchList);
        return {};
    }
    return settings() + watchList();
}

bool frmMain::loopsStillRunning() const
{
    // The program's own event loop is the first level; any deeper one belongs to a wait or
    // a dialog that is still running.
    return g_WaitLevel > 0 || QApplication::activeModalWidget() != nullptr
        || QThread::currentThread()->loopLevel() > 1;
}

void frmMain::finishClosingWhenUnwound()
{
    QTimer::singleShot(10, this, [this] {
        if (m_finished)
            return;
        if (!loopsStillRunning()) {
            finishClosing();
            return;
        }
        if (!m_unwindGivenUp && m_unwinding.hasExpired(kUnwindLimitMs)) {
            // Something waits for a loop that does not return. The files are written, so
            // the process ends here rather than live on without a window. Nothing is released
            // first: the loops still on the stack would use it when they return.
            m_unwindGivenUp = true;
            s_EndProcessAfterClosing();
        }
        // A command that went on after its dialog was cancelled may have opened another.
        s_CancelWaitingDialogs();
        finishClosingWhenUnwound();
    });
}

void frmMain::finishClosing()
{
    if (m_finished)
        return;
    m_finished = true;
    s_ReleaseGlobalObjects();
    s_ReleaseMainTooltips();
    s_UnloadAllForms();
    if (m_deleteWhenFinished)
        deleteLater();
    s_EndEventLoop();
}

void frmMain::s_ReleaseMainTooltips()
{
    m_cellTip.reset();
    m_headerTip.reset();
    lifecycle::record(QStringLiteral("s_ReleaseMainTooltips"));
}

void frmMain::s_ResetLoadingThumbs()
{
    if (m_pictures)
        m_pictures->s_ResetLoadingThumbs();
}

bool frmMain::pictureReceived(const QString& articleNo, const QString& commandString, const QByteArray& bytes)
{
    return m_pictures && m_pictures->pictureReceived(articleNo, commandString, bytes);
}

void frmMain::pictureFailed(const QString& articleNo)
{
    if (m_pictures)
        m_pictures->pictureFailed(articleNo);
}

void frmMain::s_ReceivedGetShoppingItemPic(const QString& articleNo, const QString& text)
{
    if (m_pictures)
        m_pictures->s_ReceivedGetShoppingItemPic(articleNo, text);
}

HTTPChannelPool* frmMain::HTTPChannel() const
{
    return m_engine ? dynamic_cast<HTTPChannelPool*>(m_engine->channels()) : nullptr;
}

frmMain* mainWindow()
{
    return g_main.data();
}
