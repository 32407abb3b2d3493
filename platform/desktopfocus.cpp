/*
 * Asks the X server, over the connection Qt's xcb platform holds, which window has the keyboard or
 * belongs to a process and how a window is shown, and sends it focus and ownership requests. Every
 * entry point gets that connection from xConnection first and, without one, returns a neutral
 * answer without touching X. Most properties are read as raw bytes by propertyBytes and copied
 * into 32-bit values. One static FocusWatch filter serves every setDesktopFocusWatch call.
 */
#include "platform/desktopfocus.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Null without an application, for one that is not a QGuiApplication, or on a platform other than
// xcb.
xcb_connection_t* xConnection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name)
{
    // With only_if_exists set, a name the server never interned comes back as XCB_ATOM_NONE
    // instead of being made; a failed request gives NONE too.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

xcb_atom_t activeWindowAtom(xcb_connection_t* c)
{
    return atomNamed(c, "_NET_ACTIVE_WINDOW");
}

// The bytes of a window's property, empty without it.
QByteArray propertyBytes(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    if (property == XCB_ATOM_NONE)
        return QByteArray();
    // Reads at most 4096 32-bit units from the start; a property of another type than asked comes
    // back with its type but no value, so it reads as empty.
    xcb_get_property_reply_t* reply
        = xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr);
    QByteArray bytes;
    if (reply && reply->type != XCB_ATOM_NONE)
        bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return bytes;
}

class FocusWatch final : public QAbstractNativeEventFilter {
public:
    std::function<void(quintptr)> call;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (!call || eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The mask drops the bit the server sets on events a client sent, so a FocusIn sent by
        // f_DesktopRepeatFocusIn is passed on as well.
        if ((event->response_type & 0x7f) != XCB_FOCUS_IN)
            return false;
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        // The window itself got the keyboard, not one inside or around it, nor for a grab.
        if (focus->mode == XCB_NOTIFY_MODE_NORMAL && focus->detail != XCB_NOTIFY_DETAIL_INFERIOR
            && focus->detail != XCB_NOTIFY_DETAIL_POINTER)
            call(focus->event);
        return false;
    }
};

} // namespace

void setDesktopFocusWatch(std::function<void(quintptr window)> call)
{
    static FocusWatch watch;
    static QCoreApplication* installedIn = nullptr;
    if (!xConnection())
        return;
    // Installed again only for a new application instance; later calls on the same one just swap
    // the callback, and an empty one lets every event pass untouched.
    if (installedIn != QCoreApplication::instance()) {
        installedIn = QCoreApplication::instance();
        installedIn->installNativeEventFilter(&watch);
    }
    watch.call = std::move(call);
}

std::optional<quintptr> f_DesktopActiveWindow()
{
    xcb_connection_t* c = xConnection();
    if (!c)
        return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return std::nullopt;
    // The atom is the same for the whole connection; asking once is enough.
    static const xcb_atom_t atom = activeWindowAtom(c);
    if (atom != xcb_atom_t(XCB_ATOM_NONE)) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        // Only a 32-bit WINDOW value of at least four bytes counts; a published 0 is returned as
        // is, meaning no active window.
        const bool published = reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32
                                && xcb_get_property_value_length(reply) >= 4;
        const quintptr window = published ? *static_cast<const xcb_window_t*>(xcb_get_property_value(reply)) : 0;
        std::free(reply);
        if (published)
            return window;
    }
    // A window manager without the record: the server's focus, where PointerRoot and None
    // mean that no window holds the keyboard.
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    // None is 0 and PointerRoot 1, below any window id, so one comparison turns both into 0.
    const quintptr window = focus && focus->focus > XCB_INPUT_FOCUS_POINTER_ROOT ? focus->focus : 0;
    std::free(focus);
    return window;
}

bool f_DesktopKeyboardIn(quintptr window)
{
    xcb_connection_t* c = xConnection();
    if (!c)
        return true;
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    xcb_window_t at = focus ? focus->focus : xcb_window_t(XCB_NONE);
    std::free(focus);
    // Up from the focus to the root: windows nest only a few levels.
    for (int level = 0; level < 16 && at > XCB_INPUT_FOCUS_POINTER_ROOT; ++level) {
        if (at == window)
            return true;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, at), nullptr);
        // A failed query or a parent that is the root ends the walk, after the top-level window
        // itself was compared.
        const xcb_window_t parent = tree && tree->parent != tree->root ? tree->parent : xcb_window_t(XCB_NONE);
        std::free(tree);
        at = parent;
    }
    return false;
}

void f_DesktopRepeatFocusIn(quintptr window)
{
    xcb_connection_t* c = xConnection();
    if (!c || !window)
        return;
    // Zeroed first so the sequence number and padding sent are 0; the server marks the event as
    // sent when it delivers it.
    xcb_focus_in_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_FOCUS_IN;
    event.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
    event.event = xcb_window_t(window);
    event.mode = XCB_NOTIFY_MODE_NORMAL;
    // With propagate 0 the event goes only to clients that select focus changes on that very
    // window.
    xcb_send_event(c, 0, xcb_window_t(window), XCB_EVENT_MASK_FOCUS_CHANGE, reinterpret_cast<const char*>(&event));
    // No reply is awaited, so the request is flushed here rather than left in the buffer.
    xcb_flush(c);
}

quintptr f_DesktopWindowOfProcess(qint64 pid, const QByteArray& role)
{
    xcb_connection_t* c = xConnection();
    if (!c || pid <= 0)
        return 0;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return 0;
    const xcb_atom_t clientList = atomNamed(c, "_NET_CLIENT_LIST");
    const xcb_atom_t pidAtom = atomNamed(c, "_NET_WM_PID");
    const xcb_atom_t roleAtom = atomNamed(c, "WM_WINDOW_ROLE");
    const QByteArray list = propertyBytes(c, screen->root, clientList, XCB_ATOM_WINDOW);
    // The list is packed 32-bit ids: a 12-byte list gives windows at 0, 4 and 8; a trailing
    // partial id is skipped.
    for (qsizetype at = 0; at + 4 <= list.size(); at += 4) {
        xcb_window_t window = 0;
        std::memcpy(&window, list.constData() + at, 4);
        const QByteArray owner = propertyBytes(c, window, pidAtom, XCB_ATOM_CARDINAL);
        std::uint32_t ownerPid = 0;
        if (owner.size() < 4)
            continue;
        std::memcpy(&ownerPid, owner.constData(), 4);
        if (qint64(ownerPid) != pid)
            continue;
        QByteArray windowRole = propertyBytes(c, window, roleAtom, XCB_ATOM_STRING);
        // Drops trailing NULs, so a role stored with its terminating NUL still matches.
        while (windowRole.endsWith('\0'))
            windowRole.chop(1);
        if (windowRole == role)
            return window;
    }
    return 0;
}

bool f_DesktopWindowOnCurrentDesktop(quintptr window)
{
    xcb_connection_t* c = xConnection();
    if (!c || !window)
        return true;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const QByteArray current = propertyBytes(c, root, atomNamed(c, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    const QByteArray own = propertyBytes(c, xcb_window_t(window), atomNamed(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    // Either number unknown counts as being on the current desktop.
    if (current.size() < int(sizeof(std::uint32_t)) || own.size() < int(sizeof(std::uint32_t)))
        return true;
    std::uint32_t user = 0, on = 0;
    std::memcpy(&user, current.constData(), sizeof user);
    std::memcpy(&on, own.constData(), sizeof on);
    // 0xFFFFFFFF is the EWMH value for a window shown on all desktops.
    return on == user || on == 0xFFFFFFFFu;
}

bool f_DesktopWindowMinimised(quintptr window)
{
    xcb_connection_t* c = xConnection();
    if (!c || !window)
        return false;
    const xcb_atom_t wmState = atomNamed(c, "WM_STATE");
    const QByteArray state = propertyBytes(c, xcb_window_t(window), wmState, wmState);
    std::uint32_t value = 0;
    if (state.size() < int(sizeof value))
        return false;
    std::memcpy(&value, state.constData(), sizeof value);
    // ICCCM's IconicState; the first 32-bit value of WM_STATE holds the state.
    constexpr std::uint32_t kIconicState = 3;
    return value == kIconicState;
}

void f_DesktopPartFromOwner(quintptr window, quintptr owner)
{
    xcb_connection_t* c = xConnection();
    if (!c || !window)
        return;
    // The owner is mapped only when given; a 0 owner just parts the window.
    xcb_delete_property(c, xcb_window_t(window), XCB_ATOM_WM_TRANSIENT_FOR);
    if (owner)
        xcb_map_window(c, xcb_window_t(owner));
    xcb_flush(c);
}
