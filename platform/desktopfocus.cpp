#include "platform/desktopfocus.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

xcb_connection_t* xConnection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t activeWindowAtom(xcb_connection_t* c)
{
    static const char kName[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(std::strlen(kName)), kName), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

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
    const quintptr window = focus && focus->focus > XCB_INPUT_FOCUS_POINTER_ROOT ? focus->focus : 0;
    std::free(focus);
    return window;
}
