#!/bin/sh
# Renders the main window in its three main states (Scripting page connected, Options
# page of a login that is not a sysadmin, Log page after a run) against the sample
# snapshot, and refreshes docs/window.png, the picture in the README.
#
#   scripts/screenshot.sh [BUILD_DIR]        (default: build)
#
# Uses Qt's offscreen platform; with SCREENSHOT_XVFB=1 it renders under a virtual X
# display instead (xvfb-run, installed by scripts/install-deps.sh).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S "$root" -B "$build" -G Ninja
fi
cmake --build "$build" --target vantorel_window_screenshots
tool="$build/tests/ui/vantorel_window_screenshots"
snapshot="$root/examples/sample-server.json"
mkdir -p "$root/docs"
if [ "${SCREENSHOT_XVFB:-0}" = 1 ]; then
  xvfb-run -a -s "-screen 0 1024x768x24" "$tool" --snapshot="$snapshot" "$build/screenshots" "$root/docs/window.png"
else
  QT_QPA_PLATFORM=offscreen "$tool" --snapshot="$snapshot" "$build/screenshots" "$root/docs/window.png"
fi
echo "screenshots in $build/screenshots; README picture: docs/window.png"
