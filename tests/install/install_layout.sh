#!/usr/bin/env bash
# Installs the build into a fresh prefix, checks what lands where, and starts the installed
# kobrinta on a fresh data folder: it must take its shipped language module from share/kobrinta/.
# Usage: install_layout.sh <build folder> <prefix>
set -euo pipefail
build=$1
prefix=$2

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/kobrinta bin/kob4komptest share/kobrinta/kobsm4.lng share/applications/kobrinta.desktop \
         share/icons/hicolor/scalable/apps/kobrinta.svg; do
  [ -f "$prefix/$f" ] || fail "$f was not installed"
done
[ -x "$prefix/bin/kobrinta" ] && [ -x "$prefix/bin/kob4komptest" ] || fail "a program is not executable"
# bin/ holds the programs and nothing else.
programs=$(cd "$prefix/bin" && ls | sort | tr '\n' ' ')
[ "$programs" = "kob4komptest kobrinta " ] || fail "bin/ holds: $programs"

# The desktop entry passes the validator without a hint.
report=$(desktop-file-validate "$prefix/share/applications/kobrinta.desktop" 2>&1) || fail "$report"
[ -z "$report" ] || fail "desktop entry: $report"

# The installed program on a fresh account: no data folder yet, nothing beside the executable.
home=$(mktemp -d)
mkdir -m 700 "$home/run"
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
env -i PATH="$PATH" HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 "$prefix/bin/kobrinta" >"$home/out.txt" 2>&1 &
pid=$!
module="$home/data/kobrinta4/kobsm4.lng"
for _ in $(seq 1 300); do
  [ -f "$module" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$home/out.txt" >&2; fail "kobrinta ended before it installed its module"; }
  sleep 0.1
done
[ -f "$module" ] || fail "kobrinta did not install its shipped module into $module"
cmp -s "$module" "$prefix/share/kobrinta/kobsm4.lng" || fail "the data folder's module is not the shipped one"

kill -TERM "$pid" 2>/dev/null || true
for _ in $(seq 1 150); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
echo "installed into $prefix: layout and shipped module OK"
