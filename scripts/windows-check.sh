#!/usr/bin/env bash
# The Windows build and its tests, on this Linux machine:
#   scripts/windows-check.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR JOBS
#   scripts/windows-check.sh --available    (exit 0 when the cross tools and wine are here)
#
# 1. cross-builds the window-less program and its tests (cmake/mingw-w64-x86_64.cmake);
# 2. runs every test program under wine, in a prefix of its own inside WINDOWS_BUILD_DIR;
# 3. scripts the sample snapshot unattended with Windows-style switches and compares the
#    files with the Linux build's run of the same snapshot, byte for byte (the log's
#    lines without their timestamps);
# 4. when FreeTDS is registered with unixODBC (wine's odbc32 forwards to it), scripts the
#    TDS test server live through wine and compares with the Linux build's live run.
# Extra CMake flags for the cross-build come from WINDOWS_CMAKE_FLAGS.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

tools_available() {
  command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 && command -v wine >/dev/null 2>&1 &&
    command -v wineserver >/dev/null 2>&1 && [ -f /usr/src/googletest/CMakeLists.txt ]
}
if [ "${1:-}" = "--available" ]; then
  tools_available
  exit
fi
if [ $# -ne 3 ]; then
  echo "usage: $0 WINDOWS_BUILD_DIR LINUX_BUILD_DIR JOBS" >&2
  exit 2
fi
if ! tools_available; then
  echo "windows-check: the mingw-w64 compiler or wine is missing (scripts/install-deps.sh installs them)" >&2
  exit 1
fi
winbuild="$(realpath -m "$1")"
linux="$(realpath -m "$2")"
jobs="$3"
prefix="$winbuild/wine-prefix"
sample="$root/examples/sample-server.json"
work="$winbuild/check"

wine_run() { "$root/scripts/wine-run.sh" "$prefix" "$@"; }
# The wine path of a file of this machine (wine's Z: drive is the root).
wine_path() { printf 'Z:%s' "${1//\//\\}"; }

server_pid=""
finish() {
  if [ -n "$server_pid" ]; then
    exec 8>&- || true
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  # Ends the wine server of this prefix only.
  if [ -d "$prefix" ]; then WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; fi
}
trap finish EXIT

step() { printf 'windows-check: %s\n' "$*"; }

# 1. The cross-build.
if [ ! -f "$winbuild/build.ninja" ]; then
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$winbuild" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" ${WINDOWS_CMAKE_FLAGS:-} >/dev/null
fi
cmake --build "$winbuild" -j "$jobs"

# 2. The unit tests under wine (the prefix is made on first use).
step "unit tests under wine"
(cd "$winbuild" && ctest --output-on-failure -j "$jobs")

# Writes the files of OUT_DIR (a log's lines without their timestamps, the output
# directory written as <dir>) into a comparable tree NORM_DIR.
normalized() {
  local out="$1" norm="$2" dir_text="$3"
  rm -rf "$norm"
  mkdir -p "$norm"
  local f
  for f in "$out"/*; do
    local name
    name="$(basename "$f")"
    if [[ "$name" == *_Log.txt ]]; then
      # "yyyymmdd hh:mm:ss<TAB>text": the time and the directory differ between the runs.
      sed -E 's/^[0-9]{8} [0-9]{2}.[0-9]{2}.[0-9]{2}\t//' "$f" | awk -v d="$dir_text" '
        { while ((i = index($0, d)) > 0) $0 = substr($0, 1, i - 1) "<dir>" substr($0, i + length(d)); print }' \
        >"$norm/$name"
    else
      cp "$f" "$norm/$name"
    fi
  done
}

compare_runs() {
  local what="$1" linux_out="$2" linux_dir="$3" win_out="$4" win_dir="$5"
  normalized "$linux_out" "$work/$what-linux.norm" "$linux_dir"
  normalized "$win_out" "$work/$what-windows.norm" "$win_dir"
  local count
  count="$(find "$work/$what-linux.norm" -type f | wc -l)"
  if [ "$count" -lt 10 ]; then
    echo "windows-check: the Linux $what run wrote only $count files" >&2
    cat "$linux_out"/*_Log.txt >&2 || true
    exit 1
  fi
  if ! diff -r "$work/$what-linux.norm" "$work/$what-windows.norm" >"$work/$what.diff"; then
    echo "windows-check: the Windows $what run differs from the Linux one:" >&2
    head -n 60 "$work/$what.diff" >&2
    exit 1
  fi
  step "$what run: $count files, the same on Windows as on Linux"
}

# Both runs end alike; the sample holds a package of a version that cannot be saved,
# so a run of it ends with status 2 (errors logged on the way).
same_status() {
  if [ "$2" != "$3" ] || [ "$2" -gt 2 ]; then
    echo "windows-check: the $1 run ended with status $2 on Linux and $3 on Windows" >&2
    exit 1
  fi
}

# 3. The sample snapshot, unattended, classic switches first and the snapshot after them.
step "sample snapshot through the Windows program"
rm -rf "$work"
mkdir -p "$work/linux-sample" "$prefix/drive_c"
linux_status=0
"$linux/src/vantorel" "--snapshot=$sample" /S=VANTOREL-DEMO "--dir=$work/linux-sample" /DB=ALL /DBA=ALL /DEL=4 \
  >/dev/null || linux_status=$?
rm -rf "$prefix/drive_c/out"
mkdir -p "$prefix/drive_c/out"
windows_status=0
wine_run "$winbuild/src/vantorel.exe" '/S=VANTOREL-DEMO' '/DIR=C:\out' /DB=ALL /DBA=ALL /DEL=4 \
  "--snapshot=$(wine_path "$sample")" </dev/null || windows_status=$?
same_status sample "$linux_status" "$windows_status"
compare_runs sample "$work/linux-sample" "$work/linux-sample/" "$prefix/drive_c/out" 'C:\out\'

# 4. The live path: FreeTDS through wine's odbc32 and unixODBC against the TDS test server.
server="$linux/tools/tds_server/vantorel-tds-server"
if ! command -v odbcinst >/dev/null 2>&1 || ! odbcinst -q -d -n FreeTDS >/dev/null 2>&1 || [ ! -x "$server" ]; then
  step "live run skipped: FreeTDS is not registered with unixODBC or the TDS test server is not built"
  exit 0
fi
step "live run through wine against the TDS test server"
mkfifo "$work/server.in"
"$server" "--snapshot=$sample" --port=0 <"$work/server.in" >"$work/server.out" 2>&1 &
server_pid=$!
exec 8>"$work/server.in"
port=""
for _ in $(seq 1 100); do
  port="$(sed -n 's/^listening on .*:\([0-9][0-9]*\)$/\1/p' "$work/server.out")"
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "windows-check: the TDS test server did not start:" >&2
  cat "$work/server.out" >&2
  exit 1
fi
mkdir -p "$work/linux-live"
linux_status=0
VANTOREL_PASSWORD=sample-sa "$linux/src/vantorel" "/S=127.0.0.1,$port" /U=sa "--dir=$work/linux-live" /DB=ALL \
  /DBA=ALL >/dev/null || linux_status=$?
rm -rf "$prefix/drive_c/live"
mkdir -p "$prefix/drive_c/live"
windows_status=0
VANTOREL_PASSWORD=sample-sa wine_run "$winbuild/src/vantorel.exe" "/S=127.0.0.1,$port" /U=sa '/DIR=C:\live' /DB=ALL \
  /DBA=ALL </dev/null || windows_status=$?
same_status live "$linux_status" "$windows_status"
compare_runs live "$work/linux-live" "$work/linux-live/" "$prefix/drive_c/live" 'C:\live\'
