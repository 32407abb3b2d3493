// A mouse for a Wayland desktop that has none (a headless compositor): a virtual pointer
// (wlroots' virtual-pointer protocol, which sway offers) that moves and clicks as a user's
// mouse does, so the compositor sends the programs under it their pointer events.
// Reads commands from standard input, one a line, and answers each with "ok" once the
// compositor has taken it:
//   move X Y      the pointer to X,Y of the desktop (WIDTH x HEIGHT, given at start)
//   press B / release B   button B (1 left, 2 middle, 3 right)
// Ends at the end of its input. Usage: kobwaylandpointer WIDTH HEIGHT
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// The protocol's two interfaces, as its generated code declares them; only the requests used.
extern "C" {
const wl_interface* kNoTypes[8] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
extern const wl_interface zwlr_virtual_pointer_v1_interface;
const wl_interface* kCreateTypes[2] = {&wl_seat_interface, &zwlr_virtual_pointer_v1_interface};
const wl_message kManagerRequests[] = {
    {"create_virtual_pointer", "?on", kCreateTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface zwlr_virtual_pointer_manager_v1_interface = {"zwlr_virtual_pointer_manager_v1", 1, 2,
                                                                  kManagerRequests, 0, nullptr};
const wl_message kPointerRequests[] = {
    {"motion", "uff", kNoTypes},
    {"motion_absolute", "uuuuu", kNoTypes},
    {"button", "uuu", kNoTypes},
    {"axis", "uuf", kNoTypes},
    {"frame", "", kNoTypes},
    {"axis_source", "u", kNoTypes},
    {"axis_stop", "uu", kNoTypes},
    {"axis_discrete", "uufi", kNoTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface zwlr_virtual_pointer_v1_interface = {"zwlr_virtual_pointer_v1", 1, 9, kPointerRequests, 0, nullptr};
}

enum { kMotionAbsolute = 1, kButton = 2, kFrame = 4 };

wl_proxy* g_manager = nullptr;
wl_seat* g_seat = nullptr;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g_manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g_seat)
        g_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

void globalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {global, globalRemove};

uint32_t now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint32_t(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kobwaylandpointer WIDTH HEIGHT\n");
        return 2;
    }
    const uint32_t width = uint32_t(std::atoi(argv[1]));
    const uint32_t height = uint32_t(std::atoi(argv[2]));
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "kobwaylandpointer: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    wl_display_roundtrip(display);
    if (!g_manager || !g_seat) {
        std::fprintf(stderr, "kobwaylandpointer: the compositor offers no virtual pointer\n");
        return 1;
    }
    auto* pointer = wl_proxy_marshal_constructor(g_manager, 0, &zwlr_virtual_pointer_v1_interface, g_seat, nullptr);
    wl_display_roundtrip(display);
    std::printf("ok\n");
    std::fflush(stdout);

    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        unsigned a = 0, b = 0;
        char word[32] = {};
        if (std::sscanf(line, "%31s %u %u", word, &a, &b) < 1)
            continue;
        const std::string command(word);
        if (command == "move") {
            wl_proxy_marshal(pointer, kMotionAbsolute, now(), a, b, width, height);
        } else if (command == "press" || command == "release") {
            // Linux button codes: BTN_LEFT, BTN_MIDDLE, BTN_RIGHT.
            const uint32_t code = a == 3 ? 0x111 : a == 2 ? 0x112 : 0x110;
            wl_proxy_marshal(pointer, kButton, now(), code, command == "press" ? 1u : 0u);
        } else {
            std::printf("unknown\n");
            std::fflush(stdout);
            continue;
        }
        wl_proxy_marshal(pointer, kFrame);
        wl_display_roundtrip(display);
        std::printf("ok\n");
        std::fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
