// A second start while the program runs, as a user makes it: the program started again from
// outside, and a click into the running main window while that second copy comes up. The
// second copy's box "Kobrinta ist bereits gestartet!" must be in front of the running window
// with the keyboard whatever was clicked meanwhile, Enter must answer it, and the second copy
// must end without a window left behind.
#include "desktop/DesktopProgram.h"

#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>

namespace {

struct Timing {
    const char* name;
    // false: the click follows the start at once, before the box can be there; true: the
    // click lands as the box appears, before the user could have seen it.
    bool asTheBoxAppears;
};

const Timing kTimings[] = {
    {"a click right after the start", false},
    {"a click as the box appears", true},
};
constexpr int kRounds = 3;

// Notes a click's release that reached a window of the program: by then the window manager has
// handled the click (it raises and activates before it hands the click on).
class ClickSeen final : public QObject {
public:
    explicit ClickSeen(QWidget* window) : m_window(window) { QCoreApplication::instance()->installEventFilter(this); }
    bool seen() const { return m_seen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == m_window)
            m_seen = true;
        return false;
    }

private:
    QWidget* m_window;
    bool m_seen = false;
};

class SecondStart : public DesktopProgram {
protected:
    // The second copy's window that the window manager manages, or 0.
    std::uint32_t managedWindowOf(qint64 pid)
    {
        for (std::uint32_t w : x.stacking())
            if (x.processOf(w) == pid)
                return w;
        return 0;
    }
    // The program started once more, as the user starts it.
    static bool startSecondCopy(QProcess& second)
    {
        second.setProgram(QStringLiteral(KOB_KOBRINTA_EXE));
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start();
        return second.waitForStarted(kDesktopWaitMs);
    }
    // The user gives the box the keyboard and answers it with Return: the second copy ends,
    // with 0 (one that does not is ended, so that it keeps no later test).
    void answerWithReturn(QProcess& second, std::uint32_t box)
    {
        x.requestActivate(box);
        ASSERT_TRUE(pumpUntil([&] { return x.activeWindow() == box; }, kDesktopWaitMs));
        ASSERT_TRUE(XDesktop::pressKey(QStringLiteral("Return")));
        EXPECT_TRUE(pumpUntil([&] { return second.state() == QProcess::NotRunning; }, kDesktopWaitMs));
        if (second.state() != QProcess::NotRunning) {
            second.kill();
            second.waitForFinished(kDesktopWaitMs);
        }
        EXPECT_EQ(second.exitCode(), 0);
    }
};

} // namespace

TEST_F(SecondStart, TheBoxComesInFrontWithTheKeyboardWhateverWasClickedMeanwhile)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    const std::uint32_t mainWin = XDesktop::windowOf(main);
    // The status line, which a single click leaves alone.
    const QPoint statusLine = uncoveredPoint(main->statusBar());
    ASSERT_GE(statusLine.x(), 0);

    int round = 0;
    for (const Timing& timing : kTimings) {
        for (int i = 1; i <= kRounds; ++i) {
            ++round;
            SCOPED_TRACE(std::string(timing.name) + ", round " + std::to_string(i));
            ASSERT_TRUE(activate(main));
            // The pointer comes from elsewhere each round, as a hand moves it to the window.
            const QPoint into = statusLine + QPoint((round % 2) * 12, 0);
            ASSERT_TRUE(XDesktop::moveMouse(into + QPoint(0, -40)));

            QProcess second;
            ASSERT_TRUE(startSecondCopy(second));
            const qint64 pid = second.processId();
            if (timing.asTheBoxAppears) {
                ASSERT_TRUE(pumpUntil([&] { return managedWindowOf(pid) != 0; }, kDesktopWaitMs));
            }
            ClickSeen clicked(main);
            ASSERT_TRUE(XDesktop::click(into));

            std::uint32_t box = 0;
            ASSERT_TRUE(pumpUntil([&] { return (box = managedWindowOf(pid)) != 0 && x.viewable(box); }, kDesktopWaitMs));
            // Once the click has been handled, the box must come (back) in front with the keyboard.
            EXPECT_TRUE(pumpUntil([&] { return clicked.seen(); }, kDesktopWaitMs)) << "the click never arrived";
            pumpUntil([&] { return x.viewable(box) && x.above(box, mainWin) && x.activeWindow() == box; }, kDesktopWaitMs);
            EXPECT_TRUE(x.viewable(box));
            EXPECT_TRUE(x.above(box, mainWin)) << "the box lies below the running window";
            EXPECT_EQ(x.activeWindow(), box) << "active " << x.activeWindow() << ", main window " << mainWin;

            ASSERT_TRUE(XDesktop::pressKey(QStringLiteral("Return")));
            EXPECT_TRUE(pumpUntil([&] { return second.state() == QProcess::NotRunning; }, kDesktopWaitMs));
            if (second.state() != QProcess::NotRunning) {
                // Not answered: it must not keep the next round or the test.
                second.kill();
                second.waitForFinished(kDesktopWaitMs);
                continue;
            }
            EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(second.exitCode(), 0);
            EXPECT_EQ(managedWindowOf(pid), 0u);
            // The running copy goes on as before.
            EXPECT_EQ(mainWindow(), main);
            EXPECT_TRUE(x.shownNormally(mainWin));
        }
    }
    // The running copy asked nothing and did not end.
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_TRUE(ends.isEmpty());
}

// Once the user has seen the box and turns to another program, that program is in front and
// keeps the keyboard; the box waits behind it until the user comes back to it.
TEST_F(SecondStart, AnotherProgramTheUserTurnsToComesAboveTheBoxAndKeepsTheKeyboard)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(activate(main));
    // Away from the middle of the screen, where the box comes.
    const QRect otherArea(30, 470, 320, 180);
    const std::uint32_t other = x.openOtherProgramsWindow(otherArea);
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(pumpUntil([&] { return x.viewable(other) && x.stacking().contains(other); }, kDesktopWaitMs));

    QProcess second;
    ASSERT_TRUE(startSecondCopy(second));
    const qint64 pid = second.processId();
    std::uint32_t box = 0;
    ASSERT_TRUE(pumpUntil([&] { return (box = managedWindowOf(pid)) != 0 && x.viewable(box); }, kDesktopWaitMs));
    ASSERT_TRUE(pumpUntil([&] { return x.activeWindow() == box; }, kDesktopWaitMs)) << "the box never came in front";
    ASSERT_FALSE(x.screenRect(box).intersects(x.screenRect(other))) << "the box covers the other program's window";

    // The user reads the box, then clicks into the other program.
    pumpFor(3000);
    ASSERT_TRUE(XDesktop::click(x.screenRect(other).center()));
    pumpUntil([&] { return x.above(other, box) && x.activeWindow() == other && x.inputFocus() == other; }, kDesktopWaitMs);
    EXPECT_TRUE(x.above(other, box)) << "the box stays above the other program's window";
    EXPECT_EQ(x.activeWindow(), other) << "box " << box << ", main window " << XDesktop::windowOf(main);
    EXPECT_EQ(x.inputFocus(), other);
    // The running copy's window stays below the box.
    EXPECT_TRUE(x.above(box, XDesktop::windowOf(main)));

    // Back to the box, as from the taskbar: Enter answers it.
    ASSERT_NO_FATAL_FAILURE(answerWithReturn(second, box));
    x.closeOtherProgramsWindow(other);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_TRUE(ends.isEmpty());
}

// The user has read the box and clicks into the running window, well after the box appeared:
// the box belongs to that window and stays above it for as long as it is up.
TEST_F(SecondStart, TheBoxStaysAboveTheRunningWindowWhenTheUserClicksIntoIt)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    const std::uint32_t mainWin = XDesktop::windowOf(main);
    ASSERT_TRUE(activate(main));

    QProcess second;
    ASSERT_TRUE(startSecondCopy(second));
    const qint64 pid = second.processId();
    std::uint32_t box = 0;
    ASSERT_TRUE(pumpUntil([&] { return (box = managedWindowOf(pid)) != 0 && x.viewable(box); }, kDesktopWaitMs));
    ASSERT_TRUE(pumpUntil([&] { return x.activeWindow() == box; }, kDesktopWaitMs)) << "the box never came in front";
    pumpFor(3500);

    // Where the user sees it: within the screen's free area, not under the panel.
    const QRect boxFrame = x.screenRect(box).marginsAdded(x.frameExtents(box));
    const QRect area = main->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(boxFrame)) << "box at " << boxFrame.x() << "," << boxFrame.y() << " "
                                         << boxFrame.width() << "x" << boxFrame.height();

    // A point of the running window's status line beside the box.
    const QRect line(main->statusBar()->mapToGlobal(QPoint(0, 0)), main->statusBar()->size());
    QPoint into(-1, -1);
    for (int px = line.left() + 5; px < line.right() - 5 && into.x() < 0; px += 10)
        if (!boxFrame.contains(QPoint(px, line.center().y())))
            into = QPoint(px, line.center().y());
    ASSERT_GE(into.x(), 0) << "the box covers the whole status line";
    ClickSeen clicked(main);
    ASSERT_TRUE(XDesktop::click(into));
    EXPECT_TRUE(pumpUntil([&] { return clicked.seen(); }, kDesktopWaitMs)) << "the click never arrived";
    // The window manager raises the window it hands a click to; the box must be above it then.
    EXPECT_TRUE(x.viewable(box));
    EXPECT_TRUE(x.above(box, mainWin)) << "the box lies below the running window";
    // The running copy goes on as before.
    EXPECT_TRUE(x.shownNormally(mainWin));

    // Back to the box, as from the task bar: Enter answers it.
    ASSERT_NO_FATAL_FAILURE(answerWithReturn(second, box));
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_TRUE(ends.isEmpty());
}

// The running window sits on another virtual desktop than the user: the second copy's box
// comes up where the user is, in front with the keyboard, and Enter answers it; the running
// window stays where it was.
TEST_F(SecondStart, TheBoxComesUpOnTheDesktopTheUserIsOnWhereverTheRunningWindowIs)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    const std::uint32_t mainWin = XDesktop::windowOf(main);
    const int userDesktop = x.currentDesktop();
    ASSERT_GE(userDesktop, 0) << "the window manager keeps no virtual desktops";
    const int otherDesktop = userDesktop + 2;
    x.requestDesktop(mainWin, otherDesktop);
    ASSERT_TRUE(pumpUntil([&] { return x.desktopOf(mainWin) == otherDesktop && !x.viewable(mainWin); }, kDesktopWaitMs))
        << "the running window did not move to desktop " << otherDesktop;

    QProcess second;
    ASSERT_TRUE(startSecondCopy(second));
    const qint64 pid = second.processId();
    std::uint32_t box = 0;
    ASSERT_TRUE(pumpUntil([&] { return (box = managedWindowOf(pid)) != 0 && x.desktopOf(box) >= 0; }, kDesktopWaitMs));
    EXPECT_TRUE(pumpUntil([&] { return x.viewable(box) && x.activeWindow() == box; }, kDesktopWaitMs))
        << "the box is not in front where the user is";
    EXPECT_EQ(x.desktopOf(box), userDesktop);
    EXPECT_EQ(x.currentDesktop(), userDesktop) << "the user was taken to another desktop";

    // Brought to the box from wherever it is, as from the window list: Enter answers it.
    ASSERT_NO_FATAL_FAILURE(answerWithReturn(second, box));
    EXPECT_EQ(x.desktopOf(mainWin), otherDesktop);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_TRUE(ends.isEmpty());
}

// The user minimises the second copy's box: the box goes, the running window stays on the
// screen.
TEST_F(SecondStart, MinimisingTheBoxLeavesTheRunningWindowOnTheScreen)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    const std::uint32_t mainWin = XDesktop::windowOf(main);

    QProcess second;
    ASSERT_TRUE(startSecondCopy(second));
    const qint64 pid = second.processId();
    std::uint32_t box = 0;
    ASSERT_TRUE(pumpUntil([&] { return (box = managedWindowOf(pid)) != 0 && x.viewable(box); }, kDesktopWaitMs));
    ASSERT_TRUE(pumpUntil([&] { return x.activeWindow() == box; }, kDesktopWaitMs));

    x.requestMinimise(box);
    EXPECT_TRUE(pumpUntil([&] { return x.wmState(box) == 3; }, kDesktopWaitMs)) << "the box was not minimised";
    EXPECT_TRUE(pumpUntil([&] { return x.shownNormally(mainWin); }, kDesktopWaitMs)) << "the running window went with the box";

    // Back from the task bar, the box answers Enter.
    ASSERT_NO_FATAL_FAILURE(answerWithReturn(second, box));
    EXPECT_TRUE(x.shownNormally(mainWin));
}

// The user had minimised the running window: the second copy's box comes up all the same, and
// minimising it leaves that window minimised, without the keyboard.
TEST_F(SecondStart, MinimisingTheBoxLeavesAMinimisedRunningWindowMinimised)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    const std::uint32_t mainWin = XDesktop::windowOf(main);
    x.requestMinimise(mainWin);
    ASSERT_TRUE(pumpUntil([&] { return x.wmState(mainWin) == 3; }, kDesktopWaitMs)) << "the running window was not minimised";

    QProcess second;
    ASSERT_TRUE(startSecondCopy(second));
    const qint64 pid = second.processId();
    std::uint32_t box = 0;
    ASSERT_TRUE(pumpUntil([&] { return (box = managedWindowOf(pid)) != 0 && x.viewable(box); }, kDesktopWaitMs));
    EXPECT_TRUE(pumpUntil([&] { return x.activeWindow() == box; }, kDesktopWaitMs)) << "the box is not in front";
    x.requestMinimise(box);
    EXPECT_TRUE(pumpUntil([&] { return x.wmState(box) == 3; }, kDesktopWaitMs)) << "the box was not minimised";

    // Back from the task bar, the box answers Enter; the running window stayed where the user put it.
    ASSERT_NO_FATAL_FAILURE(answerWithReturn(second, box));
    EXPECT_EQ(x.wmState(mainWin), 3) << "the running window came back";
    EXPECT_NE(x.activeWindow(), mainWin);
}

// No running window is found (the copy that holds the lock shows none, as in the tray): the box
// stands alone and shows the program's icon in the task bar and its title bar.
TEST_F(SecondStart, TheBoxWithoutARunningWindowHasTheProgramsIcon)
{
    ASSERT_TRUE(QDir().mkpath(dataHome() + QStringLiteral("/kobrinta4")));
    SingleInstanceLock held(f_InstanceLockNames());
    ASSERT_TRUE(held.tryAcquire(dataHome() + QStringLiteral("/kobrinta4/")));

    QProcess second;
    ASSERT_TRUE(startSecondCopy(second));
    const qint64 pid = second.processId();
    std::uint32_t box = 0;
    ASSERT_TRUE(pumpUntil([&] { return (box = managedWindowOf(pid)) != 0 && x.viewable(box); }, kDesktopWaitMs));
    EXPECT_TRUE(x.hasIcon(box)) << "the box has no icon";

    ASSERT_NO_FATAL_FAILURE(answerWithReturn(second, box));
    held.release();
}

// Two copies on one data folder, as a user gets them: the running copy's lock file deleted by
// hand, then the program started again in another session (another runtime folder, as over ssh
// or su), which finds nobody named there and runs too. The running copy puts its lock file back
// at its renewal. The second copy, at its first write or its own renewal (within its minute),
// writes nothing, says in a box that Kobrinta already runs with this data folder, and ends on
// Return; the first keeps the folder, its lock file and its files.
TEST_F(SecondStart, ACopyStartedWhileTheLockFileWasGoneIsToldAndWritesNothing)
{
    struct Renewal {
        Renewal() { setLockRefreshInterval(std::chrono::milliseconds(200)); }
        ~Renewal() { setLockRefreshInterval(std::chrono::minutes(1)); }
    } quickRenewal;
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    const QString folder = dataHome() + QStringLiteral("/kobrinta4/");
    const auto files = [] {
        QStringList state;
        for (const char* name : {"watch.dat", "search.dat", "kobrinta.ini"})
            state << QFileInfo(dataFile(name)).lastModified().toString(Qt::ISODateWithMs) + QLatin1Char(' ')
                         + QString::fromLatin1(readBytes(dataFile(name)).toHex());
        return state;
    };
    const QStringList before = files();
    ASSERT_TRUE(QFile::remove(dataFile("kobrinta.lock")));

    QTemporaryDir otherSession;
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherSession.path());
    second.setProcessEnvironment(env);
    ASSERT_TRUE(startSecondCopy(second));
    const qint64 pid = second.processId();
    std::uint32_t secondMain = 0;
    ASSERT_TRUE(pumpUntil([&] { return (secondMain = managedWindowOf(pid)) != 0 && x.shownNormally(secondMain); },
                          kDesktopWaitMs));
    std::uint32_t box = 0;
    ASSERT_TRUE(pumpUntil(
        [&] {
            for (std::uint32_t w : x.stacking())
                if (w != secondMain && x.processOf(w) == pid && x.viewable(w))
                    box = w;
            return box != 0;
        },
        // Its minute, and its start on a machine busy enough to stretch it.
        120000))
        << "no box from the second copy; it " << (second.state() == QProcess::NotRunning ? "ended with " : "runs, ")
        << second.exitCode();
    EXPECT_EQ(x.transientFor(box), secondMain);
    ASSERT_NO_FATAL_FAILURE(answerWithReturn(second, box));
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(programInstanceLock().held());
    EXPECT_EQ(programInstanceLock().holder(folder).pid, QCoreApplication::applicationPid());
    EXPECT_TRUE(x.shownNormally(XDesktop::windowOf(main)));
}
