#!/usr/bin/env bash
# The independent grammar check (tools/tsql_grammar) over what the program writes and sends:
#   grammar_test.sh SOURCE_DIR BUILD_DIR broken|golden|demo|big|catalog
# broken   the check itself: each deliberately broken batch is named by file and batch
# golden   the golden files, one section a file
# demo     a run of the sample server, every database, every server-level object and the whole instance,
#          with the rows of every table the sample holds rows of
# big      a run of the big generated snapshot (10,000 tables, with views and procedures)
# catalog  every catalog query and database batch, for each server version
# Exits 77 (skipped) when Node.js or the parser is not installed.
set -uo pipefail
src=$1 build=$2 what=$3
checker="$src/tools/tsql_grammar"
if ! command -v node >/dev/null 2>&1; then
  echo "skipped: Node.js is not installed"
  exit 77
fi
if [[ ! -f "$checker/node_modules/antlr4ts-sql/package.json" ]]; then
  echo "skipped: the parser is not installed: run scripts/install-deps.sh (or npm ci in tools/tsql_grammar)"
  exit 77
fi
check() { node "$checker/check.js" "$@"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $what in
  broken)
    out=$(check "$src/tests/grammar/broken_batches.sql")
    status=$?
    echo "$out"
    fail=0
    [[ $status -eq 1 ]] || { echo "FAIL: the check exited $status on broken batches, not 1"; fail=1; }
    for expect in \
      'broken_batches.sql: batch 2 (line 4): the parser rejects it at line 4, column 48' \
      'broken_batches.sql: batch 3 (line 6): a string literal is still open' \
      'broken_batches.sql: batch 4 (line 8): a bracketed name is still open' \
      'broken_batches.sql: batch 5 (line 10): a block comment is still open' \
      'broken_batches.sql: batch 6 (line 13): a name of 129 characters' \
      'broken_batches.sql: batch 7 (line 15): the parser rejects it at line 16' \
      'broken_batches.sql: SET NOEXEC ON is still in force at the end of the file'; do
      grep -qF -- "$expect" <<<"$out" || { echo "FAIL: not reported: $expect"; fail=1; }
    done
    if grep -q 'batch 1 (' <<<"$out"; then echo "FAIL: the valid first batch was reported"; fail=1; fi
    exit $fail
    ;;
  golden) check --sections "$src"/tests/serveradmin/tsql/golden/*.sql ;;
  demo)
    "$build/src/vantorel" "--snapshot=$src/examples/sample-server.json" --server=SAMPLE "--dir=$work/" --db=ALL --dba=ALL --instance=ALL \
      "--data=*" >/dev/null
    status=$?
    # 2: the run went past the damaged package the sample holds on purpose.
    [[ $status -eq 0 || $status -eq 2 ]] || { echo "FAIL: the demo run ended with $status"; exit 1; }
    compgen -G "$work/*.sql" >/dev/null || { echo "FAIL: the demo run wrote no script"; exit 1; }
    check "$work"/*.sql
    ;;
  big)
    "$build/tools/sample_builder/sample_builder" --big "$work/big.json" || exit 1
    mkdir "$work/out"
    "$build/src/vantorel" "--snapshot=$work/big.json" --server=BIG --db=Big "--dir=$work/out/" >/dev/null ||
      { echo "FAIL: the run of the big snapshot did not end with 0"; exit 1; }
    rm "$work/big.json"
    check "$work"/out/*.sql
    ;;
  catalog)
    "$build/tests/grammar/catalog_query_texts" "$work/catalog.sql" || exit 1
    check "$work/catalog.sql"
    ;;
  *)
    echo "grammar_test: unknown part '$what'" >&2
    exit 2
    ;;
esac
