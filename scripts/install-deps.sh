#!/usr/bin/env bash
# Installs the Debian packages a task needs, if any are missing:
#   install-deps.sh demo      building and running the program (make demo)
#   install-deps.sh package   that, and its manual page and Debian package (make install, make package)
#   install-deps.sh lintian   that, and lintian with what the package round trip needs
#   install-deps.sh [check]   everything for the tests, with Node.js, the TDS cross-check client
#                             and the T-SQL grammar check's parser
#   install-deps.sh report    that, and headless Chromium to render the report page (make report-check)
# As root it runs apt-get itself, otherwise through sudo when that works without a prompt;
# failing both it prints the one apt-get line to run.
set -euo pipefail
task=${1:-check}
packages=(
  cmake ninja-build g++ make pkg-config
  libfmt-dev nlohmann-json3-dev libssl-dev
  # --changes: the unified diffs of changed objects (header-only).
  libdtl-dev
  qt6-base-dev
  unixodbc-dev unixodbc tdsodbc
  # --git writes the history of the object tree with libgit2.
  libgit2-dev
)
# The manual page is made from --help by help2man; CPack reads the libraries' packages with
# dpkg-shlibdeps (dpkg-dev), which finds the binaries with file.
packaging=(help2man dpkg-dev file)
case $task in
  demo) ;;
  package) packages+=("${packaging[@]}") ;;
  lintian) packages+=("${packaging[@]}" lintian) ;;
  check | report)
    [ "$task" = report ] && packages+=(chromium)
    packages+=(
      "${packaging[@]}"
      libgtest-dev libgmock-dev libbenchmark-dev
      # The tests read the tree's history back with the git program, and run the
      # Windows build's way of writing it (the git program) on Linux too.
      git
      freetds-bin
      xvfb xauth xdotool
      clang-format
      # make bench: the peak memory of a run (GNU time).
      time
      bash-completion desktop-file-utils systemd
      # The Windows build (make windows-check): the mingw-w64 cross compiler (posix
      # threads), GoogleTest's sources to build it with, and wine to run the tests and
      # the program.
      g++-mingw-w64-x86-64-posix mingw-w64-tools googletest wine wine64 odbcinst
    )
    # Node.js (for the cross-check of the TDS test server with a second client) only when the
    # machine has none: an existing installation outside Debian's packages is kept.
    if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
      packages+=(nodejs npm)
    fi
    ;;
  *)
    echo "install-deps: unknown task '$task' (demo, package, lintian, check or report)" >&2
    exit 2
    ;;
esac
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The tests' Node.js packages, each pinned by its lock file: the cross-check's second TDS
# client (tedious) and the independent T-SQL parser of the grammar check (antlr4ts-sql).
# Without them those tests skip and say why. Only the tests use them.
install_node_package() {
  local dir=$1 module=$2 what=$3
  [ -d "$dir/node_modules/$module" ] && return 0
  npm ci --no-audit --no-fund --loglevel=error --prefix "$dir" >/dev/null 2>&1 ||
    echo "install-deps: $what could not be installed; its tests will skip" >&2
}
install_crosscheck() {
  [ "$task" = check ] || [ "$task" = report ] || return 0
  command -v npm >/dev/null 2>&1 || return 0
  local root
  root="$(cd "$(dirname "$0")/.." && pwd)"
  install_node_package "$root/tools/tds_server/crosscheck" tedious "the TDS cross-check client"
  install_node_package "$root/tools/tsql_grammar" antlr4ts-sql "the T-SQL grammar check's parser"
}

if [ ${#missing[@]} -eq 0 ]; then
  install_crosscheck
  exit 0
fi
line="apt-get update && apt-get install -y ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo apt-get update
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
else
  echo "Some packages are missing. Run as root:" >&2
  echo "  $line" >&2
  exit 1
fi
install_crosscheck
