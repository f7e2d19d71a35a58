#!/usr/bin/env bash
# The Debian package as a user gets it (CI runs this as root): built, checked by lintian
# (no errors; the rest is printed), installed with apt-get, tried (the program, its manual
# page, the completion, the sample server), removed, and nothing of it left behind.
#   scripts/package-roundtrip.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."

if [[ $(id -u) -ne 0 ]]; then
  echo "package-roundtrip: needs root (apt-get install and remove); nothing done"
  exit 0
fi
if dpkg-query -W -f='${Status}' vantorel 2>/dev/null | grep -q "install ok installed"; then
  echo "package-roundtrip: vantorel is installed on this machine already; the round trip would remove it, so it is left out" >&2
  exit 1
fi
scripts/install-deps.sh lintian
make --no-print-directory package BUILD="$build" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$(realpath "$build/vantorel_${version}_$(dpkg --print-architecture).deb")
echo "package-roundtrip: $deb"

echo "package-roundtrip: lintian"
if ! lintian --fail-on error --display-info "$deb" >"$build/lintian.txt" 2>&1; then
  grep -v 'running with root privileges' "$build/lintian.txt" | sed 's/^/  /' >&2
  echo "package-roundtrip: lintian reports errors" >&2
  exit 1
fi
grep -v 'running with root privileges' "$build/lintian.txt" | sed 's/^/  /'

echo "package-roundtrip: apt-get install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >/dev/null
files=$(dpkg -L vantorel | while IFS= read -r f; do if [[ -f $f ]]; then echo "$f"; fi; done)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() {
  if "$@" >"$work/check.log" 2>&1; then
    echo "  ok: $*"
  else
    echo "  FAILED: $*" >&2
    sed 's/^/    /' "$work/check.log" >&2
    failed=1
  fi
}
check test "$(command -v vantorel)" = /usr/bin/vantorel
check sh -c "vantorel --version | grep -qx 'vantorel $version\( (commit .*)\)\?'"
check sh -c 'test "$(man -w vantorel)" = /usr/share/man/man1/vantorel.1.gz'
check sh -c 'MANWIDTH=80 man vantorel | grep -q "nightly"'
check bash -c 'source /usr/share/bash-completion/bash_completion; _completion_loader vantorel;
  COMP_WORDS=(vantorel --sn) COMP_CWORD=1 && _vantorel && test "${COMPREPLY[*]}" = --snapshot='
# The sample server from the package's examples: a finished run with the one error it holds.
check sh -c "cd '$work' && mkdir out && vantorel --snapshot=/usr/share/doc/vantorel/examples/sample-server.json \
  --server=VANTOREL-DEMO --dir=out --db=ALL --dba=ALL; test \$? -eq 2 && ls out | grep -q _Tables.sql"

echo "package-roundtrip: apt-get remove"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q vantorel >/dev/null
check sh -c "! dpkg-query -W -f='\${Status}' vantorel 2>/dev/null | grep -q 'ok installed'"
left=$(while IFS= read -r f; do if [[ -e $f ]]; then echo "$f"; fi; done <<<"$files")
check test -z "$left"
if [[ $failed -ne 0 ]]; then
  echo "package-roundtrip: failed" >&2
  exit 1
fi
echo "package-roundtrip: installed, tried and removed cleanly"
