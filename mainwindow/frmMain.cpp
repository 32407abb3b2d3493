#include "mainwindow/frmMain.h"

#include "common/files.h"
#include "core/inetlog.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "frame/placeholders.h"
#include "core/runtimeerror.h"
#include "frame/startup.h"
#include "search/frmCategory.h"
#include "transfer/HTTPChannelPool.h"
#include "transfer/TransferEngine.h"
#include "transfer/frmMonitor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>

namespace {

QPointer<frmMain> g_main;

// The banner pictures are drawn here; the program ships no design-time pictures.
QPixmap bannerPicture(const QString& text, const QColor& from, const QColor& to)
{
    QPixmap pm(468, 60);
    QPainter p(&pm);
    QLinearGradient g(0, 0, pm.width(), 0);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(24);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, text);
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

QTimer* makeTimer(QObject* parent, const char* name, int intervalMs, bool singleShot)
{
    auto* t = new QTimer(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(intervalMs);
    t->setSingleShot(singleShot);
    return t;
}

} // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    g_main = this;
    Form_Load();
}

frmMain::~frmMain()
{
    // Before the window's own parts go: the engine and its channels still point at them.
    delete m_engine;
    m_engine = nullptr;
}

HTTPChannelPool* frmMain::HTTPChannel() const
{
    return m_engine ? dynamic_cast<HTTPChannelPool*>(m_engine->channels()) : nullptr;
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

void frmMain::s_ShowStatusText(const QString& text)
{
    m_status->setText(text);
}

void frmMain::s_SetStopButton(bool enabled)
{
    ::s_SetStopButton(enabled);
}

void frmMain::Form_Load()
{
    setWindowTitle(QStringLiteral("Kobrinta"));

    m_toolbar = addToolBar(QStringLiteral("Toolbar"));
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_stop = m_toolbar->addAction(QStringLiteral("Stop"));
    m_stop->setObjectName(QStringLiteral("stop"));
    m_stop->setToolTip(QStringLiteral("Abbrechen"));
    m_stop->setEnabled(false);
    // Esc works only while the button is enabled, as the action's shortcut.
    m_stop->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(m_stop, &QAction::triggered, this, &frmMain::STOPclick);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    statusBar()->addWidget(m_status, 1);
    // A double-click anywhere on the status bar opens the transfer monitor; the panels pass
    // their clicks on to it.
    statusBar()->installEventFilter(this);

    // Intervals of the clock-driven work that later fills these timers: remaining time each
    // second, the reminder check every ten seconds, thumbnails shortly after scrolling stops.
    Timer_Countdown = makeTimer(this, "Timer_Countdown", 1000, false);
    Timer_Reminder = makeTimer(this, "Timer_Reminder", 10000, false);
    Timer_ThumbLoadScrollDelay = makeTimer(this, "Timer_ThumbLoadScrollDelay", 300, true);
    // No interval until the first transfer starts.
    Timer_Timeoutcheck = makeTimer(this, "Timer_Timeoutcheck", 0, false);

    m_engine = new TransferEngine(this);
    m_engine->setChannels(std::make_unique<HTTPChannelPool>(Timer_Timeoutcheck));
    m_engine->setUi(this);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    auto* column = new QVBoxLayout(central);
    auto* banner = new QGridLayout;
    imgSponsor = new QLabel(central);
    imgSponsor->setObjectName(QStringLiteral("imgSponsor"));
    imgSponsor->setFixedSize(468, 60);
    lblSponsorFrame = new QLabel(central);
    lblSponsorFrame->setObjectName(QStringLiteral("lblSponsorFrame"));
    lblSponsorFrame->setFixedSize(468, 60);
    lblSponsorFrame->setCursor(Qt::PointingHandCursor);
    lblSponsorFrame->installEventFilter(this);
    // Both in one cell: the label lies over the picture and takes its clicks.
    banner->addWidget(imgSponsor, 0, 0);
    banner->addWidget(lblSponsorFrame, 0, 0);
    column->addLayout(banner);
    column->addStretch(1);
    setCentralWidget(central);

    imgMoltaro = hiddenPicture(central, "imgMoltaro", bannerPicture(QStringLiteral("Moltaro+"), QColor(0x1f, 0x4e, 0x9a), QColor(0x5b, 0x8f, 0xd9)));
    imgFennrik = hiddenPicture(central, "imgFennrik", bannerPicture(QStringLiteral("Fennrik"), QColor(0x2e, 0x7d, 0x32), QColor(0x81, 0xc7, 0x84)));
    imgLumarek = hiddenPicture(central, "imgLumarek", bannerPicture(QStringLiteral("Lumarek"), QColor(0xb2, 0x4a, 0x00), QColor(0xf5, 0x9e, 0x42)));

    resize(900, 600);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblSponsorFrame && event->type() == QEvent::MouseButtonRelease) {
        try {
            pending::s_StartBrowser(lblSponsorFrame->property("Tag").toString());
        } catch (const std::exception& ex) {
            s_HandleRuntimeError(QStringLiteral("lblSponsorFrame_Click"), QString(),
                                 RuntimeError{0, QString::fromLocal8Bit(ex.what())});
        }
        return true;
    }
    if (watched == statusBar() && event->type() == QEvent::MouseButtonDblClick) {
        frmMonitor::s_ShowMonitor();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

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
    s_ShowStatusText(QStringLiteral("Programm wird beendet ..."));
    QApplication::setOverrideCursor(Qt::BusyCursor);
    g_Closing = true;
    Timer_Countdown->stop();
    Timer_Reminder->stop();
    Timer_ThumbLoadScrollDelay->stop();
    pending::s_STOPAllInetTranfer(false);
    if (frmCategory* cat = categoryWindow())
        pending::s_KillTree(cat->Tree);
    pending::s_WriteProgramSettings();
    pending::s_SaveWatchDB(false);
    f_AddLogFile(QStringLiteral("----------[Kobrinta CLOSED]----------"));
    s_ReleaseGlobalObjects();
    pending::s_ReleaseMainTooltips();
    s_UnloadAllForms();
}

frmMain* mainWindow()
{
    return g_main.data();
}

void s_ShowStatusText(const QString& text)
{
    if (frmMain* main = mainWindow())
        main->statusPanel()->setText(text);
}

void s_SetStopButton(bool enable)
{
    if (frmMain* main = mainWindow()) {
        main->stopButton()->setEnabled(enable);
        main->repaint();
    }
    if (!enable)
        g_UserCancel = false;
}
