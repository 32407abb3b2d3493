// Whether the window system rings the program's beep, or a reminder must be told otherwise.
#include "common/attention.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* platform;
    const char* waylandDisplay;  // as the program was started
    bool beeps;
};

const Case kCases[] = {
    {"xcb", "", true},                   // an X11 desktop
    {"xcb", "wayland-0", false},         // XWayland: the X server of a Wayland desktop has no bell
    {"xcb", "/run/user/1000/wayland-1", false},
    {"wayland", "wayland-0", false},     // natively on Wayland
    {"wayland-egl", "wayland-0", false},
    {"wayland", "", false},
};

} // namespace

TEST(Attention, TheBeepSoundsOnlyWhereAnXServerOfItsOwnRingsIt)
{
    for (const Case& c : kCases)
        EXPECT_EQ(f_WindowSystemHasBeep(QString::fromLatin1(c.platform), QString::fromLatin1(c.waylandDisplay)), c.beeps)
            << c.platform << " with WAYLAND_DISPLAY '" << c.waylandDisplay << "'";
}
