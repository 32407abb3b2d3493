#!/bin/bash
# Runs one desktop test program on a desktop of its own: an X server (Xvfb, 1366x768, on a
# free display it picks itself), the window manager openbox and the notification area
# trayer, each waited for until it is really there. Whatever happens, all are stopped
# afterwards. Usage: run_desktop.sh <desktopready> <test program> [arguments...]
# The notification area is as wide as its icons, as panels usually are: it shrinks when an
# icon goes. KOB_DESKTOP_TRAY_WIDTH=<pixels> gives it a fixed width instead.
# KOB_DESKTOP_WM=icewm runs icewm with its own taskbar and notification area instead of
# openbox and trayer: a window manager that places a new window's client area, not its frame,
# at the point the window asks for. KOB_DESKTOP_SCREEN=1024x600 gives the screen another size.
# KOB_DESKTOP_TRAY_EDGE=bottom (or left, right) puts the notification area's panel at that edge
# of the screen instead of the top; at a side it is 48 pixels wide, as a side panel is, or
# KOB_DESKTOP_TRAY_SIZE pixels.
# KOB_DESKTOP_ACCESSIBILITY=1 gives the desktop a session bus and the accessibility bus beside it,
# as a desktop with a screen reader has them, and makes Qt programs on it accessible.
set -u
ready="$1"
shift

wm="${KOB_DESKTOP_WM:-openbox}"
if [ "$wm" = icewm ]; then
    tools=(Xvfb icewm xdotool)
else
    tools=(Xvfb openbox trayer xdotool)
fi
for tool in "${tools[@]}"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "run_desktop: '$tool' is missing (Debian packages: xvfb openbox trayer icewm xdotool)" >&2
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kobdesktop-XXXXXX")
pids=()
cleanup() {
    local pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        for _ in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The server writes its display number once it accepts clients.
Xvfb -displayfd 3 -screen 0 "${KOB_DESKTOP_SCREEN:-1366x768}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 600); do
    [ -s "$work/display" ] && break
    kill -0 "${pids[0]}" 2>/dev/null || break
    sleep 0.05
done
if [ ! -s "$work/display" ]; then
    echo "run_desktop: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

# The window manager and the notification area read no settings of the user running the tests.
mkdir -p "$work/home"
if [ "$wm" = icewm ]; then
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" icewm >"$work/wm.log" 2>&1 &
else
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" openbox --sm-disable >"$work/wm.log" 2>&1 &
fi
pids+=($!)
if ! "$ready" wm 30000; then
    cat "$work/wm.log" >&2
    exit 1
fi
if [ "$wm" = icewm ]; then
    : # its taskbar holds the notification area
elif [ -n "${KOB_DESKTOP_TRAY_WIDTH:-}" ]; then
    tray_width=(--widthtype pixel --width "$KOB_DESKTOP_TRAY_WIDTH")
else
    tray_width=(--widthtype request)
fi
tray_edge="${KOB_DESKTOP_TRAY_EDGE:-top}"
case "$tray_edge" in
left | right) tray_place=(--edge "$tray_edge" --align top --heighttype pixel --height "${KOB_DESKTOP_TRAY_SIZE:-48}") ;;
*) tray_place=(--edge "$tray_edge" --align right --heighttype pixel --height 24) ;;
esac
# The desktop is there once the notification area owns the tray and the window manager's work
# area leaves its panel out. Now and then trayer maps without the window manager taking in its
# room; a program started then fits itself to the whole screen. That trayer is started anew.
tray_ready=""
for _ in 1 2 3; do
    if [ "$wm" != icewm ]; then
        HOME="$work/home" trayer "${tray_place[@]}" "${tray_width[@]}" \
            --SetDockType true --SetPartialStrut true >"$work/trayer.log" 2>&1 &
        tray_pid=$!
        pids+=("$tray_pid")
    fi
    if "$ready" tray 10000; then
        tray_ready=1
        break
    fi
    [ "$wm" = icewm ] && break
    kill "$tray_pid" 2>/dev/null
    wait "$tray_pid" 2>/dev/null
done
if [ -z "$tray_ready" ]; then
    cat "$work/wm.log" >&2
    [ -f "$work/trayer.log" ] && cat "$work/trayer.log" >&2
    exit 1
fi

# Qt on this X server, its tray icon through the X notification area (no session bus unless
# the accessibility bus needs one).
bus_env=(DBUS_SESSION_BUS_ADDRESS=disabled:)
if [ "${KOB_DESKTOP_ACCESSIBILITY:-0}" = 1 ]; then
    launcher=""
    for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
        [ -x "$candidate" ] && launcher="$candidate" && break
    done
    if ! command -v dbus-daemon >/dev/null 2>&1 || [ -z "$launcher" ]; then
        echo "run_desktop: dbus-daemon or at-spi-bus-launcher is missing (Debian packages: dbus at-spi2-core)" >&2
        exit 1
    fi
    dbus-daemon --session --nofork --nosyslog --print-address=4 4>"$work/bus" 2>"$work/dbus.log" &
    pids+=($!)
    for _ in $(seq 600); do
        [ -s "$work/bus" ] && break
        sleep 0.05
    done
    if [ ! -s "$work/bus" ]; then
        echo "run_desktop: the session bus did not start" >&2
        cat "$work/dbus.log" >&2
        exit 1
    fi
    export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/bus")"
    # The accessibility bus, started now rather than by the first program that asks, so that
    # it is stopped with the desktop.
    "$launcher" --launch-immediately >"$work/atspi.log" 2>&1 &
    pids+=($!)
    bus_env=(DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
fi

# Waited for in the background, so that a signal to this script ends the test at once too.
QT_QPA_PLATFORM=xcb env "${bus_env[@]}" "$@" &
test_pid=$!
pids+=("$test_pid")
wait "$test_pid"
status=$?
unset 'pids[${#pids[@]}-1]'
exit "$status"
