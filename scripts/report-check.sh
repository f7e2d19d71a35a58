#!/usr/bin/env bash
# Renders the report page of two runs in headless Chromium: the sample server (ready, with
# the error of its old DTS package) and a server that cannot be reached; and the page of an
# estate run with --changes over two servers of the sample (one with a table changed since
# the run before) and one that cannot be reached. Checks that each page renders to a PNG
# and that the rendered page holds each server and its status (and the changed table).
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

# The estate: last week's run, then tonight's with a wider column in pubs.dbo.authors on SALES01.
mkdir -p "$out/estate/sales01" "$out/estate/sales02"
sed 's/\[2001, 5, "address", 167, 167, "varchar", "sys", 0, "varchar", 40,/[2001, 5, "address", 167, 167, "varchar", "sys", 0, "varchar", 60,/' \
  "$sample" >"$out/estate/changed.json"
cmp -s "$sample" "$out/estate/changed.json" && { echo "report-check: the sample's dbo.authors.address was not found"; exit 1; }
printf '%s\n' "--server=SALES01 --dir=$out/estate/sales01" "--server=SALES02 --dir=$out/estate/sales02" \
  "--server=unreachable.invalid --snapshot= --dir=$out/estate/sales02" >"$out/estate/last-week.txt"
"$program" --snapshot="$sample" -d USER --servers="$out/estate/last-week.txt" >/dev/null 2>&1 || true
for f in "$out"/estate/sales0*/2*; do mv "$f" "$(dirname "$f")/20000101.${f##*/????????.}"; done
printf '%s\n' "--server=SALES01 --dir=$out/estate/sales01 --snapshot=$out/estate/changed.json" \
  "--server=SALES02 --dir=$out/estate/sales02" "--server=unreachable.invalid --snapshot= --dir=$out/estate/sales02" \
  >"$out/estate/tonight.txt"
status=0
"$program" --snapshot="$sample" -d USER --servers="$out/estate/tonight.txt" --changes \
  --report="$out/estate.html" >/dev/null 2>&1 || status=$?
[ "$status" = 1 ] || { echo "report-check: the estate run ended with $status, not 1"; exit 1; }
dom=$(render "$out/estate.html" "$out/estate.png")
check "$dom" SALES01 SALES02 unreachable.invalid "not connected" "Changes since 20000101: 0 added, 0 removed, 1 changed" \
  "[dbo].[authors]" "varchar(60)" "Nothing changed." "<svg"
[ -n "$shot" ] && cp "$out/estate.png" "$shot"
echo "report-check: the three pages render and show their servers and status ($out/*.png)"
