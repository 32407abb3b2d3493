// A window of the program closes while the user works in another program: the keyboard stays
// with that program. The owner the closed window returns to is not taken for the active window
// behind the window system's back, so a later hand-over of the focus inside the program takes
// nothing from the other program either.
#include "common/window.h"
#include "desktop/DesktopProgram.h"

#include <memory>

namespace {

struct Case {
    const char* name;
    // The window that the program later gives the focus to: the owner, or another window of
    // the program.
    bool toTheOwner;
};

const Case kCases[] = {
    {"the focus given to the owner", true},
    {"the focus given to another window of the program", false},
};

class KeyboardBack : public DesktopProgram, public ::testing::WithParamInterface<Case> {};

} // namespace

TEST_P(KeyboardBack, AWindowClosingWhileAnotherProgramHasTheKeyboardLeavesItThere)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    // Another window of the program, beside the main window, and a window the main window owns.
    auto beside = std::make_unique<QWidget>(nullptr, Qt::Window);
    beside->setWindowTitle(QStringLiteral("Daneben"));
    beside->setGeometry(900, 500, 300, 150);
    beside->show();
    auto* owned = new QWidget(main, Qt::Window);
    owned->setAttribute(Qt::WA_DeleteOnClose);
    owned->setWindowTitle(QStringLiteral("Besitzt"));
    owned->resize(300, 150);
    owned->show();
    ASSERT_TRUE(pumpUntil([&] { return x.viewable(XDesktop::windowOf(beside.get())); }, kDesktopWaitMs));
    ASSERT_TRUE(activate(owned));

    // The user turns to another program, and the program's window closes meanwhile.
    const std::uint32_t other = x.openOtherProgramsWindow(QRect(30, 560, 300, 150));
    ASSERT_TRUE(pumpUntil([&] { return x.viewable(other) && x.stacking().contains(other); }, kDesktopWaitMs));
    ASSERT_TRUE(XDesktop::click(x.screenRect(other).center()));
    ASSERT_TRUE(pumpUntil([&] { return x.activeWindow() == other && !QApplication::activeWindow(); }, kDesktopWaitMs));
    owned->close();
    // Past the moment in which the owner would be taken back after a close.
    pumpFor(1500);
    EXPECT_EQ(QApplication::activeWindow(), nullptr)
        << "Qt takes " << QApplication::activeWindow()->objectName().toStdString() << " for the active window";

    s_SafeSetFocus(GetParam().toTheOwner ? static_cast<QWidget*>(main) : beside.get());
    pumpFor(1500);
    EXPECT_EQ(x.activeWindow(), other) << "main window " << XDesktop::windowOf(main) << ", beside "
                                       << XDesktop::windowOf(beside.get());
    EXPECT_EQ(x.inputFocus(), other);
    x.closeOtherProgramsWindow(other);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyboardBack, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::to_string(info.index); });
