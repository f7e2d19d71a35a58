#!/usr/bin/env bash
# Drives the real window under a virtual X display with xdotool, as a new user would:
#
#   1. the window opens with the keyboard in the Server box: the name is typed without
#      clicking anywhere first;
#   2. Alt+F connects; clicking a database of the list (the focus leaves the box whose
#      typed text is also an entry of the list) must not disconnect; Space ticks it;
#   3. a destination directory that does not exist yet is typed and Enter starts
#      Generate: the window asks to create it, Enter (Yes) creates it, the run writes the
#      scripts and ends with "Scripting done.";
#   4. Alt+S saves the log next to the scripts; Esc ends the program.
# Then it checks the files: the scripts are there, and the log shows no disconnection.
#
#   scripts/window-check.sh PROGRAM [SHOTS_DIR]
#
# PROGRAM is the built vantorel; with SHOTS_DIR a screenshot of every step is kept
# there (needs xwd and ImageMagick's convert). Exits 77 (skipped) when Xvfb or xdotool
# is missing; scripts/install-deps.sh installs both.
set -euo pipefail
program=${1:?usage: window-check.sh PROGRAM [SHOTS_DIR]}
shots=${2:-}
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "window-check: $tool is not installed; skipped" >&2
    exit 77
  fi
done

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "window-check: FAILED: $*" >&2
  shot failed
  if [ -s "$work/app.log" ]; then
    echo "window-check: the program's output, last lines:" >&2
    tail -n 40 "$work/app.log" >&2
  fi
  exit 1
}
step=0
shot() {
  [ -n "$shots" ] || return 0
  command -v xwd >/dev/null 2>&1 && command -v convert >/dev/null 2>&1 || return 0
  mkdir -p "$shots"
  step=$((step + 1))
  # The whole screen, or only window $2 (a message box: without a window manager the
  # screen shows a box's place but not its contents).
  if [ -n "${2:-}" ]; then
    xwd -id "$2" -silent | convert xwd:- "$shots/$(printf %02d "$step")-$1.png" 2>/dev/null || true
  else
    xwd -root -silent | convert xwd:- "$shots/$(printf %02d "$step")-$1.png" 2>/dev/null || true
  fi
}

# A display of its own (the first free number), and a settings store of its own.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
unset QT_QPA_PLATFORM
# A sanitizer build reports the system libraries' own leaks at exit; those are not ours.
export LSAN_OPTIONS="suppressions=$root/scripts/window-check.lsan${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# Waits for a window whose title is exactly $1 and prints its id.
wait_window() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || fail "no window \"$1\""
  echo "$id"
}
# Gives the keyboard to window $1 (there is no window manager to do it).
focus() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  sleep 0.3
}
# Presses the default button of the message box titled $1.
answer_box() {
  local box
  box=$(wait_window "$1")
  focus "$box"
  sleep 0.5
  shot "box-$(echo "$1" | tr -cd 'A-Za-z')" "$box"
  xdotool key Return
  sleep 0.5
}

"$program" --snapshot="$root/examples/sample-server.json" >"$work/app.log" 2>&1 &
app_pid=$!
win=$(wait_window Vantorel)
focus "$win"
sleep 0.5
shot opened

# 1 and 2: type into the box where the keyboard is, connect, click the first database.
xdotool type --delay 30 "VANTOREL-DEMO"
xdotool key alt+f
sleep 2
shot connected
# The first entry of the list (twips 240+2640, 480+1920 from the window's corner).
xdotool mousemove --window "$win" 260 170 click 1
sleep 0.5
xdotool key space
sleep 0.5
shot database-ticked

# 3: a directory that is not there yet.
out="$work/out/nightly"
xdotool mousemove --window "$win" 330 409 click 1
sleep 0.3
xdotool type --delay 10 "$out"
xdotool key Return
answer_box "Destination directory"
answer_box "Information"
[ -d "$out" ] || fail "the directory $out was not created"

# 4: save the log, end the program.
focus "$win"
xdotool key alt+s
answer_box "Information."
focus "$win"
shot done
xdotool key Escape
for _ in $(seq 50); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "Esc did not end the program"
wait "$app_pid" || fail "the program ended with status $?"
app_pid=""

log=$(ls "$out"/*_Log.txt 2>/dev/null | head -n1 || true)
[ -n "$log" ] || fail "no log file in $out"
grep -q "Disconnecting from server" "$log" && fail "the window disconnected: $(grep Disconnecting "$log")"
grep -q "Connecting to VANTOREL-DEMO" "$log" || fail "the typed server name did not connect"
grep -q "Ready\." "$log" || fail "the run did not end with Ready."
ls "$out"/*_Tables.sql >/dev/null 2>&1 || fail "no table scripts in $out"
echo "window-check: passed ($(ls "$out" | wc -l) files in the output directory)"
