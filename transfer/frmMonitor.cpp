/*
 * The transfer monitor window: a single window, reached through g_monitor, shows one grid row per
 * transfer channel with the record that channel carries, and a status bar with busy channels,
 * records still to load, answers waiting to be parsed, critical errors and the clock. A 10 ms
 * timer calls s_ShowState, which reads the channel view and the transfer queue and rewrites the
 * cells and panels. Form_Load builds and sizes the columns, restores the window's place from the
 * "monitor" settings section and creates the panels. Form_Unload stops the timer and writes the
 * place back. placeControls runs after loading and on every resize.
 */
#include "transfer/frmMonitor.h"

#include "common/files.h"
#include "common/numbers.h"
#include "common/window.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/ownedDialog.h"
#include "core/runtimeerror.h"
#include "core/DataFile.h"
#include "platform/GridTable.h"
#include "platform/clock.h"
#include "transfer/ChannelMonitorView.h"
#include "transfer/TransferEngine.h"
#include "transfer/clsDLbuffer.h"
#include "transfer/transferkinds.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>

#include <cmath>
#include <exception>

namespace {

// A QPointer becomes null when the window is deleted (it deletes itself on close), so instance()
// then returns nullptr and s_ShowMonitor builds a new window.
QPointer<frmMonitor> g_monitor;

const QString kSection = QStringLiteral("monitor");

// One status bar panel: the object name panel() finds it by, and its minimum width, which also
// serves as its stretch factor in the bar.
struct PanelDef {
    const char* key;
    int minWidth;
};
constexpr PanelDef kPanels[] = {{"channels", 120}, {"buffer", 90}, {"parse", 90}, {"error", 70}, {"time", 130}};

// A DateValue of 0 means the transfer has not started, shown as an empty cell.
QString stamp(DateValue v)
{
    if (v == 0)
        return QString();
    return datevalue::toDateTime(v).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString readMonitor(const QString& key)
{
    return g_INIData.value(kSection, key);
}

} // namespace

// The short label for the activity column; both counter kinds share "Counter", and an unknown mode
// gives "".
QString f_TransferModeLabel(qint32 transferMode)
{
    switch (transferMode) {
    case TM_HTML:
        return QStringLiteral("HTML");
    case TM_PICTURE:
        return QStringLiteral("Bild");
    case TM_BINARY:
        return QStringLiteral("Binär");
    case TM_COUNTER:
    case TM_COUNTER2:
        return QStringLiteral("Counter");
    case TM_TRADING_API:
        return QStringLiteral("T-API");
    case TM_UPLOAD:
        return QStringLiteral("Upload");
    case TM_SHOPPING_API:
        return QStringLiteral("S-API");
    case TM_PROMO:
        return QStringLiteral("Rabatt");
    case TM_FINDING_API:
        return QStringLiteral("F-API");
    default:
        return QString();
    }
}

// A total of 0 or less (size not known) gives "" and avoids a division by zero; integer division
// truncates, e.g. 511 of 2048 bytes gives "24 %".
QString f_ProgressText(qint64 received, qint64 total)
{
    if (total <= 0)
        return QString();
    // 64 bits: received x 100 leaves the 32-bit range from about 21 MB on.
    return QString::number(received * 100 / total) + QStringLiteral(" %");
}

// Grid, status bar and timer are children of the window and go with it; Form_Load at the end
// starts the timer.
frmMonitor::frmMonitor(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmMonitor"));
    setWindowTitle(QStringLiteral("Onlinemonitor"));
    setAttribute(Qt::WA_DeleteOnClose);

    GridMonitor = new GridTable(this);
    GridMonitor->setObjectName(QStringLiteral("GridMonitor"));
    GridMonitor->setAccessibleName(windowTitle());
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    TimerMonitorUpdate = new QTimer(this);
    TimerMonitorUpdate->setObjectName(QStringLiteral("TimerMonitorUpdate"));
    // Every tick rewrites every row and panel, so the view follows the queue almost at once.
    TimerMonitorUpdate->setInterval(10);
    connect(TimerMonitorUpdate, &QTimer::timeout, this, [] { s_ShowState(); });

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [] { s_RequestHelpPage(); });

    // The ten columns take 850 pixels; room for the frame and the scroll bar.
    resize(880, 240);
    Form_Load();
}

QSize frmMonitor::designSize() const
{
    return m_designSize;
}

frmMonitor* frmMonitor::instance()
{
    return g_monitor.data();
}

// On first use, m_savedState has already been set by Form_Load in the constructor, so a window
// saved maximised opens maximised. Later calls restore a minimised window and bring it to the
// front.
frmMonitor* frmMonitor::s_ShowMonitor()
{
    if (!g_monitor) {
        g_monitor = new frmMonitor;
        if (g_monitor->m_savedState == 2)
            g_monitor->showMaximized();
        else
            g_monitor->show();
    } else {
        if (g_monitor->isMinimized())
            g_monitor->showNormal();
        g_monitor->raise();
        g_monitor->activateWindow();
    }
    return g_monitor.data();
}

// Linear search by object name over the five panels; nullptr for an unknown key.
QLabel* frmMonitor::panel(const QString& key) const
{
    for (QLabel* l : m_panels)
        if (l->objectName() == key)
            return l;
    return nullptr;
}

void frmMonitor::Form_Load()
{
    // Redrawing is off while the columns are added and widened, and is turned back on once the
    // sizes are settled.
    s_SetRedraw(GridMonitor, false);
    QFont font(QStringLiteral("tahoma"));
    font.setPointSize(8);
    GridMonitor->setFont(font);
    GridMonitor->setRowHeight(QFontMetrics(font).height() + 4);
    GridMonitor->addColumn(QStringLiteral("port"), QStringLiteral("Port"), 40);
    GridMonitor->addColumn(QStringLiteral("activity"), QStringLiteral("Auftrag"), 80);
    GridMonitor->addColumn(QStringLiteral("article"), QStringLiteral("Artikelnr."), 80);
    GridMonitor->addColumn(QStringLiteral("url"), QStringLiteral("Zieladresse"), 150);
    GridMonitor->addColumn(QStringLiteral("state"), QStringLiteral("Status"), 100);
    GridMonitor->addColumn(QStringLiteral("received"), QStringLiteral("Empfangen"), 80);
    GridMonitor->addColumn(QStringLiteral("total"), QStringLiteral("Gesamt"), 80);
    GridMonitor->addColumn(QStringLiteral("progress"), QStringLiteral("Fortschritt"), 60);
    GridMonitor->addColumn(QStringLiteral("retry"), QStringLiteral("Versuche"), 60);
    GridMonitor->addColumn(QStringLiteral("started"), QStringLiteral("Gestartet"), 120);
    // The widths are those of the original's small font; ours must still show the headers,
    // twelve-digit article numbers, large byte counts and whole time stamps.
    const GridModel* g = GridMonitor->grid();
    // Each column is first fitted to its header; the sample texts below then widen the columns
    // whose contents can be longer.
    for (int c = 0; c < g->colCount(); ++c)
        GridMonitor->ensureColumnFits(c);
    GridMonitor->ensureColumnFits(g->colIndex(QStringLiteral("activity")), QStringLiteral("Counter"));
    GridMonitor->ensureColumnFits(g->colIndex(QStringLiteral("article")), QStringLiteral("000000000000"));
    GridMonitor->ensureColumnFits(g->colIndex(QStringLiteral("state")), QStringLiteral("Empfange Daten"));
    GridMonitor->ensureColumnFits(g->colIndex(QStringLiteral("received")), QStringLiteral("0000000000"));
    GridMonitor->ensureColumnFits(g->colIndex(QStringLiteral("total")), QStringLiteral("0000000000"));
    GridMonitor->ensureColumnFits(g->colIndex(QStringLiteral("progress")), QStringLiteral("100 %"));
    GridMonitor->ensureColumnFits(g->colIndex(QStringLiteral("started")), QStringLiteral("00.00.0000 00:00:00"));
    // The window grows to the columns' total width, and that size becomes the design size used for
    // centring and as the default.
    if (GridMonitor->columnsWidth() > width())
        resize(GridMonitor->columnsWidth(), height());
    m_designSize = size();
    // The address column's fitted width is the least width placeControls will ever give it.
    m_urlWidth = GridMonitor->columnWidth(g->colIndex(QStringLiteral("url")));
    s_SetRedraw(GridMonitor, true);

    // Placement, in twips as the settings file keeps it.
    const double tx = f_TwipsPerPixelX();
    const double ty = f_TwipsPerPixelY();
    const QString state = readMonitor(QStringLiteral("form_state"));
    m_savedState = 0;
    // A missing or non-numeric value leaves the state at 0.
    if (f_IsNonNegativeLong(state)) {
        const qint32 s = f_ToLong(state);
        // A minimised monitor comes back normal.
        m_savedState = (s == 2) ? 2 : 0;
    }
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
    const QSize design = size();
    const QString top = readMonitor(QStringLiteral("form_top"));
    const QString left = readMonitor(QStringLiteral("form_left"));
    // A missing or non-numeric position centres the design size on the primary screen; saved twips
    // are divided by twips per pixel, e.g. 1500 twips at 15 per pixel gives 100 pixels.
    const int y = f_IsLong(top) ? int(std::lround(f_ToLong(top) / ty)) : screen.height() / 2 - design.height() / 2;
    const int x = f_IsLong(left) ? int(std::lround(f_ToLong(left) / tx)) : screen.width() / 2 - design.width() / 2;
    move(x, y);
    const QString width = readMonitor(QStringLiteral("form_width"));
    const QString height = readMonitor(QStringLiteral("form_height"));
    QSize sz = design;
    if (f_IsNonNegativeLong(width))
        sz.setWidth(int(std::lround(f_ToLong(width) / tx)));
    if (f_IsNonNegativeLong(height))
        sz.setHeight(int(std::lround(f_ToLong(height) / ty)));
    resize(sz);
    // A place saved on a larger screen comes back inside this one's free area.
    s_KeepWindowOnScreen(this);
    // The settings object is given the place as it stands after loading.
    g_INIData.noteStartValues(kSection, placeValues());

    // Old panels are deleted first, so a second Form_Load does not add a second set.
    while (!m_panels.isEmpty())
        delete m_panels.takeLast();
    for (const PanelDef& p : kPanels) {
        auto* l = new QLabel(StatusBar);
        l->setObjectName(QString::fromLatin1(p.key));
        l->setMinimumWidth(p.minWidth);
        StatusBar->addWidget(l, p.minWidth);
        m_panels << l;
    }

    // The timer starts only after the panels exist, so the first tick already finds all five.
    TimerMonitorUpdate->start();
    placeControls();
}

// The status bar sits at the bottom at its hinted height and the grid fills the rest; a zero or
// negative area leaves the grid's geometry as it was.
void frmMonitor::placeControls()
{
    const int sbh = StatusBar->sizeHint().height();
    StatusBar->setGeometry(0, height() - sbh, width(), sbh);
    const int w = width();
    const int h = height() - sbh;
    if (w > 0 && h > 0)
        GridMonitor->setGeometry(0, 0, w, h);
    // Room the columns do not need goes to the addresses, which are the longest texts.
    const int url = GridMonitor->grid()->colIndex(QStringLiteral("url"));
    if (url >= 0 && m_urlWidth > 0) {
        // E.g. with the other columns 700 pixels wide and a window 880 wide, the address column
        // gets the larger of its fitted width and 180.
        const int others = GridMonitor->columnsWidth() - GridMonitor->columnWidth(url);
        GridMonitor->setColumnWidth(url, qMax(m_urlWidth, w - others));
    }
}

void frmMonitor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

void frmMonitor::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}

// The timer stops first, so no tick touches the grid while the window closes and is deleted.
void frmMonitor::Form_Unload()
{
    TimerMonitorUpdate->stop();
    // One replacement of the file for the window's place, not one for each key.
    g_INIData.setValues(kSection, placeValues());
}

// Position and size come from s_GetWorkArea rounded to whole numbers, in the form Form_Load reads
// back; state 1 is minimised, 2 maximised, 0 otherwise.
QList<std::pair<QString, QString>> frmMonitor::placeValues() const
{
    float left = 0, top = 0, width = 0, height = 0;
    s_GetWorkArea(this, left, top, width, height);
    const auto number = [](double value) { return QString::number(qint64(std::llround(value))); };
    const int state = isMinimized() ? 1 : (isMaximized() ? 2 : 0);
    return {{QStringLiteral("form_top"), number(top)},
            {QStringLiteral("form_left"), number(left)},
            {QStringLiteral("form_width"), number(width)},
            {QStringLiteral("form_height"), number(height)},
            {QStringLiteral("form_state"), QString::number(state)}};
}

// Does nothing without an open monitor. Row i always stands for channel i, and the row count
// follows the channel count. Once the queue has been released, no record is read, every row shows
// as idle and the queue counts are 0.
void s_ShowState()
{
    frmMonitor* m = frmMonitor::instance();
    if (!m)
        return;
    try {
        GridModel* g = m->GridMonitor->grid();
        const ChannelMonitorView* view = channelMonitorView();
        const bool queueAlive = !g_DLbuffer.released();
        const int channels = view ? qMax(0, view->channelCount()) : 0;
        g->setRowCount(channels);
        for (int i = 0; i < channels; ++i) {
            const ChannelMonitorRow ch = view->channelRow(i);
            g->setCellText(i, QStringLiteral("port"), QString::number(i));
            std::shared_ptr<clsDLfile> rec;
            // A key whose record has gone (a stop emptied the queue) shows as an idle channel.
            if (!ch.key.isEmpty() && queueAlive && g_DLbuffer->Exists(ch.key))
                rec = g_DLbuffer->Item(ch.key);
            if (!rec) {
                for (int c = 1; c < g->colCount(); ++c)
                    g->setCellText(i, c, QString());
                continue;
            }
            // A chunked answer announces no total, so both the total and the percentage stay
            // blank.
            if (ch.chunked) {
                g->setCellText(i, QStringLiteral("total"), QString());
                g->setCellText(i, QStringLiteral("progress"), QString());
            } else {
                g->setCellText(i, QStringLiteral("total"), QString::number(rec->DownloadSize));
                g->setCellText(i, QStringLiteral("progress"), f_ProgressText(rec->DownloadedBytes, rec->DownloadSize));
            }
            g->setCellText(i, QStringLiteral("received"), QString::number(rec->DownloadedBytes));
            g->setCellText(i, QStringLiteral("url"), ch.url);
            g->setCellText(i, QStringLiteral("state"), ch.stateText);
            // Retries show only once there has been one.
            g->setCellText(i, QStringLiteral("retry"), rec->RetryCount != 0 ? QString::number(rec->RetryCount) : QString());
            g->setCellText(i, QStringLiteral("started"), stamp(rec->TimeStarted));
            g->setCellText(i, QStringLiteral("activity"), f_TransferModeLabel(rec->TransferMode));
            // A transfer without an article number must not show the one before it.
            g->setCellText(i, QStringLiteral("article"), rec->ArticleNo);
        }

        const TransferEngine* engine = transferEngine();
        const qint32 busy = engine ? engine->f_CountOpenHTTPPorts() : 0;
        const qint32 buffered = queueAlive ? g_DLbuffer->CountBuffer() : 0;
        const qint32 finished = queueAlive ? g_DLbuffer->CountFinishedKeys() : 0;
        const qint32 errors = g_ErrorPool.released() ? 0 : g_ErrorPool->CountCriticalErrors();
        // The text is set only when it changed, sparing a repaint of each panel on every 10 ms
        // tick.
        const auto setPanel = [m](const char* key, const QString& text) {
            if (QLabel* l = m->panel(QString::fromLatin1(key)); l && l->text() != text)
                l->setText(text);
        };
        setPanel("channels", QStringLiteral("Belegte Kanäle: ") + QString::number(busy));
        // Records still to load are all queued records minus those whose answers wait in the
        // finished list, e.g. 7 queued with 3 finished shows 4 to load and 3 to parse.
        setPanel("buffer", QStringLiteral("Zu laden: ") + QString::number(buffered - finished));
        setPanel("parse", QStringLiteral("Zu parsen: ") + QString::number(finished));
        setPanel("error", QStringLiteral("Fehler: ") + QString::number(errors));
        setPanel("time", Clock::now().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    } catch (const std::exception& e) {
        RuntimeError err;
        err.description = QString::fromLocal8Bit(e.what());
        s_HandleRuntimeError(QStringLiteral("s_ShowState"), QString(), err);
    }
}
