#!/bin/sh
# Pictures of the main window (normal, busy, tray menu, the first start at its size and at the
# smallest size), of the frame's windows (options dialog, column chooser, about box, version
# notices, event log window, debug-report dialog, transfer monitor, balloon tooltip), the result grid with thumbnails, the picture preview,
# reminder windows and the category picker with sample data, under a real X server, for checking
# the German texts and the layout by eye.
#   tools/screenshots.sh [build folder] [output folder]
# Needs xvfb-run and xauth; builds the picture programs first.
set -eu
build=${1:-build}
out=${2:-$build/screenshots}
cmake --build "$build" --target kobscreens kobshots-frame kobshots-main kobshots-pictures kobshots-search kobshots-firststart
mkdir -p "$out"
for program in kobscreens kobshots-frame kobshots-main kobshots-pictures kobshots-search kobshots-firststart; do
  ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$build/tools/$program" "$out"
done
echo "pictures in $out"
