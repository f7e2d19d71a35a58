#!/usr/bin/env bash
# Renders the report page of two runs in headless Chromium: the sample server (ready, with
# the error of its old DTS package) and a server that cannot be reached. Checks that the
# page renders to a PNG and that the rendered page holds each server and its status.
#   report-check.sh PROGRAM SAMPLE.json OUTDIR [SCREENSHOT.png]
# Exits 77 (skipped) when no Chromium is installed (scripts/install-deps.sh report).
set -euo pipefail
program=$1 sample=$2 out=$3 shot=${4:-}
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "report-check: skipped, no chromium (scripts/install-deps.sh report installs it)"
  exit 77
fi
rm -rf "$out" && mkdir -p "$out/run"
status=0
"$program" --snapshot="$sample" -S SAMPLE -o "$out/run/" -d ALL --dba=ALL --report="$out/sample.html" 2>/dev/null || status=$?
[ "$status" = 2 ] || { echo "report-check: the sample run ended with $status, not 2"; exit 1; }
status=0
"$program" -S unreachable.invalid -o "$out/run/" -d USER --report="$out/unreachable.html" 2>/dev/null || status=$?
[ "$status" = 1 ] || { echo "report-check: the unreachable run ended with $status, not 1"; exit 1; }

render() {  # page, png
  "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1100,1400 \
    --screenshot="$2" "file://$1" >/dev/null 2>&1
  [ -s "$2" ] || { echo "report-check: $1 did not render"; exit 1; }
  "$browser" --headless --no-sandbox --disable-gpu --dump-dom "file://$1" 2>/dev/null
}
check() {  # dom, text...
  local dom=$1
  shift
  for t in "$@"; do
    grep -qF -- "$t" <<<"$dom" || { echo "report-check: the rendered page lacks \"$t\""; exit 1; }
  done
}
dom=$(render "$out/sample.html" "$out/sample.png")
check "$dom" SAMPLE "ready with errors" pubs Sales "Error: 0x80030002" "<svg"
dom=$(render "$out/unreachable.html" "$out/unreachable.png")
check "$dom" unreachable.invalid "not connected"
[ -n "$shot" ] && cp "$out/sample.png" "$shot"
echo "report-check: both pages render and show their server and status ($out/*.png)"
