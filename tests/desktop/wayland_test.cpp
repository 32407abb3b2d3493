// The program natively on Wayland, under a headless sway with every window floating, as on a
// stacking desktop where the keyboard stays where the user clicked. What the program shows
// beside its windows (a header's tip, the large picture) belongs to them as pop-ups: no window
// of its own in the compositor's tree, the keyboard left with the program that has it.
// Run by run_wayland.sh;
// the mouse is a virtual pointer (kobwaylandpointer), the keys come from wtype, the other
// program is the terminal foot.
#include "common/CTooltip.h"
#include "common/TooltipBalloon.h"
#include "common/datevalue.h"
#include "common/window.h"
#include "core/globals.h"
#include "core/settings.h"
#include "desktop/WaylandProgram.h"
#include "frame/startup.h"
#include "model/BusyState.h"
#include "mainwindow/ResultGrid.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmThumbView.h"
#include "mainwindow/mainwindowhooks.h"
#include "mainwindow/reminders.h"
#include "model/ResultModel.h"
#include "model/tArticle.h"
#include "model/watchlist.h"
#include "platform/clock.h"
#include "platform/MessageBoxDialog.h"
#include "platform/instancelock.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "support/DialogDriver.h"
#include "support/EventPump.h"
#include "support/FreshProgram.h"
#include "support/RecordingMessageService.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMutex>
#include <QProcess>
#include <QScreen>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QPointer>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

#include <xcb/xcb.h>

#include <unistd.h>

namespace {

class Wayland : public WaylandProgram {
protected:
    void TearDown() override
    {
        if (keyHolder.state() == QProcess::Running) {
            keyHolder.kill();
            keyHolder.waitForFinished(3000);
        }
        WaylandProgram::TearDown();
    }

    // The program started, its main window on the desktop.
    frmMain* start()
    {
        if (Main(QString()) != MainStatus::Running)
            return nullptr;
        frmMain* main = mainWindow();
        if (!pumpUntil([&] { return main->windowHandle() && main->windowHandle()->isExposed() && mainView().pid; }, kWaitMs))
            return nullptr;
        // Where the desktop leaves it, at the size it gave.
        const View view = settled([] { return mainView(); });
        if (!pumpUntil([&] { return main->size() == view.content.size(); }, kWaitMs))
            return nullptr;
        return main;
    }
    // The window view() finds, once the desktop has stopped moving it: sway moves a window
    // that has just come once more (when it gives it its title bar). No window: no pid.

    // Another program, in front with the keyboard: a terminal that writes what is typed into it.
    bool startKeyHolder()
    {
        typed = QDir::tempPath() + QStringLiteral("/typed.txt");
        QFile::remove(typed);
        keyHolder.start(QStringLiteral("foot"), {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("cat > '%1'").arg(typed)});
        if (!pumpUntil([] { return Sway::focusedAppId() == QLatin1String("foot"); }, kWaitMs))
            return false;
        // Beside the program's window, not over it: the mouse must reach the program.
        Sway::msg({QStringLiteral("[app_id=\"foot\"] resize set 400 60")});
        Sway::msg({QStringLiteral("[app_id=\"foot\"] move position 0 700")});
        const bool placed = pumpUntil(
            [] {
                for (const View& v : Sway::views())
                    if (v.appId == QLatin1String("foot"))
                        return v.content.width() <= 400 && v.content.y() >= 700;
                return false;
            },
            kWaitMs);
        return placed && Sway::focusedAppId() == QLatin1String("foot");
    }
    // The key holder's window as the desktop has it (pid 0 when there is none).
    static View keyHolderView()
    {
        for (const View& v : Sway::views())
            if (v.appId == QLatin1String("foot"))
                return v;
        return View{};
    }
    // Types a line into whatever has the keyboard; true when it reached the terminal.
    bool typeReachesKeyHolder(const QString& text)
    {
        if (!type({text + QLatin1Char('\n')}))
            return false;
        return pumpUntil(
            [&] {
                QFile f(typed);
                return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(text);
            },
            5000);
    }

    // The main window put into the tray by its button.
    bool toTray(frmMain* main)
    {
        QWidget* button = main->TBmain->widgetForAction(main->mainButton(QStringLiteral("tray")));
        const View view = settled([] { return mainView(); });
        // The button is where the window's layout at the size the desktop gave puts it.
        return button && pumpUntil([&] { return main->size() == view.content.size(); }, kWaitMs) &&
               mouse.click(onDesktop(view, button, button->rect().center())) &&
               pumpUntil([&] { return !main->isVisible() && main->trayIcon()->isVisible() && !mainView().pid; }, kWaitMs);
    }
    // Where sway's panel shows the program's icon: the panel sits at the top, the icon at its
    // right end. Null without a panel.
    static QPoint trayIconOnDesktop()
    {
        const QJsonArray workspaces = QJsonDocument::fromJson(Sway::msg({QStringLiteral("-t"), QStringLiteral("get_workspaces")})).array();
        const int bar = workspaces.isEmpty() ? 0 : workspaces.first().toObject().value(QStringLiteral("rect")).toObject().value(QStringLiteral("y")).toInt();
        return bar > 0 ? QPoint(1366 - bar / 2, bar / 2) : QPoint();
    }

    QProcess keyHolder;
    QString typed;
};

void listArticles(frmMain* main, int rows)
{
    ResultModel* m = main->iGrid->resultModel();
    m->clear();
    m->setRowCount(rows);
    for (int r = 1; r <= rows; ++r) {
        tArticle a;
        a.ArticleNo = QString::number(110000000000 + r);
        a.ArticleName = QStringLiteral("Lampe %1").arg(r);
        a.Price = 12.5;
        a.AuctionType = 1;
        a.PictureKind = 2;
        // Nobody answers there: the preview keeps its loading picture.
        a.ThumbURL = QStringLiteral("http://127.0.0.1:9/bild%1.jpg").arg(r);
        m->s_DisplayArticleDataInGrid(r, a);
    }
}

// A watched article with its reminder on, ending in ten minutes, within the reminder's lead.
void watchedWithReminder(const QString& number, const QString& name)
{
    g_RemindDefault = 30;
    tArticle a;
    a.ArticleNo = number;
    a.ArticleName = name;
    a.EndTime = datevalue::fromDateTime(Clock::now()) + 10.0 / 1440;
    a.Remind = true;
    s_AddItemRecordsetByAD(a);
}

// Three articles listed with their thumbnails shown, the large picture on: the grid.
ResultGrid* thumbnailsListed(frmMain* main)
{
    g_LoadXXLPic = true;
    listArticles(main, 3);
    ResultGrid* grid = main->iGrid;
    grid->showColumn(g_ColThumb - 1);
    return grid;
}

TEST_F(Wayland, HeaderTipIsAPopupAndLeavesTheKeyboardWithTheOtherProgram)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    listArticles(main, 3);
    ASSERT_TRUE(startKeyHolder());
    ASSERT_TRUE(typeReachesKeyHolder(QStringLiteral("vorher")));

    // The mouse rests on the title column's header.
    QHeaderView* header = main->iGrid->horizontalHeader();
    const int section = header->visualIndex(g_ColArticleName - 1);
    const QPoint at(header->sectionViewportPosition(g_ColArticleName - 1) + header->sectionSize(g_ColArticleName - 1) / 2,
                    header->height() / 2);
    ASSERT_GE(section, 0);
    const View view = mainView();
    ASSERT_TRUE(mouse.moveTo(onDesktop(view, header->viewport(), at - QPoint(6, 0))));
    ASSERT_TRUE(mouse.moveTo(onDesktop(view, header->viewport(), at)));
    CTooltip* tip = main->headerTooltip();
    ASSERT_TRUE(pumpUntil([&] { return tip->tipWindow() && tip->tipWindow()->isVisible(); }, kWaitMs))
        << "no tip while another program has the keyboard; text '" << tip->TipText().toStdString() << "' view "
        << view.content.x() << "," << view.content.y() << " " << view.content.width() << "x" << view.content.height()
        << " window " << main->width() << "x" << main->height() << " header at " << header->viewport()->mapTo(main, at).x()
        << "," << header->viewport()->mapTo(main, at).y() << " underMouse " << header->viewport()->underMouse();
    EXPECT_FALSE(tip->TipText().isEmpty());
    EXPECT_TRUE(pumpUntil([&] { return tip->tipWindow()->windowHandle()->isExposed(); }, kWaitMs)) << "the tip is not drawn";

    // The keys still go to the other program; the desktop, which has handled the tip before
    // these keys, shows no window of its own for it.
    EXPECT_TRUE(typeReachesKeyHolder(QStringLiteral("nachher")));
    EXPECT_EQ(Sway::viewsOf(getpid()).size(), 1);
    EXPECT_EQ(Sway::focusedAppId(), QStringLiteral("foot"));
    EXPECT_TRUE(tip->tipWindow()->isVisible());
}

namespace {
// The mouse moved away from the large picture as a hand moves on over the grid, rather than
// jumping once: a pixel further each half second, until the picture goes (true) or the limit.
bool movedAwayThePreviewGoes(Mouse& mouse, QPoint away)
{
    if (!mouse.moveTo(away))
        return false;
    QElapsedTimer moved;
    moved.start();
    int step = 0;
    return pumpUntil(
        [&] {
            if (frmThumbView::loaded() == nullptr)
                return true;
            if (moved.hasExpired(500)) {
                mouse.moveTo(away + QPoint(0, -(++step % 4)));
                moved.start();
            }
            return false;
        },
        kWaitMs);
}
} // namespace

TEST_F(Wayland, LargePictureIsAPopupOverItsCellAndClosesWhenTheMouseLeaves)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    ResultGrid* grid = thumbnailsListed(main);
    const QRect cell = grid->visualRect(grid->resultModel()->index(1, g_ColThumb - 1));
    ASSERT_TRUE(cell.isValid());
    const View view = mainView();
    ASSERT_TRUE(mouse.moveTo(onDesktop(view, grid->viewport(), cell.center() + QPoint(0, grid->rowHeight(0)))));
    ASSERT_TRUE(mouse.moveTo(onDesktop(view, grid->viewport(), QPoint(cell.left() + 4, cell.center().y()))));
    ASSERT_TRUE(pumpUntil([] { return frmThumbView::loaded() && frmThumbView::loaded()->isVisible(); }, kWaitMs))
        << "no preview over the thumbnail";
    frmThumbView* preview = frmThumbView::loaded();
    EXPECT_TRUE(pumpUntil([&] { return preview->windowHandle()->isExposed(); }, kWaitMs)) << "the preview is not drawn";
    // The desktop configured the picture (it is exposed) and so made it what it is.
    EXPECT_EQ(Sway::viewsOf(getpid()).size(), 1) << "the preview opened as a window of its own";

    // The mouse moves on within the picture, then away over the grid: the preview goes.
    ASSERT_TRUE(mouse.moveTo(onDesktop(view, grid->viewport(), QPoint(cell.left() + 8, cell.center().y() + 2))));
    pumpFor(200);
    EXPECT_NE(frmThumbView::loaded(), nullptr);
    EXPECT_TRUE(movedAwayThePreviewGoes(mouse, onDesktop(view, grid->viewport(), QPoint(grid->viewport()->width() - 20, grid->viewport()->height() - 10))))
        << "the preview stayed";
}

// Moved off briskly, the first move already outside the picture: the picture never saw the
// mouse, so no leaving of its own tells; the grid's move closes it, or, gone to another
// program's window, the grid's leaving.
TEST_F(Wayland, TheLargePictureGoesWithTheFirstMoveOffIt)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    ResultGrid* grid = thumbnailsListed(main);
    ASSERT_TRUE(startKeyHolder());
    const View other = keyHolderView();
    ASSERT_TRUE(other.pid);
    const QRect cell = grid->visualRect(grid->resultModel()->index(0, g_ColThumb - 1));
    ASSERT_TRUE(cell.isValid());
    const View view = mainView();
    const QRect title = grid->visualRect(grid->resultModel()->index(2, g_ColArticleName - 1));
    const struct {
        const char* where;
        QPoint at;
    } aways[] = {{"over another row's title, far from the picture", onDesktop(view, grid->viewport(), title.center())},
                 {"over the other program's window", other.content.center()}};
    for (const auto& away : aways) {
        SCOPED_TRACE(away.where);
        ASSERT_TRUE(mouse.moveTo(onDesktop(view, grid->viewport(), cell.center() + QPoint(0, 2 * grid->rowHeight(0)))));
        ASSERT_TRUE(mouse.moveTo(onDesktop(view, grid->viewport(), QPoint(cell.left() + 4, cell.center().y()))));
        ASSERT_TRUE(pumpUntil([] { return frmThumbView::loaded() && frmThumbView::loaded()->windowHandle()->isExposed(); }, kWaitMs))
            << "no preview over the thumbnail";
        ASSERT_TRUE(mouse.moveTo(away.at));
        EXPECT_TRUE(pumpUntil([] { return frmThumbView::loaded() == nullptr; }, kWaitMs)) << "the preview stayed";
    }
}

// The mouse rests on a thumbnail for less than the hover time and goes on to another program's
// window: no picture opens for the thumbnail left (it would pop up once the program has the
// keyboard again).
TEST_F(Wayland, TheLargePictureNeverOpensForAThumbnailThePointerLeft)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    ResultGrid* grid = thumbnailsListed(main);
    ASSERT_TRUE(startKeyHolder());
    const View other = keyHolderView();
    ASSERT_TRUE(other.pid);
    const QRect cell = grid->visualRect(grid->resultModel()->index(0, g_ColThumb - 1));
    const View view = mainView();
    ASSERT_TRUE(mouse.moveTo(onDesktop(view, grid->viewport(), cell.center() + QPoint(0, 2 * grid->rowHeight(0)))));
    ASSERT_TRUE(pumpUntil([&] { return grid->viewport()->underMouse(); }, kWaitMs));
    ASSERT_TRUE(mouse.moveTo(onDesktop(view, grid->viewport(), QPoint(cell.left() + 4, cell.center().y()))));
    ASSERT_TRUE(mouse.moveTo(other.content.center()));
    // The hover time has run out.
    ASSERT_TRUE(pumpUntil([&] { return !main->Timer_XXLpic->isActive() && !grid->viewport()->underMouse(); }, kWaitMs));
    pumpFor(200);
    EXPECT_EQ(frmThumbView::loaded(), nullptr) << "a picture opened for the thumbnail left";
}

// What the compositor shows of the desktop's rectangle r: its own picture, not the program's.
QImage onScreen(const QRect& r)
{
    QProcess grim;
    grim.start(QStringLiteral("grim"), {QStringLiteral("-g"),
                                        QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()),
                                        QStringLiteral("-")});
    if (!grim.waitForFinished(10000) || grim.exitCode() != 0)
        return QImage();
    return QImage::fromData(grim.readAllStandardOutput(), "PNG");
}

// Text drawn in a cell shows as dark pixels on its light background, in whatever font.
bool hasText(const QImage& cell)
{
    int dark = 0;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
            dark += qGray(cell.pixel(x, y)) < 100;
    return dark >= 8;
}

TEST_F(Wayland, ASearchAfterTheLargePictureIsDrawnOnTheScreen)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    ResultGrid* grid = thumbnailsListed(main);

    // The user rests the mouse on a thumbnail until the large picture opens, then moves on.
    const QRect thumb = grid->visualRect(grid->resultModel()->index(1, g_ColThumb - 1));
    ASSERT_TRUE(thumb.isValid());
    const View view = mainView();
    ASSERT_TRUE(mouse.moveTo(onDesktop(view, grid->viewport(), thumb.center() + QPoint(0, grid->rowHeight(0)))));
    ASSERT_TRUE(mouse.moveTo(onDesktop(view, grid->viewport(), QPoint(thumb.left() + 4, thumb.center().y()))));
    ASSERT_TRUE(pumpUntil([] { return frmThumbView::loaded() && frmThumbView::loaded()->windowHandle()->isExposed(); }, kWaitMs))
        << "no preview over the thumbnail";
    ASSERT_TRUE(mouse.moveTo(onDesktop(view, grid->viewport(), QPoint(thumb.left() + 8, thumb.center().y() + 2))));
    ASSERT_TRUE(movedAwayThePreviewGoes(mouse, onDesktop(view, grid->viewport(), QPoint(grid->viewport()->width() - 20, grid->viewport()->height() - 10))))
        << "the preview stayed";

    // A search: the window busy, more rows listed (as many as the window shows whole in this
    // font, up to eight), the window usable again.
    const int rows = qMin(8, grid->viewport()->height() / grid->rowHeight(0));
    ASSERT_GE(rows, 5) << "the window is too small for more rows than before";
    s_WaitStatus(true, true);
    listArticles(main, rows);
    s_WaitStatus(false, false);
    ASSERT_GE(grid->viewport()->height(), rows * grid->rowHeight(0)) << "the window is too small for the rows";

    // Every row's title is on the screen, also those where the grid was empty before.
    QStringList missing;
    const bool drawn = pumpUntil(
        [&] {
            missing.clear();
            for (int r = 0; r < rows; ++r) {
                const QRect cell = grid->visualRect(grid->resultModel()->index(r, g_ColArticleName - 1))
                                       .intersected(grid->viewport()->rect())
                                       .adjusted(2, 2, -2, -2);
                const QImage shown = onScreen(QRect(onDesktop(view, grid->viewport(), cell.topLeft()), cell.size()));
                if (shown.isNull() || !hasText(shown))
                    missing << QString::number(r + 1);
            }
            return missing.isEmpty();
        },
        kWaitMs);
    EXPECT_TRUE(drawn) << "rows without their title on the screen: " << missing.join(QLatin1Char(' ')).toStdString();
}

TEST_F(Wayland, TheLargePictureGoesWhenASearchStarts)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    ResultGrid* grid = thumbnailsListed(main);
    const QRect thumb = grid->visualRect(grid->resultModel()->index(1, g_ColThumb - 1));
    ASSERT_TRUE(thumb.isValid());
    const View view = mainView();
    ASSERT_TRUE(mouse.moveTo(onDesktop(view, grid->viewport(), thumb.center() + QPoint(0, grid->rowHeight(0)))));
    ASSERT_TRUE(mouse.moveTo(onDesktop(view, grid->viewport(), QPoint(thumb.left() + 4, thumb.center().y()))));
    ASSERT_TRUE(pumpUntil([] { return frmThumbView::loaded() && frmThumbView::loaded()->windowHandle()->isExposed(); }, kWaitMs))
        << "no preview over the thumbnail";

    // The search starts with the picture up (Return pressed at once): the picture goes.
    s_WaitStatus(true, true);
    EXPECT_TRUE(pumpUntil([] { return frmThumbView::loaded() == nullptr; }, kWaitMs)) << "the preview stayed";
    s_WaitStatus(false, false);
}

// A box the start shows before the main window (a second start, an unreadable watch list) has
// no owner window: under sway as it comes (KOB_WAYLAND_TILING=1) it floats at its own size
// instead of filling a tile.
TEST_F(Wayland, ABoxWithoutOwnerFloatsAtItsOwnSize)
{
    MessageBoxDialog box(QStringLiteral("Kobrinta ist bereits gestartet!"), QStringLiteral("Kobrinta"), QStyle::SP_MessageBoxInformation,
                         {{QStringLiteral("OK"), 1}}, 0, 0);
    box.show();
    const View shown = settled([] {
        for (const View& v : Sway::viewsOf(getpid()))
            if (v.title == QLatin1String("Kobrinta"))
                return v;
        return View();
    });
    ASSERT_TRUE(shown.pid) << "no box";
    EXPECT_TRUE(shown.floating) << "the box is a tile";
    EXPECT_EQ(shown.content.size(), box.size());
}

// A box of the main window on a floating desktop: the main window shows greyed while the box is
// open; a click on it, which the compositor answers by raising it over the box, brings the box
// back to the front with the keyboard, and Return answers it.
TEST_F(Wayland, ABoxComesBackToTheFrontWhenItsBlockedWindowIsClicked)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    const View mainShown = settled([] { return mainView(); });
    const QString title = QStringLiteral("Verknüpfung kann nicht geöffnet werden");
    // The box's view and the main window's, in the compositor's order from the bottom.
    const auto boxInFront = [&title] {
        qsizetype boxAt = -1;
        qsizetype mainAt = -1;
        bool focused = false;
        const QList<View> views = Sway::viewsOf(getpid());
        for (qsizetype i = 0; i < views.size(); ++i) {
            if (views[i].title == title) {
                boxAt = i;
                focused = views[i].focused;
            } else if (views[i].title.startsWith(QLatin1String("Kobrinta"))) {
                mainAt = i;
            }
        }
        return focused && boxAt > mainAt && mainAt >= 0;
    };
    // The desktop has given the main window the keyboard for the click: natively its activation;
    // under XWayland the X server's focus, which Qt hands on to the box at once.
    struct ActivationSeen : QObject, QAbstractNativeEventFilter {
        QWidget* window = nullptr;
        bool seen = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            seen = seen || (watched == window && event->type() == QEvent::WindowActivate);
            return false;
        }
        bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
        {
            const auto* event = static_cast<const xcb_generic_event_t*>(message);
            if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_FOCUS_IN)
                seen = seen || reinterpret_cast<const xcb_focus_in_event_t*>(event)->event == window->internalWinId();
            return false;
        }
    } activated;
    activated.window = main;
    MessageService* recording = setMessageService(nullptr);
    bool clicked = false;
    bool backInFront = false;
    bool shownBlocked = false;
    whenShown<MessageBoxDialog>(
        [&]() -> MessageBoxDialog* {
            auto* box = qobject_cast<MessageBoxDialog*>(QApplication::activeModalWidget());
            return box && box->windowHandle()->isExposed() && boxInFront() ? box : nullptr;
        },
        [&](MessageBoxDialog*) {
            // Drawn greyed, as a window that takes no input.
            shownBlocked = !main->isEnabled();
            qApp->installEventFilter(&activated);
            qApp->installNativeEventFilter(&activated);
            // The status line, beside the box in the window's middle.
            clicked = mouse.click(onDesktop(mainShown, main->statusBar(), QPoint(8, main->statusBar()->height() / 2)));
            clicked = clicked && pumpUntil([&] { return activated.seen; }, kWaitMs);
            backInFront = clicked && pumpUntil(boxInFront, kWaitMs);
            qApp->removeEventFilter(&activated);
            qApp->removeNativeEventFilter(&activated);
            type({QStringLiteral("\n")});
        },
        kWaitMs);
    // A box its step left open is a failure, not an answer.
    QObject caseScope;
    QTimer::singleShot(4 * kWaitMs, &caseScope, [] {
        if (auto* box = qobject_cast<MessageBoxDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "the box was left open";
            box->done(vbCancel);
        }
    });
    const int answer = MsgBox(QStringLiteral("Die Adresse kann nicht geöffnet werden."), vbOKOnly | vbExclamation, title);
    setMessageService(recording);
    EXPECT_TRUE(clicked) << "the click on the main window never arrived";
    EXPECT_TRUE(backInFront) << "the main window covers the box";
    EXPECT_EQ(answer, vbOK) << "Return did not reach the box";
    EXPECT_TRUE(shownBlocked) << "the main window does not show that the box blocks it";
    EXPECT_TRUE(main->isEnabled());
}

TEST_F(Wayland, TrayWithoutNotificationAreaSaysWhatItDoes)
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this desktop has a notification area";
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    QAction* tray = main->mainButton(QStringLiteral("tray"));
    QWidget* button = main->TBmain->widgetForAction(tray);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(mouse.click(onDesktop(mainView(), button, button->rect().center())));
    EXPECT_TRUE(pumpUntil([&] { return main->statusPanel()->text().contains(QLatin1String("Kein Infobereich")); }, kWaitMs));
}

// The desktop's notification service, as a desktop offers it on its session bus: records what
// it is asked to show.
class NotificationService : public QDBusVirtualObject {
public:
    bool start()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this) &&
               bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~NotificationService() override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("Notify") || message.arguments().size() < 5)
            return false;
        {
            QMutexLocker lock(&m_mutex);
            m_shown << message.arguments().at(3).toString() + QLatin1Char('|') + message.arguments().at(4).toString();
        }
        connection.send(message.createReply(QVariantList{uint(1)}));
        return true;
    }
    QStringList shown() const
    {
        QMutexLocker lock(&m_mutex);
        return m_shown;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_shown;
};

// Wayland has no beep: a reminder is told beside its window by the desktop's notification
// service as well (run where the desktop has a session bus, KOB_WAYLAND_TRAY=1).
TEST_F(Wayland, AReminderIsAlsoADesktopNotification)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "this desktop has no session bus";
    NotificationService service;
    ASSERT_TRUE(service.start());
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    watchedWithReminder(QStringLiteral("110000000007"), QStringLiteral("Erinnerter Artikel mit Nachricht"));
    s_CheckReminder(main->iGrid->resultModel());
    ASSERT_TRUE(pumpUntil([&] { return !service.shown().isEmpty(); }, kWaitMs)) << "no desktop notification";
    const QStringList shown = service.shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(QLatin1String("Erinnerung|Folgender Artikel endet am "))) << shown.first().toStdString();
    EXPECT_TRUE(shown.first().endsWith(QLatin1String("\nErinnerter Artikel mit Nachricht"))) << shown.first().toStdString();
}

// With sway's panel as the notification area (KOB_WAYLAND_TRAY=1), which passes the right
// button on to the program and draws no menu itself: the right button on the icon opens the
// icon's two-item menu, a small floating window, whose "&Öffnen..." brings the window back; so
// does the left button.
TEST_F(Wayland, TrayIconsRightButtonOpensItsMenu)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this desktop has no notification area";
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    const auto toTray = [&] { return this->toTray(main); };
    ASSERT_TRUE(toTray());

    const QPoint icon = trayIconOnDesktop();
    ASSERT_FALSE(icon.isNull()) << "no panel";
    QSignalSpy activations(main->trayIcon(), &QSystemTrayIcon::activated);
    // The panel shows the icon once it has asked the program for it: the click is retried
    // until it arrives. A loop of its own, not a wait that clicks: the wait's own events would
    // click again inside the click's.
    bool reached = false;
    QElapsedTimer clock;
    clock.start();
    while (!reached && !clock.hasExpired(kWaitMs))
        reached = mouse.moveTo(icon - QPoint(3, 0)) && mouse.moveTo(icon) && mouse.send(QStringLiteral("press 3")) &&
                  mouse.send(QStringLiteral("release 3")) && pumpUntil([&] { return !activations.isEmpty(); }, 1000);
    ASSERT_TRUE(reached) << "the click did not reach the icon";
    EXPECT_EQ(activations.first().first().value<QSystemTrayIcon::ActivationReason>(), QSystemTrayIcon::Context);

    // The menu is on the desktop: a window of the program, floating, with the two items.
    QMenu* menu = main->trayMenu();
    ASSERT_NE(menu, nullptr);
    const View shown = settled([&] {
        const QList<View> views = Sway::viewsOf(getpid());
        return views.size() == 1 && menu->isVisible() ? views.first() : View();
    });
    ASSERT_TRUE(shown.pid)
        << "no menu: " << Sway::msg({QStringLiteral("-t"), QStringLiteral("get_tree")}).toStdString();
    QStringList items;
    for (QAction* a : menu->actions())
        items << a->text();
    EXPECT_EQ(items, QStringList({QStringLiteral("&Öffnen..."), QStringLiteral("&Beenden")}));
    EXPECT_EQ(shown.content.size(), menu->size()) << "the desktop made a tile of the menu";
    EXPECT_TRUE(Sway::msg({QStringLiteral("-t"), QStringLiteral("get_tree")}).contains("\"floating_con\"")) << "the menu does not float";

    // "&Öffnen..." clicked: the window is back, the menu gone.
    ASSERT_TRUE(mouse.click(shown.content.topLeft() + menu->actionGeometry(menu->actions().first()).center()));
    EXPECT_TRUE(pumpUntil([&] { return main->isVisible() && !menu->isVisible() && Sway::viewsOf(getpid()).size() == 1; }, kWaitMs));

    // The left button on the icon: the window is back.
    ASSERT_TRUE(toTray());
    ASSERT_TRUE(mouse.click(icon));
    EXPECT_TRUE(pumpUntil([&] { return main->isVisible() && Sway::viewsOf(getpid()).size() == 1; }, kWaitMs));
}

// A reminder is open when the user puts the main window into the tray and takes it back by the
// icon: the desktop shows the window anew on top, but the reminders stay above it.
TEST_F(Wayland, TrayRestoredWindowLiesBeneathTheReminders)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this desktop has no notification area";
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    watchedWithReminder(QStringLiteral("110000000008"), QStringLiteral("Erinnerter Artikel beim Infobereich"));
    s_CheckReminder(main->iGrid->resultModel());
    const auto reminders = [] {
        for (const View& v : Sway::viewsOf(getpid()))
            if (v.title == QLatin1String("Erinnerung"))
                return v;
        return View();
    };
    ASSERT_TRUE(settled(reminders).pid) << "no reminder";
    ASSERT_TRUE(toTray(main));
    ASSERT_TRUE(reminders().pid) << "the reminder went with the main window";

    // The left button on the icon, until the panel shows it.
    const QPoint icon = trayIconOnDesktop();
    ASSERT_FALSE(icon.isNull()) << "no panel";
    ASSERT_TRUE(pumpUntil([&] { return mouse.click(icon) && pumpUntil([&] { return main->isVisible() && mainView().pid; }, 1000); }, kWaitMs))
        << "the window did not come back";
    EXPECT_TRUE(pumpUntil([&] { return above(reminders(), mainView()); }, kWaitMs)) << "the main window lies over the reminder: " << describeViews();
}

// Wayland tells no program where its windows are: every window reports (0, 0). The place kept
// for a later start (perhaps under X11, which puts a window where it asks) is the middle of the
// screen, where this desktop showed it, not the corner.
TEST_F(Wayland, ThePlaceKeptIsTheMiddleOfTheScreenNotTheCornerWaylandReports)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->pos(), QPoint(0, 0)) << "Wayland reported a place";
    float left = 0, top = 0, width = 0, height = 0;
    s_GetWorkArea(main, left, top, width, height);
    const QRect area = main->screen()->availableGeometry();
    EXPECT_NEAR(left / f_TwipsPerPixelX(), area.left() + (area.width() - main->width()) / 2, 1);
    EXPECT_NEAR(top / f_TwipsPerPixelY(), area.top() + (area.height() - main->height()) / 2, 1);
    EXPECT_NEAR(width / f_TwipsPerPixelX(), main->width(), 1);
}

} // namespace
