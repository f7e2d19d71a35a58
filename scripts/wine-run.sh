#!/usr/bin/env bash
# Runs a Windows program under wine in a prefix of its own:
#   scripts/wine-run.sh PREFIX program.exe [arguments...]
# The prefix is created on first use (under a lock, so that tests started at the same
# time share one), wine's own messages are off, and the program's exit status is
# passed on. CMake uses this as the emulator of the cross-built test programs.
set -euo pipefail
prefix="$(realpath -m "$1")"
shift
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
if [ ! -f "$prefix/system.reg" ]; then
  # The lock lives inside the prefix, so that nothing is left beside it.
  mkdir -p "$prefix"
  (
    flock 9
    [ -f "$prefix/system.reg" ] || wineboot -i >/dev/null 2>&1
    wineserver -w
  ) 9>"$prefix/.vantorel-init.lock"
fi
exec wine "$@"
