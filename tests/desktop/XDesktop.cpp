/*
 * Drives the X11 test desktop from the test process. One xcb connection reads window properties of
 * clients and of the root (state, stacking, active window, desktops, frame extents), and sends
 * client messages to the root so that the window manager minimises, activates, moves or closes a
 * window. It can also create a bare foreign window standing for another program. Mouse and keys go
 * through xdotool processes started by runHand. ClickArrival watches the program's native events
 * for a button release on one window, and uncoveredPoint picks a screen point of a control that
 * none of the program's other visible top-level widgets covers.
 */
#include "desktop/XDesktop.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {
// Passed as the requested type to values32, so a property is read whatever type it was stored
// with.
constexpr std::uint32_t kAnyType = 0;  // XCB_GET_PROPERTY_TYPE_ANY
}

XDesktop::XDesktop()
{
    // A null display name means the one named by the DISPLAY environment variable.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // A failed connection is freed and never stored, so the methods that check m_c return their
    // empty values.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    m_c = c;
    // Only the first screen's root is used, for reading root properties and for sending client
    // messages.
    m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

XDesktop::~XDesktop()
{
    if (m_c)
        xcb_disconnect(m_c);
}

std::uint32_t XDesktop::windowOf(const QWidget* w)
{
    // winId makes the widget native if it is not yet. A null widget gives 0, which every query
    // here treats as no window.
    return w ? std::uint32_t(w->winId()) : 0;
}

std::uint32_t XDesktop::atom(const char* name)
{
    if (!m_c)
        return 0;
    // With only_if_exists 0 the server creates an unknown name instead of failing. Each call is a
    // blocking round trip, and it gives 0 when no reply comes.
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const std::uint32_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

QList<std::uint32_t> XDesktop::values32(std::uint32_t window, const char* property, std::uint32_t type)
{
    QList<std::uint32_t> values;
    if (!m_c || !window)
        return values;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, window, atom(property), type, 0, 1024), nullptr);
    if (r && r->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
        // The value length is in bytes, hence the division by 4.
        const int n = xcb_get_property_value_length(r) / 4;
        for (int i = 0; i < n; ++i)
            values << data[i];
    }
    std::free(r);
    return values;
}

std::uint32_t XDesktop::transientFor(std::uint32_t window)
{
    const QList<std::uint32_t> v = values32(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
    return v.isEmpty() ? 0 : v.first();
}

int XDesktop::wmState(std::uint32_t window)
{
    const QList<std::uint32_t> v = values32(window, "WM_STATE", kAnyType);
    // The first word is the ICCCM state, 1 for normal and 3 for iconic; -1 means the window
    // manager has not set WM_STATE.
    return v.isEmpty() ? -1 : int(v.first());
}

QStringList XDesktop::atomNames(std::uint32_t window, const char* property)
{
    QStringList names;
    for (std::uint32_t a : values32(window, property, XCB_ATOM_ATOM)) {
        // One round trip per atom. An atom whose name cannot be fetched is skipped rather than
        // failing the whole list.
        xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(m_c, xcb_get_atom_name(m_c, a), nullptr);
        if (r)
            names << QString::fromLatin1(xcb_get_atom_name_name(r), xcb_get_atom_name_name_length(r));
        std::free(r);
    }
    return names;
}

QList<std::uint32_t> XDesktop::motifHints(std::uint32_t window)
{
    return values32(window, "_MOTIF_WM_HINTS", kAnyType);
}

bool XDesktop::viewable(std::uint32_t window)
{
    if (!m_c || !window)
        return false;
    xcb_get_window_attributes_reply_t* r =
        xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr);
    // Viewable needs the window and all its ancestors to be mapped, unlike plain mapped.
    const bool v = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(r);
    return v;
}

bool XDesktop::shownNormally(std::uint32_t window)
{
    // All three must hold: mapped, normal in the ICCCM sense, and not marked hidden by the EWMH
    // state, which some window managers set on minimised windows.
    return viewable(window) && wmState(window) == 1
           && !atomNames(window, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_HIDDEN"));
}

QList<std::uint32_t> XDesktop::stacking()
{
    return values32(m_root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
}

bool XDesktop::above(std::uint32_t upper, std::uint32_t lower)
{
    // The stacking list runs from bottom to top. With order [a, b, c], above(c, a) is true; a
    // window missing from the list makes the answer false.
    const QList<std::uint32_t> order = stacking();
    const qsizetype u = order.indexOf(upper);
    const qsizetype l = order.indexOf(lower);
    return u >= 0 && l >= 0 && u > l;
}

std::uint32_t XDesktop::activeWindow()
{
    const QList<std::uint32_t> v = values32(m_root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return v.isEmpty() ? 0 : v.first();
}

int XDesktop::currentDesktop()
{
    const QList<std::uint32_t> v = values32(m_root, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
    return v.isEmpty() ? -1 : int(v.first());
}

int XDesktop::desktopOf(std::uint32_t window)
{
    const QList<std::uint32_t> v = values32(window, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL);
    return v.isEmpty() ? -1 : int(v.first());
}

bool XDesktop::hasIcon(std::uint32_t window)
{
    // Width, height and at least one pixel.
    return values32(window, "_NET_WM_ICON", XCB_ATOM_CARDINAL).size() > 2;
}

void XDesktop::requestMinimise(std::uint32_t window)
{
    // 3 is the ICCCM iconic state, which asks the window manager to minimise the window.
    sendToRoot(window, "WM_CHANGE_STATE", {3, 0, 0, 0, 0});
}

void XDesktop::requestDesktop(std::uint32_t window, int desktop)
{
    // Source 2: a pager, which the window manager obeys.
    sendToRoot(window, "_NET_WM_DESKTOP", {std::uint32_t(desktop), 2, 0, 0, 0});
}

std::int64_t XDesktop::processOf(std::uint32_t window)
{
    const QList<std::uint32_t> v = values32(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    // 0 when the client did not set its pid.
    return v.isEmpty() ? 0 : std::int64_t(v.first());
}

std::uint32_t XDesktop::inputFocus()
{
    if (!m_c)
        return 0;
    // This is the server's own focus, which can differ from the window manager's active window,
    // for example while a frame window holds it.
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr);
    const std::uint32_t w = r ? r->focus : 0;
    std::free(r);
    return w;
}

std::uint32_t XDesktop::openOtherProgramsWindow(const QRect& area)
{
    if (!m_c)
        return 0;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    const xcb_window_t w = xcb_generate_id(m_c);
    const std::uint32_t values[] = {screen->white_pixel};
    // No override-redirect is set, so the window manager manages and frames this window like any
    // client's.
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, std::int16_t(area.x()), std::int16_t(area.y()),
                      std::uint16_t(area.width()), std::uint16_t(area.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, values);
    static const char kTitle[] = "Anderes Programm";
    // The length leaves out the terminating zero.
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof kTitle - 1, kTitle);
    // WM_HINTS: input, so that the window manager gives it the keyboard on a click.
    const std::uint32_t hints[9] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    // WM_NORMAL_HINTS: the place and size are the user's (USPosition, USSize), the client
    // area's corner at the point (static gravity).
    std::uint32_t size[18] = {};
    // USPosition (1), USSize (2) and PWinGravity (512), which is what makes the gravity field at
    // index 17 count.
    size[0] = 1 | 2 | 512;
    size[1] = std::uint32_t(area.x());
    size[2] = std::uint32_t(area.y());
    size[3] = std::uint32_t(area.width());
    size[4] = std::uint32_t(area.height());
    size[17] = XCB_GRAVITY_STATIC;
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, size);
    xcb_map_window(m_c, w);
    // The flush only puts the requests on the wire; it does not wait until the window manager has
    // mapped and framed the window.
    xcb_flush(m_c);
    return w;
}

void XDesktop::closeOtherProgramsWindow(std::uint32_t window)
{
    if (!m_c || !window)
        return;
    xcb_destroy_window(m_c, window);
    xcb_flush(m_c);
}

QRect XDesktop::screenRect(std::uint32_t window)
{
    if (!m_c || !window)
        return QRect();
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr);
    // The origin is translated into root coordinates, so the rectangle is the client area without
    // any frame; it is empty if either reply fails.
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, window, m_root, 0, 0), nullptr);
    const QRect r = g && t ? QRect(t->dst_x, t->dst_y, g->width, g->height) : QRect();
    std::free(g);
    std::free(t);
    return r;
}

QMargins XDesktop::frameExtents(std::uint32_t window)
{
    const QList<std::uint32_t> v = values32(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    // The property's order is left, right, top, bottom, while QMargins takes left, top, right,
    // bottom. {2, 2, 24, 2} gives left 2, top 24, right 2, bottom 2.
    return v.size() == 4 ? QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])) : QMargins();
}

void XDesktop::sendToRoot(std::uint32_t window, const char* message, const std::uint32_t (&data)[5])
{
    if (!m_c)
        return;
    xcb_client_message_event_t e;
    std::memset(&e, 0, sizeof e);
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = atom(message);
    for (int i = 0; i < 5; ++i)
        e.data.data32[i] = data[i];
    // The EWMH route: a message to the root with the substructure masks reaches the window
    // manager. The window field names the target, not the receiver.
    xcb_send_event(m_c, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(m_c);
}

void XDesktop::requestActivate(std::uint32_t window)
{
    // Source 2: a pager or taskbar, which the window manager obeys.
    sendToRoot(window, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0, 0, 0});
}

void XDesktop::requestClose(std::uint32_t window)
{
    // For closing the timestamp comes first and the source second, the reverse of the activate
    // message.
    sendToRoot(window, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2, 0, 0, 0});
}

namespace {
// The user's hand: xdotool. Between the clicks of a double click the program goes on handling
// its events, as it does under a real hand, so that it answers the first click before the
// second arrives; for everything else the hand's events wait in the queue until xdotool is
// done, as they always have.
bool runHand(const QStringList& arguments, bool whileTheProgramRuns = false)
{
    // execute blocks, and any failure to start or crash gives a code other than 0.
    if (!whileTheProgramRuns)
        return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
    QProcess hand;
    hand.start(QStringLiteral("xdotool"), arguments);
    if (!hand.waitForStarted())
        return false;
    // The event loop may be the one that notices the end: then waitForFinished says no.
    while (hand.state() != QProcess::NotRunning && !hand.waitForFinished(5))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return hand.exitStatus() == QProcess::NormalExit && hand.exitCode() == 0;
}
} // namespace

bool XDesktop::moveMouse(QPoint global)
{
    // --sync makes xdotool wait until the pointer has arrived before it exits.
    return runHand({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()), QString::number(global.y())});
}

bool XDesktop::click(QPoint global, int button, int times, int delayMs)
{
    return runHand({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
                    QString::number(global.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                    QString::number(times), QStringLiteral("--delay"), QString::number(delayMs),
                    QString::number(button)},
                   times > 1);
}

bool XDesktop::clickWhereThePointerIs(int button)
{
    return runHand({QStringLiteral("click"), QString::number(button)});
}

bool XDesktop::typeText(const QString& text)
{
    // 30 ms between keys.
    return runHand({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

bool XDesktop::pressKey(const QString& key)
{
    return runHand({QStringLiteral("key"), key});
}

std::uint8_t XDesktop::extensionOpcode(const char* name)
{
    if (!m_c)
        return 0;
    xcb_query_extension_reply_t* r =
        xcb_query_extension_reply(m_c, xcb_query_extension(m_c, std::uint16_t(std::strlen(name)), name), nullptr);
    // 0 when the extension is absent. Extension major opcodes lie at 128 or above, so 0 never
    // names one.
    const std::uint8_t opcode = r && r->present ? r->major_opcode : 0;
    std::free(r);
    return opcode;
}

ClickArrival::ClickArrival(XDesktop& x, std::uint32_t window)
    : m_window(window), m_inputExtension(x.extensionOpcode("XInputExtension"))
{
    // The filter lives as long as the object, so it must outlive the click it waits for.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ClickArrival::~ClickArrival()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ClickArrival::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType == "xcb_generic_event_t") {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The high bit marks events delivered through SendEvent; masking it lets those match too.
        const int type = event->response_type & ~0x80;
        if (type == XCB_BUTTON_RELEASE && reinterpret_cast<const xcb_button_release_event_t*>(event)->event == m_window)
            m_arrived = true;
        // XI_ButtonRelease (5) of the input extension, whose device events carry the window
        // after their type, device, time, button and root.
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (type == XCB_GE_GENERIC && m_inputExtension && generic->extension == m_inputExtension && generic->event_type == 5) {
            std::uint32_t window = 0;
            std::memcpy(&window, reinterpret_cast<const char*>(event) + 24, sizeof window);
            if (window == m_window)
                m_arrived = true;
        }
    }
    // Never consumes the event, so Qt still handles the click.
    return false;
}

QPoint uncoveredPoint(const QWidget* control)
{
    const QWidget* window = control->window();
    const QRect area(control->mapToGlobal(QPoint(0, 0)), control->size());
    // Scans rows 5 px apart and columns 15 px apart, kept inside the edges. For a 100x30 control
    // at (200, 100) the rows are 103 to 123 and the columns 205 to 280; the first point outside
    // every other visible top-level frame wins.
    for (int y = area.top() + 3; y < area.bottom() - 2; y += 5) {
        for (int x = area.left() + 5; x < area.right() - 5; x += 15) {
            const QPoint p(x, y);
            bool covered = false;
            for (const QWidget* w : QApplication::topLevelWidgets())
                if (w != window && w->isVisible() && w->frameGeometry().contains(p))
                    covered = true;
            if (!covered)
                return p;
        }
    }
    // (-1, -1) when every scanned point is covered.
    return {-1, -1};
}
