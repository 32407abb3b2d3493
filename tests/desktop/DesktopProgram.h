#pragma once
// The whole program started as a user starts it (Main with the window's hooks), on the test
// desktop, with its main window up, focused and normal before a test touches it.
#include "core/ownedDialog.h"
#include "desktop/XDesktop.h"
#include "frame/startup.h"
#include "mainwindow/ResultGrid.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/mainwindowhooks.h"
#include "model/ResultModel.h"
#include "frame/datafolder.h"
#include "platform/instancelock.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "support/EventPump.h"
#include "support/FileBytes.h"
#include "support/FreshProgram.h"
#include "support/RecordingMessageService.h"
#include "support/DialogDriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// One article in the grid, selected, as a search leaves it.
inline void listOneArticle(frmMain* main)
{
    tArticle a;
    a.ArticleNo = QStringLiteral("110000000001");
    a.ArticleName = QStringLiteral("Lampe");
    a.Price = 12.5;
    a.AuctionType = 1;
    ResultModel* m = main->iGrid->resultModel();
    m->clear();
    m->setRowCount(1);
    m->s_DisplayArticleDataInGrid(1, a);
    main->iGrid->selectionModel()->select(m->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Generous bounds: the tests must hold on a busy machine too.
inline constexpr int kDesktopWaitMs = 20000;

// The owner of what a test case (or one round of it) leaves waiting in the event loop, such as
// the actions of whenShown: ended with the case or the round, so that nothing of it acts on a
// window of the next one or on its own variables gone by then.
inline std::unique_ptr<QObject>& caseWaitsHolder()
{
    static std::unique_ptr<QObject> holder;
    return holder;
}
inline QObject* caseWaits()
{
    if (!caseWaitsHolder())
        caseWaitsHolder() = std::make_unique<QObject>();
    return caseWaitsHolder().get();
}
inline void endCaseWaits()
{
    caseWaitsHolder().reset();
}

class DesktopProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.connected()) << "no X display";
        installMainWindowHooks();
        s_FreshProgramForTests();
        QDir(dataHome()).removeRecursively();
        QFile::remove(registryFilePath());
        setProcessEndHook([this](int code) { ends << code; });
    }
    void TearDown() override
    {
        endCaseWaits();
        s_FreshProgramForTests();
        setProcessEndHook(nullptr);
    }

    static QString dataHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }
    static QString dataFile(const char* name) { return dataHome() + QStringLiteral("/kobrinta4/") + QString::fromLatin1(name); }

    // Started, its main window normal on the screen and active.
    frmMain* start()
    {
        s_FreshProgramForTests();
        if (Main(QString()) != MainStatus::Running)
            return nullptr;
        frmMain* main = mainWindow();
        const std::uint32_t w = XDesktop::windowOf(main);
        if (!pumpUntil([&] { return x.shownNormally(w); }, kDesktopWaitMs))
            return nullptr;
        activate(main);
        return main;
    }

    // The window in front with the keyboard, as a click on its taskbar entry makes it.
    bool activate(QWidget* window)
    {
        const std::uint32_t w = XDesktop::windowOf(window);
        // Asked again each second, as a user clicks the taskbar entry again when the first
        // click did not reach the window.
        QElapsedTimer asked;
        return pumpUntil(
            [&] {
                if (x.activeWindow() == w && window->isActiveWindow())
                    return true;
                if (!asked.isValid() || asked.hasExpired(1000)) {
                    x.requestActivate(w);
                    asked.start();
                }
                return false;
            },
            kDesktopWaitMs);
    }

public:
    // A real click on the middle of a control.
    static bool clickOn(QWidget* control, int button = 1)
    {
        return control && XDesktop::click(control->mapToGlobal(control->rect().center()), button);
    }
protected:
    bool clickToolButton(QToolBar* bar, QAction* action)
    {
        return clickOn(bar ? bar->widgetForAction(action) : nullptr);
    }

    // The program's event loop, with first run from inside it, until the loop returns by
    // itself (true) or the limit forces it (false).
    static bool runEventLoop(const std::function<void()>& first, int limitMs = 30000)
    {
        bool forced = false;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [&forced] {
            forced = true;
            // The dialogs still waiting end as cancelled, or their loops would keep the test.
            s_CancelWaitingDialogs();
            QCoreApplication::quit();
        });
        limit.start(limitMs);
        QTimer::singleShot(0, QCoreApplication::instance(), first);
        QApplication::exec();
        return !forced;
    }

    // What an end through the closing leaves: the main window gone, the lock free, the
    // settings and the watch list written.
    void expectEndedAndSaved(const std::string& how)
    {
        SCOPED_TRACE(how);
        flushDeferredDeletes();
        QCoreApplication::processEvents();
        EXPECT_EQ(mainWindow(), nullptr);
        SingleInstanceLock probe(f_InstanceLockNames());
        EXPECT_TRUE(probe.tryAcquire(dataHome() + QStringLiteral("/kobrinta4/")));
        probe.release();
        EXPECT_FALSE(readBytes(dataFile("kobrinta.ini")).isEmpty());
        EXPECT_TRUE(QFileInfo::exists(dataFile("watch.dat")));
        EXPECT_TRUE(ends.isEmpty());
    }

    XDesktop x;
    RecordingMessageService boxes;
    QList<int> ends;
};

// When the window of that name is open, enabled, on the screen and drawn, its button is
// clicked as a user clicks it (while the case waits).
inline void clickWhenShown(const char* window, const char* button)
{
    whenShown<QWidget>(
        [window] {
            QWidget* w = openWindow(QString::fromLatin1(window));
            return w && w->isEnabled() ? w : nullptr;
        },
        [button](QWidget* w) {
            XDesktop x;
            const std::uint32_t win = XDesktop::windowOf(w);
            QPointer<QWidget> guard(w);
            pumpUntil([&] { return !guard || (x.shownNormally(win) && guard->windowHandle()->isExposed()); }, kDesktopWaitMs);
            if (guard)
                DesktopProgram::clickOn(control<QAbstractButton>(guard, button));
        },
        kDesktopWaitMs, caseWaits());
}

// The limit of a window that waits in a loop of its own (a box, a dialog) for the user: when
// the case's steps never answered or closed it, close() ends it so that the case ends, and the
// case fails, for nothing may answer in the user's place. The limit ends with the scope it
// lives in, never reaching into a later step or case.
class AnswerLimit {
public:
    AnswerLimit(const char* what, std::function<void()> close, int limitMs = 3 * kDesktopWaitMs)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [what, close = std::move(close)] {
            ADD_FAILURE() << what << " was not answered by the user's hand; closed after the limit";
            close();
        });
        m_timer.start(limitMs);
    }

private:
    QTimer m_timer;
};

// The user's keys reach a control of the window: a Shift pressed on the real keyboard, again
// each half second (a key the window system sent elsewhere meanwhile is lost, as a user's would
// be), arrives there within the limit. Shift alone changes nothing in any window.
inline bool keysReach(QWidget* window, int limitMs = kDesktopWaitMs)
{
    struct Arrival : QObject {
        QPointer<QWidget> window;
        bool arrived = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift
                && watched->isWidgetType() && window && static_cast<QWidget*>(watched)->window() == window)
                arrived = true;
            return false;
        }
    } arrival;
    arrival.window = window;
    QCoreApplication::instance()->installEventFilter(&arrival);
    QElapsedTimer pressed;
    return pumpUntil(
        [&] {
            if (arrival.arrived)
                return true;
            if (!pressed.isValid() || pressed.hasExpired(500)) {
                XDesktop::pressKey(QStringLiteral("shift"));
                pressed.start();
            }
            return false;
        },
        limitMs);
}
