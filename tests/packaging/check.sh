# The small assertion helpers of the packaging tests (sourced).
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# expect_eq WHAT EXPECTED ACTUAL
expect_eq() {
  if [[ "$2" != "$3" ]]; then
    fail "$1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed 's/^/    /' >&2
  fi
}
# expect_contains WHAT HAYSTACK NEEDLE
expect_contains() {
  [[ "$2" == *"$3"* ]] || fail "$1: no \"$3\" in: $2"
}
finish() {
  if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
# The expected installation, as "mode path" lines, under PREFIX (no leading slash).
expected_files() {
  local prefix=$1
  grep -v '^#' "$(dirname "${BASH_SOURCE[0]}")/installed_files.txt" | sed "s|^\([0-9]*\) |\1 $prefix/|"
}
