// Into the tray and back, as a user does it on a desktop with a window manager and a
// notification area: "Tray" on the main toolbar, then a click or a double click on the tray
// icon or "&Öffnen..." from its menu. Every time the window is back on the screen, normal, in
// front and taking the keys, and the icon leaves the notification area only once the window
// is really back. The desktop's notification area is as wide as its icons (run_desktop.sh),
// so that a click where the icon was lands on the desktop once it has gone; this program
// also runs beside a notification area of fixed width.
#include "desktop/DesktopProgram.h"

#include "search/SearchPanel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

// The icon's own window in the notification area, while it is there.
QWidget* trayIconWindow()
{
    for (QWidget* w : QApplication::allWidgets())
        if (qstrcmp(w->metaObject()->className(), "QSystemTrayIconSys") == 0 && w->isVisible())
            return w;
    return nullptr;
}

// Notes, at the moment the icon's window goes, whether the main window was back by then.
class IconGoneProbe : public QObject {
public:
    IconGoneProbe(QWidget* icon, XDesktop& x, std::uint32_t main) : m_x(x), m_main(main) { icon->installEventFilter(this); }
    bool seen = false;
    bool windowWasBack = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if ((event->type() == QEvent::Hide || event->type() == QEvent::Destroy) && !seen) {
            seen = true;
            windowWasBack = m_x.shownNormally(m_main);
        }
        return false;
    }

private:
    XDesktop& m_x;
    std::uint32_t m_main;
};

class TrayRounds : public DesktopProgram {
protected:
    // "Tray" on the main toolbar; returns the icon's window once it is in the notification
    // area and the main window is off the screen.
    QWidget* intoTheTray(frmMain* main)
    {
        const std::uint32_t win = XDesktop::windowOf(main);
        if (!clickToolButton(main->TBmain, main->mainButton(QStringLiteral("tray"))))
            return nullptr;
        if (!pumpUntil([&] { return !x.viewable(win) && trayIconWindow() && x.viewable(XDesktop::windowOf(trayIconWindow())); },
                       kDesktopWaitMs))
            return nullptr;
        return trayIconWindow();
    }

    // Back, in front and taking the keys: the window manager's active window and Qt's, and
    // typed text reaches the search text box that had the cursor.
    void expectBackWithTheKeys(frmMain* main, const char* typed)
    {
        const std::uint32_t win = XDesktop::windowOf(main);
        QSystemTrayIcon* tray = main->trayIcon();
        ASSERT_TRUE(pumpUntil([&] { return !tray->isVisible() && x.shownNormally(win); }, kDesktopWaitMs))
            << "viewable " << x.viewable(win) << ", WM_STATE " << x.wmState(win) << ", icon shown " << tray->isVisible();
        // The window has the keyboard, as the window system and Qt know it; the keys typed next
        // show whether the rest of the gesture took it away again.
        EXPECT_TRUE(pumpUntil([&] { return x.activeWindow() == win && main->isActiveWindow(); }, kDesktopWaitMs))
            << "input focus " << x.inputFocus() << ", Qt's active window " << main->isActiveWindow();
        QLineEdit* edit = main->searchPanel->ComboSearchText->lineEdit();
        edit->clear();
        EXPECT_TRUE(keysReach(main)) << "the keys do not reach the window";
        ASSERT_TRUE(XDesktop::typeText(QString::fromLatin1(typed)));
        EXPECT_TRUE(pumpUntil([&] { return edit->text() == QString::fromLatin1(typed); }, 3000))
            << "typed text in the search box: \"" << edit->text().toStdString() << '"';
    }
};

} // namespace

TEST_F(TrayRounds, EveryRoundTheWindowComesBackAndOnlyThenTheIconGoes)
{
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    const std::uint32_t win = XDesktop::windowOf(main);
    QSystemTrayIcon* tray = main->trayIcon();

    for (int round = 1; round <= 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(activate(main)) << "active " << x.activeWindow() << ", focus " << x.inputFocus() << ", window " << win
                                    << ", Qt's active window " << (QApplication::activeWindow() ? "set" : "none")
                                    << ", Qt's focus window " << (QGuiApplication::focusWindow() == main->windowHandle() ? "main" : QGuiApplication::focusWindow() ? "other" : "none");
        ASSERT_TRUE(clickToolButton(main->TBmain, main->mainButton(QStringLiteral("tray"))));
        // In the tray: the window is off the screen and the icon is in the notification area.
        ASSERT_TRUE(pumpUntil([&] { return !x.viewable(win) && trayIconWindow() && x.viewable(XDesktop::windowOf(trayIconWindow())); },
                              kDesktopWaitMs));
        EXPECT_FALSE(main->isVisible());
        // A while in the tray, different each round.
        pumpFor((round * 97) % 700);

        QWidget* icon = trayIconWindow();
        ASSERT_NE(icon, nullptr);
        IconGoneProbe probe(icon, x, win);
        const QPoint iconCentre = icon->mapToGlobal(icon->rect().center());
        if (round % 3 == 0) {
            // The icon's menu and "&Öffnen..." in it.
            ASSERT_TRUE(XDesktop::click(iconCentre, 3));
            QMenu* menu = main->trayMenu();
            ASSERT_TRUE(pumpUntil([&] { menu = main->trayMenu(); return menu && menu->isVisible(); }, kDesktopWaitMs));
            QAction* open = menu->findChild<QAction*>(QStringLiteral("open"));
            ASSERT_NE(open, nullptr);
            EXPECT_EQ(open->text(), QStringLiteral("&Öffnen..."));
            ASSERT_TRUE(XDesktop::click(menu->mapToGlobal(menu->actionGeometry(open).center())));
        } else {
            ASSERT_TRUE(XDesktop::click(iconCentre));
        }

        // Back, in front and taking the keys.
        ASSERT_TRUE(pumpUntil([&] { return !tray->isVisible() && x.shownNormally(win) && x.activeWindow() == win && main->isActiveWindow(); },
                              kDesktopWaitMs))
            << "viewable " << x.viewable(win) << ", WM_STATE " << x.wmState(win) << ", _NET_WM_STATE "
            << x.atomNames(win, "_NET_WM_STATE").join(' ').toStdString() << ", icon shown " << tray->isVisible();
        EXPECT_TRUE(probe.seen);
        EXPECT_TRUE(probe.windowWasBack);
        EXPECT_FALSE(main->isMinimized());
        EXPECT_TRUE(main->isVisible());
    }
    main->close();
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(TrayRounds, ADoubleClickOnTheIconLeavesTheWindowActiveAndASingleClickAfterwardsStillWorks)
{
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    QComboBox* searchText = main->searchPanel->ComboSearchText;

    QPoint iconCentre;
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE("double click, round " + std::to_string(round));
        ASSERT_TRUE(activate(main));
        // The cursor in the search text, as the user left it.
        ASSERT_TRUE(clickOn(searchText));
        ASSERT_TRUE(pumpUntil([&] { return searchText->hasFocus(); }, kDesktopWaitMs));
        QWidget* icon = intoTheTray(main);
        ASSERT_NE(icon, nullptr);
        pumpFor(200 + (round * 97) % 400);
        iconCentre = icon->mapToGlobal(icon->rect().center());
        // A quick double click: the second press comes while the window is coming back.
        ASSERT_TRUE(XDesktop::click(iconCentre, 1, 2, 150));
        expectBackWithTheKeys(main, "lampe");
    }

    // The pointer rests where the icon shows next; a single click there, without moving it,
    // brings the window back too.
    {
        SCOPED_TRACE("single click after the pointer rested");
        ASSERT_TRUE(activate(main));
        ASSERT_TRUE(clickOn(searchText));
        ASSERT_TRUE(pumpUntil([&] { return searchText->hasFocus(); }, kDesktopWaitMs));
        ASSERT_TRUE(clickToolButton(main->TBmain, main->mainButton(QStringLiteral("tray"))));
        ASSERT_TRUE(XDesktop::moveMouse(iconCentre));
        const std::uint32_t win = XDesktop::windowOf(main);
        ASSERT_TRUE(pumpUntil([&] { return !x.viewable(win) && trayIconWindow() && x.viewable(XDesktop::windowOf(trayIconWindow())); },
                              kDesktopWaitMs));
        // The notification area may map the icon before it has moved it into its place.
        ASSERT_TRUE(pumpUntil([&] {
            QWidget* icon = trayIconWindow();
            return icon && icon->rect().contains(icon->mapFromGlobal(iconCentre));
        }, kDesktopWaitMs)) << "the icon shows elsewhere this time";
        pumpFor(500);
        ASSERT_TRUE(XDesktop::clickWhereThePointerIs());
        expectBackWithTheKeys(main, "tisch");
    }
    main->close();
    EXPECT_TRUE(boxes.boxes.isEmpty());
}
