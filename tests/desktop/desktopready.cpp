// Waits until a part of the test desktop is really there: "wm" when a window manager has
// announced itself (the _NET_SUPPORTING_WM_CHECK window on the root, naming itself on its own
// window), "tray" when a notification area owns the system tray selection of screen 0 and the
// window manager's work area leaves out its panel: a program started before that would fit
// itself to the whole screen.
// Exit 0 when ready within the time given (milliseconds), 1 when not, 2 on wrong use.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

xcb_window_t windowProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property)
{
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t value = 0;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
        value = *static_cast<xcb_window_t*>(xcb_get_property_value(r));
    std::free(r);
    return value;
}

bool wmReady(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t w = windowProperty(c, root, check);
    // The window names itself as well once the manager has finished setting up.
    return w != XCB_WINDOW_NONE && windowProperty(c, w, check) == w;
}

// Whether the first desktop's work area is less than the whole screen.
bool panelLeftOut(xcb_connection_t* c, const xcb_screen_t* screen)
{
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen->root, atom(c, "_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
    bool less = false;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 16) {
        const auto* area = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
        less = area[2] < screen->width_in_pixels || area[3] < screen->height_in_pixels;
    }
    std::free(r);
    return less;
}

bool trayReady(xcb_connection_t* c, const xcb_screen_t* screen)
{
    const xcb_atom_t selection = atom(c, "_NET_SYSTEM_TRAY_S0");
    xcb_get_selection_owner_reply_t* r = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = r && r->owner != XCB_WINDOW_NONE;
    std::free(r);
    return owned && panelLeftOut(c, screen);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "wm") != 0 && std::strcmp(argv[1], "tray") != 0)) {
        std::fprintf(stderr, "usage: %s wm|tray timeout-ms\n", argv[0]);
        return 2;
    }
    const std::string what = argv[1];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atol(argv[2]));
    while (std::chrono::steady_clock::now() < deadline) {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (!xcb_connection_has_error(c)) {
            const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
            const bool ready = what == "wm" ? wmReady(c, screen->root) : trayReady(c, screen);
            xcb_disconnect(c);
            if (ready)
                return 0;
        } else {
            xcb_disconnect(c);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "desktopready: no %s within %s ms\n", what.c_str(), argv[2]);
    return 1;
}
