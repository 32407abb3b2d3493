#!/bin/sh
# Pictures of the options dialog, the column chooser, the about box and the version notices
# under a real X server, for checking the German texts and the layout by eye.
#   tools/screenshots.sh [build folder] [output folder]
# Needs xvfb-run; builds the picture program first.
set -e
build=${1:-build}
out=${2:-$build/screenshots}
cmake --build "$build" --target kobscreens
mkdir -p "$out"
ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$build/tools/kobscreens" "$out"
echo "pictures in $out"
