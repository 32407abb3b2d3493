#pragma once
// The test desktop as the window manager sees it: the X properties it keeps on the program's
// windows (owner, state, allowed actions, stacking), read over a connection of the test's own,
// and the user's hand on it: real pointer clicks (xdotool, through the X server's test
// extension) and the requests a taskbar sends (activate, close).
#include <QAbstractNativeEventFilter>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>

class QWidget;
struct xcb_connection_t;

class XDesktop {
public:
    XDesktop();
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    bool connected() const { return m_c != nullptr; }

    static std::uint32_t windowOf(const QWidget* w);

    // WM_TRANSIENT_FOR, or 0.
    std::uint32_t transientFor(std::uint32_t window);
    // WM_STATE: 0 withdrawn, 1 normal, 3 iconic; -1 without the property.
    int wmState(std::uint32_t window);
    // Names of the atoms of an atom-list property (_NET_WM_STATE, _NET_WM_ALLOWED_ACTIONS,
    // _NET_WM_WINDOW_TYPE).
    QStringList atomNames(std::uint32_t window, const char* property);
    // _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status; empty without it.
    QList<std::uint32_t> motifHints(std::uint32_t window);
    // The window is mapped and all its ancestors are: it can be seen.
    bool viewable(std::uint32_t window);
    // Back on the screen as the user expects it: viewable, WM_STATE normal, not hidden.
    bool shownNormally(std::uint32_t window);
    // The managed windows from bottom to top (_NET_CLIENT_LIST_STACKING).
    QList<std::uint32_t> stacking();
    // True when upper lies above lower in the stacking order.
    bool above(std::uint32_t upper, std::uint32_t lower);
    std::uint32_t activeWindow();
    // _NET_WM_PID: the process that made the window, or 0.
    std::int64_t processOf(std::uint32_t window);
    // The window with the keyboard focus.
    std::uint32_t inputFocus();
    // The major opcode of the X server's extension of that name, or 0 without it.
    std::uint8_t extensionOpcode(const char* name);

    // A plain window of another program, as the window manager sees it: made over this
    // connection, not Qt's, so the program knows nothing of it. It takes the keyboard when
    // clicked (the window manager gives it the focus itself) and is placed with its client area
    // at area's corner. Gone with the connection, or with closeOtherProgramsWindow.
    std::uint32_t openOtherProgramsWindow(const QRect& area);
    void closeOtherProgramsWindow(std::uint32_t window);
    // Where the window system shows a window: its client area in screen coordinates.
    QRect screenRect(std::uint32_t window);
    // The frame the window manager draws around a window (_NET_FRAME_EXTENTS); null without.
    QMargins frameExtents(std::uint32_t window);

    // The virtual desktop the user is on (_NET_CURRENT_DESKTOP), and the one a window is on
    // (_NET_WM_DESKTOP); -1 without.
    int currentDesktop();
    int desktopOf(std::uint32_t window);
    // The window has an icon of its own (_NET_WM_ICON) for the task bar and the window list.
    bool hasIcon(std::uint32_t window);
    // What a task bar sends to minimise a window (WM_CHANGE_STATE, iconic).
    void requestMinimise(std::uint32_t window);
    // What a pager sends: the window onto another virtual desktop.
    void requestDesktop(std::uint32_t window, int desktop);

    // What a taskbar or pager sends: bring the window to the front; close it as its close box.
    void requestActivate(std::uint32_t window);
    void requestClose(std::uint32_t window);

    // A real click of the mouse button at a point of the screen; with times above 1, that
    // many clicks delayMs apart (a double click with the default), while the program handles
    // its events.
    static bool click(QPoint global, int button = 1, int times = 1, int delayMs = 60);
    // A click that does not move the pointer from where it rests.
    static bool clickWhereThePointerIs(int button = 1);
    static bool moveMouse(QPoint global);
    // Real keys to the window that has the keyboard: text as typed, or one key by its X name
    // ("Escape", "Return").
    static bool typeText(const QString& text);
    static bool pressKey(const QString& key);

private:
    std::uint32_t atom(const char* name);
    QList<std::uint32_t> values32(std::uint32_t window, const char* property, std::uint32_t type);
    void sendToRoot(std::uint32_t window, const char* message, const std::uint32_t (&data)[5]);

    xcb_connection_t* m_c = nullptr;
    std::uint32_t m_root = 0;
};

// Notes, from its making, when a click's release reached a window of the program as the X server
// delivers it, also to a window that a dialog holds disabled (where Qt drops it): by then the
// window manager has handled the click, for it raises and activates before it hands the click on.
class ClickArrival : public QAbstractNativeEventFilter {
public:
    ClickArrival(XDesktop& x, std::uint32_t window);
    ~ClickArrival() override;
    ClickArrival(const ClickArrival&) = delete;
    ClickArrival& operator=(const ClickArrival&) = delete;
    bool arrived() const { return m_arrived; }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::uint32_t m_window;
    // Qt takes the pointer's events through the X input extension where the server has it.
    std::uint8_t m_inputExtension;
    bool m_arrived = false;
};

// A point of the control that no other visible window of the program covers, or (-1, -1).
QPoint uncoveredPoint(const QWidget* control);
