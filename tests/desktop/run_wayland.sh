#!/bin/bash
# Runs one desktop test program natively on Wayland: a headless sway (1366x768, every window
# floating as on a stacking desktop, the keyboard only where the user clicks) in a runtime
# folder of its own, waited for until it answers. Whatever happens, it is stopped afterwards.
# Usage: run_wayland.sh <test program> [arguments...]
# KOB_WAYLAND_TILING=1 leaves sway as it comes: every window a tile, but those it floats itself.
# KOB_WAYLAND_QPA=xcb runs the test program under XWayland instead, as an X11 program on the
# same desktop (Debian package: xwayland).
# KOB_WAYLAND_TRAY=1 adds a notification area: a session bus of the desktop's own and sway's
# panel (swaybar), whose tray is a StatusNotifierItem host, at the top of the screen.
# sway refuses to run as root: run as root (as CI does), the script runs sway as the ordinary
# user KOB_WAYLAND_USER (default "kobwayland"), made without a home when missing; the test
# program stays the caller's (it may lie where that user cannot reach) and finds the compositor
# through WAYLAND_DISPLAY and SWAYSOCK, absolute paths, so that its own private XDG_RUNTIME_DIR
# does not hide them.
set -u

tools=(sway swaymsg wtype foot grim)
[ "${KOB_WAYLAND_TRAY:-}" = 1 ] && tools+=(swaybar dbus-daemon)
for tool in "${tools[@]}"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "run_wayland: '$tool' is missing (Debian packages: sway wtype foot grim qt6-wayland dbus)" >&2
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kobwayland-XXXXXX")
chmod 755 "$work"
as_user=()
if [ "$(id -u)" = 0 ]; then
    user="${KOB_WAYLAND_USER:-kobwayland}"
    if ! id "$user" >/dev/null 2>&1; then
        # Another run may make it at the same moment.
        useradd --system --no-create-home --shell /usr/sbin/nologin "$user" 2>"$work/useradd.log" || id "$user" >/dev/null 2>&1 ||
            { echo "run_wayland: cannot make the user '$user' that runs sway:" >&2; cat "$work/useradd.log" >&2; rm -rf "$work"; exit 1; }
    fi
    as_user=(runuser -p -u "$user" --)
    owner="$user"
else
    owner="$(id -un)"
fi
# The compositor's user's own runtime folder and home: sway and its sockets.
for d in runtime home; do
    mkdir -p "$work/$d"
    chown "$owner" "$work/$d"
    chmod 700 "$work/$d"
done

pid=""
bus_pid=""
cleanup() {
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null
        for _ in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

cat >"$work/sway.conf" <<'EOF'
output * resolution 1366x768 position 0 0
focus_follows_mouse no
focus_on_window_activation urgent
EOF
if [ "${KOB_WAYLAND_TILING:-}" != 1 ]; then
    printf 'for_window [app_id=".*"] floating enable\nfor_window [class=".*"] floating enable\n' >>"$work/sway.conf"
fi

# Nothing of the caller's desktop, session bus or settings.
clean_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK -u DBUS_SESSION_BUS_ADDRESS)
if [ "${KOB_WAYLAND_TRAY:-}" = 1 ]; then
    # The desktop's session bus, open to the test program too (it may run as another user).
    cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$work/runtime/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    chmod 644 "$work/bus.conf"
    "${as_user[@]}" "${clean_env[@]}" dbus-daemon --config-file="$work/bus.conf" --nofork >"$work/bus.log" 2>&1 &
    bus_pid=$!
    for _ in $(seq 200); do
        [ -S "$work/runtime/bus" ] && break
        sleep 0.05
    done
    if [ ! -S "$work/runtime/bus" ]; then
        echo "run_wayland: the session bus did not start" >&2
        cat "$work/bus.log" >&2
        exit 1
    fi
    clean_env+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$work/runtime/bus")
    printf 'bar {\n    position top\n    tray_output *\n}\n' >>"$work/sway.conf"
fi

"${as_user[@]}" "${clean_env[@]}" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/.config" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway --unsupported-gpu -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
pid=$!

# The compositor is there once its control socket answers.
socket=""
for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    socket=$(ls "$work"/runtime/sway-ipc.*.sock 2>/dev/null | head -n1)
    if [ -n "$socket" ] && [ -n "$(ls "$work"/runtime/wayland-? 2>/dev/null)" ] &&
        "${as_user[@]}" env SWAYSOCK="$socket" swaymsg -t get_outputs >/dev/null 2>&1; then
        break
    fi
    socket=""
    sleep 0.05
done
if [ -z "$socket" ]; then
    echo "run_wayland: sway did not start" >&2
    cat "$work/sway.log" >&2
    exit 1
fi
display=$(ls "$work"/runtime/wayland-? | head -n1)

# Qt natively on Wayland, or under the X server sway starts for X11 programs, whose display
# sway hands to the programs it starts; the test program's keyboard holder (foot) runs in the
# same session.
qpa=(QT_QPA_PLATFORM=wayland)
if [ "${KOB_WAYLAND_QPA:-wayland}" = xcb ]; then
    for tool in Xwayland xhost; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "run_wayland: '$tool' is missing (Debian packages: xwayland x11-xserver-utils)" >&2
            exit 1
        fi
    done
    # The X server lets only the compositor's user in: the test program's user is let in too.
    "${as_user[@]}" env SWAYSOCK="$socket" swaymsg exec \
        "xhost +si:localuser:$(id -un) >/dev/null && echo \$DISPLAY > '$work/runtime/xdisplay'" >/dev/null
    for _ in $(seq 200); do
        [ -s "$work/runtime/xdisplay" ] && break
        sleep 0.05
    done
    xdisplay=$(cat "$work/runtime/xdisplay" 2>/dev/null)
    if [ -z "$xdisplay" ]; then
        echo "run_wayland: sway names no X display" >&2
        exit 1
    fi
    qpa=(QT_QPA_PLATFORM=xcb DISPLAY="$xdisplay")
fi
mkdir -p "$work/tmp"
"${clean_env[@]}" TMPDIR="$work/tmp" "${qpa[@]}" WAYLAND_DISPLAY="$display" SWAYSOCK="$socket" \
    "$@" &
test_pid=$!
wait "$test_pid"
status=$?
if [ "$status" != 0 ]; then
    echo "run_wayland: sway's log:" >&2
    tail -n 40 "$work/sway.log" >&2
fi
exit "$status"
