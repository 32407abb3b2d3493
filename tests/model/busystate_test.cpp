// The busy state: its nesting, the order of what it switches, and the stop button.
#include "core/globalobjects.h"
#include "core/globals.h"
#include "model/BusyState.h"
#include "support/RecordingMessageService.h"
#include "transfer/clsDLbuffer.h"
#include "transfer/transferkinds.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Writes down every switch as "name(on/off)".
class RecordingBusyUi final : public BusyUi {
public:
    QStringList calls;
    QString failOn;   // a call that throws, as a broken control would

    void note(const char* name, bool value)
    {
        const QString call = QStringLiteral("%1(%2)").arg(QLatin1String(name), value ? "1" : "0");
        calls << call;
        if (call == failOn)
            throw std::runtime_error("control gone");
    }
    void enableSearchPanelAndGrid(bool e) override { note("panels", e); }
    void enableSearchButtons(bool e) override { note("searchbuttons", e); }
    void setBusyPointer(bool b) override { note("hourglass", b); }
    void enableStatusBar(bool e) override { note("statusbar", e); }
    void enableMainToolbar(bool e) override { note("TBmain", e); }
    void enableListToolbar(bool e) override { note("TB", e); }
    void setStopButtonEnabled(bool e) override { note("stop", e); }
    void repaintNow() override { calls << QStringLiteral("repaint"); }
    void showStatusText(const QString& text) override { calls << QStringLiteral("status:") + text; }
    void setCountdownTimer(bool on) override { note("countdown", on); }
    void setThumbLoadTimer(bool on) override { note("thumbtimer", on); }
    void setFlexListControlItems() override { calls << QStringLiteral("listitems"); }
};

class BusyStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_WaitLevel = 0;
        g_UserCancel = false;
        g_Closing = false;
        g_DLbuffer.resetForTests();
        setBusyUi(&ui);
    }
    void TearDown() override
    {
        setBusyUi(nullptr);
        g_WaitLevel = 0;
        g_UserCancel = false;
        g_Closing = false;
        g_DLbuffer.resetForTests();
    }
    RecordingBusyUi ui;
};

const QStringList kEnterFirst = {
    "panels(0)", "searchbuttons(0)", "hourglass(1)", "statusbar(0)", "TBmain(0)", "TB(0)",
    "stop(1)", "repaint", "repaint", "countdown(0)", "thumbtimer(0)"};
const QStringList kLeaveLast = {
    "panels(1)", "searchbuttons(1)", "hourglass(0)", "statusbar(1)", "TBmain(1)", "TB(1)",
    "stop(0)", "repaint", "repaint", "listitems", "countdown(1)", "thumbtimer(1)", "stop(0)", "repaint"};

} // namespace

TEST_F(BusyStateTest, OnlyTheOutermostEnterAndLeaveSwitchTheWindow)
{
    struct Step {
        bool enter;
        int levelAfter;
        QStringList calls;
    };
    const Step steps[] = {
        {true, 1, kEnterFirst},
        {true, 2, {}},
        {false, 1, {}},
        {false, 0, kLeaveLast},
        // A leave without an enter stays at 0 and switches everything on again.
        {false, 0, kLeaveLast},
    };
    for (const Step& s : steps) {
        ui.calls.clear();
        g_UserCancel = true;
        s_WaitStatus(s.enter, true);
        EXPECT_EQ(g_WaitLevel, s.levelAfter);
        EXPECT_EQ(ui.calls, s.calls) << "enter=" << s.enter << " level=" << s.levelAfter;
        // The first entry and the last leave clear the stop request; nested ones keep it.
        EXPECT_EQ(g_UserCancel, s.calls.isEmpty());
    }
}

TEST_F(BusyStateTest, StopButtonFollowsTheFirstEntryOnly)
{
    s_WaitStatus(true, false);   // the watch-list display: no stop meanwhile
    EXPECT_TRUE(ui.calls.contains("stop(0)"));
    ui.calls.clear();
    s_WaitStatus(true, true);    // nested: does not switch it on
    EXPECT_TRUE(ui.calls.isEmpty());
}

TEST_F(BusyStateTest, LastLeaveTurnsStopOffEvenWithQueuedTransfers)
{
    g_DLbuffer->Add(QStringLiteral("http://127.0.0.1/pic"), TM_PICTURE, QStringLiteral("1"), QString(), 0, QString(), QString(), 0, 0, 0);
    ASSERT_EQ(g_DLbuffer->CountBuffer(), 1);
    s_WaitStatus(true, true);
    ui.calls.clear();
    g_UserCancel = true;
    s_WaitStatus(false, true);
    // Switching on keeps the stop button on while transfers are queued (no "stop(0)" from
    // the frame switch), then the leave turns it off and clears the request.
    const QStringList expected = {
        "panels(1)", "searchbuttons(1)", "hourglass(0)", "statusbar(1)", "TBmain(1)", "TB(1)",
        "repaint", "listitems", "countdown(1)", "thumbtimer(1)", "stop(0)", "repaint"};
    EXPECT_EQ(ui.calls, expected);
    EXPECT_FALSE(g_UserCancel);
}

TEST_F(BusyStateTest, LeavingAfterTheClosingBeganStartsNoTimer)
{
    s_WaitStatus(true, true);
    g_Closing = true;
    ui.calls.clear();
    s_WaitStatus(false, true);
    EXPECT_FALSE(ui.calls.contains("countdown(1)"));
    EXPECT_FALSE(ui.calls.contains("thumbtimer(1)"));
    EXPECT_TRUE(ui.calls.contains("stop(0)"));
}

TEST_F(BusyStateTest, AFailingControlIsReportedAndTheOthersStillSwitch)
{
    RecordingMessageService boxes;
    ui.failOn = QStringLiteral("statusbar(0)");
    s_WaitStatus(true, true);
    EXPECT_EQ(ui.calls, kEnterFirst);
    EXPECT_EQ(g_WaitLevel, 1);
    ASSERT_FALSE(boxes.boxes.isEmpty());
    EXPECT_TRUE(boxes.boxes.first().prompt.contains(QStringLiteral("s_SetFrameControlStatus")));
}

TEST_F(BusyStateTest, StopButtonAndStatusText)
{
    g_UserCancel = true;
    s_SetStopButton(true);
    EXPECT_TRUE(g_UserCancel);
    s_SetStopButton(false);
    EXPECT_FALSE(g_UserCancel);
    s_ShowStatusText(QStringLiteral("Suche läuft"));
    EXPECT_EQ(ui.calls, (QStringList{"stop(1)", "repaint", "stop(0)", "repaint", "status:Suche läuft"}));

    // Without a window the state still counts and clears the request.
    setBusyUi(nullptr);
    g_UserCancel = true;
    s_WaitStatus(true, true);
    EXPECT_EQ(g_WaitLevel, 1);
    EXPECT_FALSE(g_UserCancel);
    s_WaitStatus(false, true);
    EXPECT_EQ(g_WaitLevel, 0);
}
