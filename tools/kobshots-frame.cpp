// Shows the event log window, the debug-report dialog, the transfer monitor and a balloon
// tooltip with sample data and saves a picture of each into the folder given as the first
// argument. Run it under an X server (tools/screenshots-frame.sh uses Xvfb).
#include "common/CTooltip.h"
#include "common/TooltipBalloon.h"
#include "common/files.h"
#include "common/window.h"
#include "core/clsErrorPool.h"
#include "frame/frmErrorLog.h"
#include "frame/frmPostDebugReport.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "platform/messagebox.h"
#include "transfer/ChannelMonitorView.h"
#include "transfer/clsDLbuffer.h"
#include "transfer/frmMonitor.h"
#include "transfer/transferkinds.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The folder every picture is written to; main sets it from the first argument (else the current
// folder) before any save can run.
QString g_outDir;

// The screen area of a window (and anything drawn over it), as the X server shows it.
void save(QWidget* w, const QString& name, const QRect& extra = QRect())
{
    // Lets pending paints and geometry changes reach the screen before it is grabbed.
    QApplication::processEvents();
    QRect area = w->frameGeometry();
    if (!extra.isNull())
        area = area.united(extra);
    // Adds 8 pixels on every side so the frame's edge is included; a frame at 100,100 of 400x300
    // is grabbed as 92,92 of 416x316.
    area.adjust(-8, -8, 8, 8);
    // Window 0 grabs the screen itself, so whatever lies over the area is included, such as the
    // balloon tip in the extra rectangle.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString path = g_outDir + QLatin1Char('/') + name;
    shot.save(path);
    std::printf("%s\n", qPrintable(path));
}

// Runs act once the window shows; the callers wait for their windows themselves.
template <class W>
void whenShown(std::function<W*()> find, std::function<void(W*)> act)
{
    // The timer has no parent; it polls every 50 ms until find returns a visible window, then
    // removes itself with deleteLater.
    auto* t = new QTimer;
    t->setInterval(50);
    QObject::connect(t, &QTimer::timeout, [t, find, act] {
        if (W* w = find(); w && w->isVisible()) {
            t->stop();
            t->deleteLater();
            // Gives the found window 300 ms to lay itself out and paint before act runs.
            QTimer::singleShot(300, [w, act] { act(w); });
        }
    });
    t->start();
}

// A fixed channel list for the transfer monitor; QList::value gives a default row for any channel
// outside the list.
class SampleChannels final : public ChannelMonitorView {
public:
    int channelCount() const override { return int(rows.size()); }
    ChannelMonitorRow channelRow(int channel) const override { return rows.value(channel); }
    QList<ChannelMonitorRow> rows;
};

// Answers every message box with OK, so no dialog waits for a click.
class AnswerOK final : public MessageService {
public:
    int show(const QString&, int, const QString&) override { return vbOK; }
};

// Adds a transfer to the download buffer and sets its progress by hand; it started three seconds
// ago, so the monitor has elapsed time to show. The buffer's key is returned for the monitor row.
QString queued(qint32 mode, const QString& article, qint32 received, qint32 size, qint16 retries)
{
    const QString key = g_DLbuffer->Add(QStringLiteral("https://api.ebay.com/ws/api.dll"), mode, article, QString(), 0,
                                        QString(), QString(), 0, 0, 0);
    const auto rec = g_DLbuffer->Item(key);
    rec->DownloadedBytes = received;
    rec->DownloadSize = size;
    rec->RetryCount = retries;
    rec->TimeStarted = datevalue::fromDateTime(QDateTime::currentDateTime().addSecs(-3));
    return key;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    g_outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(g_outDir);
    QTemporaryDir data;
    // Settings and the INI file live in a temporary folder, so the user's own are never touched;
    // the trailing slash matters because file names are appended directly.
    g_DataPath = data.path() + QLatin1Char('/');
    g_INIFile = g_DataPath + QStringLiteral("kobrinta.ini");
    g_VersionString = QStringLiteral("4.1.0 FINAL");
    AnswerOK boxes;
    setMessageService(&boxes);
    f_WriteINIValue(QStringLiteral("user"), QStringLiteral("email"), QStringLiteral("kunde@beispiel.de"), g_INIFile);

    // The event log of a search that went wrong, and the dialog behind "&Problembehandlung".
    g_ErrorPool->Add(QStringLiteral("Die Suche ergab zu viele Treffer, bitte die Suche eingrenzen."), MSGTYPE_INFO);
    g_ErrorPool->Add(QStringLiteral("Artikel existiert nicht mehr"), MSGTYPE_WARNING, QStringLiteral("325981234567"));
    g_ErrorPool->Add(QStringLiteral("Leere Seite empfangen"), MSGTYPE_ERROR, QStringLiteral("123456789012"));
    g_ErrorPool->RequestDebugReport(QStringLiteral("<answer/>"), QString(), QStringLiteral("123456789012"), 0);
    g_ErrorPool->Add(QStringLiteral("Während der eBay Wartungsarbeiten (Di 2-6 Uhr) kann es zu Störungen kommen!"),
                     MSGTYPE_WARNING, QString(), -1);
    // Inside the first callback, the watcher for the debug-report dialog is set up before the
    // click that opens it, so its poll is already running when the dialog appears.
    whenShown<frmErrorLog>([] { return frmErrorLog::instance(); }, [](frmErrorLog* w) {
        save(w, QStringLiteral("frmErrorLog.png"));
        whenShown<frmPostDebugReport>([] { return frmPostDebugReport::instance(); }, [](frmPostDebugReport* d) {
            save(d, QStringLiteral("frmPostDebugReport.png"));
            d->cmdClose->click();
        });
        w->cmdDebugReport->click();
        w->cmdCancel->click();
    });
    frmErrorLog::s_ShowErrorLog(nullptr);

    // The transfer monitor with a few busy channels.
    SampleChannels channels;
    // The empty third row is an idle channel between busy ones; the second shows 199 of 200 bytes
    // after two retries, the first a quarter (51200 of 204800).
    channels.rows = {
        {queued(TM_FINDING_API, QString(), 51200, 204800, 0), QStringLiteral("https://svcs.ebay.com/services/search/FindingService/v1"),
         QStringLiteral("Empfange Daten"), false},
        {queued(TM_PICTURE, QStringLiteral("325981234567"), 199, 200, 2), QStringLiteral("https://i.ebayimg.com/images/g/abc/s-l225.jpg"),
         QStringLiteral("Empfange Daten"), false},
        {QString(), QString(), QString(), false},
        {queued(TM_UPLOAD, QString(), 0, 0, 0), QStringLiteral("http://127.0.0.1/report.php"), QStringLiteral("Verbinde"), false},
    };
    g_ErrorPool->Clear();
    g_ErrorPool->Add(QStringLiteral("x"), MSGTYPE_ERROR);
    setChannelMonitorView(&channels);
    // Wide enough for the whole addresses.
    f_WriteINIValue(QStringLiteral("monitor"), QStringLiteral("form_width"),
                    QString::number(std::lround(1240 * f_TwipsPerPixelX())), g_INIFile);
    f_WriteINIValue(QStringLiteral("monitor"), QStringLiteral("form_left"), QString::number(std::lround(16 * f_TwipsPerPixelX())), g_INIFile);
    f_WriteINIValue(QStringLiteral("monitor"), QStringLiteral("form_top"), QString::number(std::lround(100 * f_TwipsPerPixelY())), g_INIFile);
    frmMonitor* monitor = frmMonitor::s_ShowMonitor();
    // After 500 ms the monitor state is refreshed, then saved and closed.
    QTimer::singleShot(500, [monitor] {
        s_ShowState();
        save(monitor, QStringLiteral("frmMonitor.png"));
        monitor->close();
    });
    // This local loop runs for 800 ms, long enough for the 500 ms timer above to save and close
    // the monitor before the tooltip part is set up; app.exec has not started yet.
    QEventLoop wait;
    QTimer::singleShot(800, &wait, &QEventLoop::quit);
    wait.exec();

    // A balloon tip over a tool window.
    QWidget tool;
    tool.setWindowTitle(QStringLiteral("Ergebnisliste"));
    tool.setGeometry(200, 200, 420, 120);
    auto* l = new QLabel(QStringLiteral("Mauszeiger hier ruhen lassen"), &tool);
    l->setGeometry(10, 10, 400, 30);
    tool.show();
    CTooltip tip;
    tip.setStyle(1);
    tip.setTitle(QStringLiteral("Apple iPhone 13 128GB Mitternacht"));
    tip.setIcon(TTI_INFO);
    tip.setTipText(QStringLiteral("Restzeit: 2T 04:13:55\nGebote: 7\nVersand: 4,99 EUR (Deutschland)"));
    tip.setDelayTime(50);
    tip.Create(&tool);
    // The tooltip reacts to the pointer entering and moving over the window, so these events are
    // sent at 60,40 inside the tool window.
    QTimer::singleShot(300, [&tool] {
        const QPoint local(60, 40);
        QEnterEvent enter(local, local, tool.mapToGlobal(local));
        QCoreApplication::sendEvent(&tool, &enter);
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(tool.mapToGlobal(local)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&tool, &move);
    });
    // At 900 ms the faked hover is 600 ms old, well past the tip's 50 ms delay; the grab takes in
    // the tip window's frame as well as the tool window.
    QTimer::singleShot(900, [&tool, &tip] {
        save(&tool, QStringLiteral("CTooltip.png"), tip.tipWindow()->frameGeometry());
        QApplication::quit();
    });
    return app.exec();
}
