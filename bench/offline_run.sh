#!/usr/bin/env bash
# The unattended offline run of a big generated snapshot against the physical limit of the
# same bytes: reading the snapshot file and copying the scripts the run wrote
# (`cat snapshot >/dev/null; cp -r out copy`), in turns, several rounds. Prints the
# medians, the run/limit ratio and the run's peak memory against the snapshot's size.
#
#   bench/offline_run.sh [BUILD_DIR] [TABLES] [ROUNDS]
#
# BUILD_DIR (default build) must hold src/vantorel and tools/sample_builder/sample_builder.
# The snapshot of TABLES tables (default 10000; views and procedures as the builder's
# default shape, or a tenth and a half of TABLES when TABLES is given) is written once to
# BUILD_DIR/bench-snapshots/ and reused. The figures are medians of ROUNDS (default 5)
# rounds after one warm-up; a shared machine's load moves them, so compare runs made side
# by side.
set -euo pipefail

build=${1:-build}
tables=${2:-10000}
rounds=${3:-5}
program="$build/src/vantorel"
builder="$build/tools/sample_builder/sample_builder"
for f in "$program" "$builder"; do
  if [[ ! -x "$f" ]]; then
    echo "offline_run: $f is missing; build first (make bench does)" >&2
    exit 1
  fi
done
if [[ ! -x /usr/bin/time ]]; then
  echo "offline_run: GNU time (/usr/bin/time) is missing: scripts/install-deps.sh installs it" >&2
  exit 1
fi

views=$((tables / 5))
procedures=$((tables / 2))
snapdir="$build/bench-snapshots"
snapshot="$snapdir/big-$tables.json"
mkdir -p "$snapdir"
if [[ ! -s "$snapshot" || "$builder" -nt "$snapshot" ]]; then
  echo "offline_run: writing $snapshot ($tables tables, $views views, $procedures procedures)"
  "$builder" --big "$tables" "$views" "$procedures" "$snapshot.tmp"
  mv "$snapshot.tmp" "$snapshot"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-offline-run.XXXXXX")
trap 'rm -rf "$work"' EXIT

now_ns() { date +%s%N; }

# One run of the program into a fresh directory; its wall time (ns) and peak memory (KiB)
# into run_ns and run_kib.
run_once() {
  rm -rf "$work/out" "$work/copy"
  mkdir "$work/out"
  local t0 t1
  t0=$(now_ns)
  /usr/bin/time -f '%M' -o "$work/rss" "$program" "--snapshot=$snapshot" --server=BIG --db=Big \
    "--dir=$work/out/" >/dev/null 2>"$work/stderr" || {
    echo "offline_run: the run failed:" >&2
    cat "$work/stderr" >&2
    exit 1
  }
  t1=$(now_ns)
  run_ns=$((t1 - t0))
  run_kib=$(tail -n 1 "$work/rss")
}

# The physical limit: the snapshot's bytes read, the run's output copied.
limit_once() {
  rm -rf "$work/copy"
  local t0 t1
  t0=$(now_ns)
  cat "$snapshot" >/dev/null
  cp -r "$work/out" "$work/copy"
  t1=$(now_ns)
  limit_ns=$((t1 - t0))
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run_once # warm-up: the page cache holds the snapshot
limit_once
runs=() limits=() ratios=() peaks=()
for ((i = 0; i < rounds; ++i)); do
  run_once
  limit_once
  runs+=("$run_ns") limits+=("$limit_ns") peaks+=("$run_kib")
  ratios+=("$(awk -v r="$run_ns" -v l="$limit_ns" 'BEGIN { printf "%.2f", r / l }')")
done

snapshot_bytes=$(stat -c %s "$snapshot")
out_bytes=$(du -sb "$work/out" | cut -f1)
out_files=$(find "$work/out" -type f | wc -l)
run_ms=$(printf '%s\n' "${runs[@]}" | median | awk '{ printf "%.1f", $1 / 1e6 }')
limit_ms=$(printf '%s\n' "${limits[@]}" | median | awk '{ printf "%.1f", $1 / 1e6 }')
ratio=$(printf '%s\n' "${ratios[@]}" | median)
peak_kib=$(printf '%s\n' "${peaks[@]}" | median)
awk -v t="$tables" -v sb="$snapshot_bytes" -v ob="$out_bytes" -v of="$out_files" -v run="$run_ms" \
  -v lim="$limit_ms" -v ratio="$ratio" -v pk="$peak_kib" -v n="$rounds" 'BEGIN {
  printf "snapshot          %d tables, %.1f MB\n", t, sb / 1e6
  printf "output            %d files, %.1f MB\n", of, ob / 1e6
  printf "run               %.1f ms (median of %d)\n", run, n
  printf "limit             %.1f ms (cat snapshot >/dev/null; cp -r out copy)\n", lim
  printf "run/limit         %.2f (median of the rounds'\'' ratios)\n", ratio
  printf "peak memory       %.1f MB\n", pk * 1024 / 1e6
  printf "peak/snapshot     %.2f\n", pk * 1024 / sb
}'
