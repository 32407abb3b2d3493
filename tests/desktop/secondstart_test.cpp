// A second start while the program runs, as a user makes it: the program started again from
// outside, and a click into the running main window while that second copy comes up. The
// second copy's box "Kobrinta ist bereits gestartet!" must be in front of the running window
// with the keyboard whatever was clicked meanwhile, Enter must answer it, and the second copy
// must end without a window left behind.
#include "desktop/DesktopProgram.h"

#include <QProcess>
#include <QStatusBar>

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
// Long enough for the window manager and both programs to have answered the click.
constexpr int kSettleMs = 1500;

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
            second.setProgram(QStringLiteral(KOB_KOBRINTA_EXE));
            second.setProcessChannelMode(QProcess::ForwardedChannels);
            second.start();
            ASSERT_TRUE(second.waitForStarted(kDesktopWaitMs));
            const qint64 pid = second.processId();
            if (timing.asTheBoxAppears) {
                ASSERT_TRUE(pumpUntil([&] { return managedWindowOf(pid) != 0; }, kDesktopWaitMs));
            }
            ASSERT_TRUE(XDesktop::click(into));

            std::uint32_t box = 0;
            ASSERT_TRUE(pumpUntil([&] { return (box = managedWindowOf(pid)) != 0 && x.viewable(box); }, kDesktopWaitMs));
            pumpFor(kSettleMs);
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
