#!/bin/sh
# Pictures of the event log window, the debug-report dialog, the transfer monitor and the
# balloon tooltip under a real X server (Xvfb), to check by eye that the German texts show
# whole and nothing is cut off.
#   tools/screenshots-frame.sh [build folder] [output folder]
set -eu
build=${1:-build}
out=${2:-screenshots}
mkdir -p "$out"
ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tools/kobshots-frame" "$out"
