#!/usr/bin/env bash
# The demo: an unattended run of the bundled sample server into ./demo-out.
#
# The sample server is a snapshot file that stands in for a live SQL Server. The run
# uses the classic switches a scheduler would: every database, every server-level
# object, and first the removal of files older than four weeks. Afterwards the files
# written are listed and the log is pointed to.
set -uo pipefail

build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1

program="$build/src/vantorel"
sample="examples/sample-server.json"
out="demo-out"

if [[ ! -x "$program" ]]; then
  echo "demo: $program is missing; build first (make demo does)" >&2
  exit 1
fi

if [[ ! -f "$sample" ]]; then
  echo "demo: the sample server ($sample) is not in this tree yet; showing the usage instead."
  "$program" --help
  exit 0
fi

# The server's name as the sample gives it (any name would do: the snapshot answers).
server=$(sed -n 's/.*"server_name": *"\([^"]*\)".*/\1/p' "$sample" | head -n 1)
server=${server:-SAMPLE}

mkdir -p "$out"
# Classic switch values run up to the next "/", so the output directory is given
# relative to the project root, without a slash.
echo "demo: vantorel --snapshot=$sample /SERVER=$server /DIR=$out /DB=ALL /DBA=ALL /DEL=4"
"$program" "--snapshot=$sample" "/SERVER=$server" "/DIR=$out" /DB=ALL /DBA=ALL /DEL=4
status=$?

today=$(date +%Y%m%d)
echo
echo "demo: exit status $status (0 ready, 1 not connected or aborted, 2 finished with errors)"
echo "demo: files written in $out/ today:"
found=0
while IFS= read -r -d '' f; do
  found=1
  printf '  %8s  %s\n' "$(stat -c %s "$f")" "${f#"$out"/}"
done < <(find "$out" -maxdepth 1 -type f -name "$today.*" -print0 | sort -z)
if [[ $found -eq 0 ]]; then
  echo "  (none)"
fi

log=$(find "$out" -maxdepth 1 -type f -name "$today.*_Log.txt" -print -quit)
if [[ -n "$log" ]]; then
  echo "demo: the log is $log; its last lines:"
  tail -n 5 "$log" | tr -d '\r' | sed '/^$/d; s/^/  /'
  if grep -q $'\tError: 0x' "$log"; then
    echo "demo: errors the run logged and went past:"
    grep -A1 $'\tError: 0x' "$log" | grep -v '^--$' | tr -d '\r' | sed 's/^/  /'
    echo "demo: these are expected: the sample holds one damaged DTS package on purpose, to show how a run goes past it."
  fi
else
  echo "demo: no log file was written" >&2
fi
# A run that finished (0, or 2 with errors it went past) is a working demo.
if [[ $status -eq 0 || $status -eq 2 ]]; then
  exit 0
fi
exit "$status"
