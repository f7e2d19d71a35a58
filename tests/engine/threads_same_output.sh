#!/usr/bin/env bash
# The scripts are the same bytes whether one thread or several make the objects' texts:
# runs of the sample server (every database, every server-level object) and of the big
# generated snapshot (10,000 tables, with views and procedures), each with
# VANTOREL_THREADS=1 and 8, compared file by file; the logs compared without their times.
#   threads_same_output.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1 build=$2
program="$build/src/vantorel"
work=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-threads.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/tools/sample_builder/sample_builder" --big "$work/big.json" || exit 1

fail=0
run() { # NAME THREADS SNAPSHOT ARGS...
  local name=$1 threads=$2 snapshot=$3
  shift 3
  mkdir -p "$work/$name.$threads"
  VANTOREL_THREADS=$threads "$program" "--snapshot=$snapshot" "$@" "--dir=$work/$name.$threads/" >/dev/null 2>&1
  echo $? >"$work/$name.$threads.status"
}
compare() { # NAME
  local name=$1 a="$work/$1.1" b="$work/$1.8"
  cmp -s "$a.status" "$b.status" || { echo "FAIL: $name: the exit status differs"; fail=1; }
  local names_a names_b
  names_a=$(cd "$a" && ls) names_b=$(cd "$b" && ls)
  [[ "$names_a" == "$names_b" ]] || { echo "FAIL: $name: other files"; fail=1; return; }
  local count=0 f
  while IFS= read -r f; do
    if [[ $f == *_Log.txt ]]; then
      cmp -s <(cut -f2- "$a/$f") <(cut -f2- "$b/$f") || { echo "FAIL: $name: $f differs"; fail=1; }
    else
      cmp -s "$a/$f" "$b/$f" || { echo "FAIL: $name: $f differs"; fail=1; }
    fi
    count=$((count + 1))
  done <<<"$names_a"
  echo "$name: $count files compared"
}
for threads in 1 8; do
  run sample $threads "$src/examples/sample-server.json" /S=SAMPLE /DB=ALL /DBA=ALL
  run big $threads "$work/big.json" --server=BIG --db=Big
done
compare sample
compare big
[[ $(cat "$work/big.1.status") == 0 ]] || { echo "FAIL: the big run ended with $(cat "$work/big.1.status")"; fail=1; }
exit $fail
