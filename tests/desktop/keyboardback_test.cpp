// A window of the program closes while the user works in another program: the keyboard stays
// with that program. The owner the closed window returns to is not taken for the active window
// behind the window system's back, so a later hand-over of the focus inside the program takes
// nothing from the other program either.
#include "common/window.h"
#include "desktop/DesktopProgram.h"
#include "search/SearchPanel.h"

#include <QComboBox>
#include <QLineEdit>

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
    const std::uint32_t ownedWin = XDesktop::windowOf(owned);
    owned->close();
    // Gone from the screen, and past the moment in which the owner would be taken back after a
    // close.
    ASSERT_TRUE(pumpUntil([&] { return !x.viewable(ownedWin); }, kDesktopWaitMs));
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

namespace {

// A window the user opens from the main window and closes again with its own button.
struct Opened {
    const char* window;
    const char* closeButton;
    // The control the user clicks to open it.
    QWidget* (*opener)(frmMain*);
};

const Opened kOpened[] = {
    {"frmOptions", "cmdCancel",
     [](frmMain* m) { return m->TBmain->widgetForAction(m->mainButton(QStringLiteral("settings"))); }},
    {"frmSearchControl", "cmdCancel",
     [](frmMain* m) { return m->TBmain->widgetForAction(m->mainButton(QStringLiteral("mask_load"))); }},
    {"frmCategory", "cmdAbbrechen", [](frmMain* m) { return static_cast<QWidget*>(m->searchPanel->picCat); }},
};

class KeysWhereTheUserWas : public DesktopProgram, public ::testing::WithParamInterface<Opened> {};

} // namespace

TEST_P(KeysWhereTheUserWas, AfterTheWindowClosesTheKeysReachTheControlThatHadThem)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    const Opened& c = GetParam();
    QLineEdit* edit = main->searchPanel->ComboSearchText->lineEdit();
    // The user was typing in the search text.
    ASSERT_TRUE(clickOn(edit));
    ASSERT_TRUE(pumpUntil([&] { return edit->hasFocus(); }, kDesktopWaitMs));
    edit->clear();

    // Opened by a click, closed by a click on its button once it shows.
    bool shown = false;
    const QString name = QString::fromLatin1(c.window);
    const char* closeButton = c.closeButton;
    whenShown<QWidget>(
        [name] {
            QWidget* w = openWindow(name);
            return w && w->isVisible() && w->isEnabled() ? w : nullptr;
        },
        [&shown, closeButton](QWidget* w) {
            shown = true;
            XDesktop desk;
            const std::uint32_t win = XDesktop::windowOf(w);
            QPointer<QWidget> guard(w);
            pumpUntil([&] { return !guard || (desk.shownNormally(win) && guard->windowHandle()->isExposed()); },
                      kDesktopWaitMs);
            if (guard)
                DesktopProgram::clickOn(control<QAbstractButton>(guard, closeButton));
        },
        kDesktopWaitMs, caseWaits());
    ASSERT_TRUE(clickOn(c.opener(main)));
    const std::uint32_t win = XDesktop::windowOf(main);
    ASSERT_TRUE(pumpUntil(
        [&] {
            QWidget* w = openWindow(name);
            return shown && (!w || !w->isVisible()) && main->isEnabled() && x.activeWindow() == win
                   && main->isActiveWindow();
        },
        kDesktopWaitMs))
        << "shown " << shown << ", main window enabled " << main->isEnabled() << ", active " << x.activeWindow();

    // The user types on without a click, once the keys reach the window (a key sent while the
    // window system still hands the keyboard over is lost to any user).
    ASSERT_TRUE(keysReach(main)) << "the keys do not reach the main window";
    ASSERT_TRUE(XDesktop::typeText(QStringLiteral("lampe")));
    EXPECT_TRUE(pumpUntil([&] { return edit->text() == QLatin1String("lampe"); }, kDesktopWaitMs))
        << "typed text in the search box: \"" << edit->text().toStdString() << "\", focus on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string("none"));
    main->close();
}

INSTANTIATE_TEST_SUITE_P(Windows, KeysWhereTheUserWas, ::testing::ValuesIn(kOpened),
                         [](const ::testing::TestParamInfo<Opened>& info) { return std::string(info.param.window); });
