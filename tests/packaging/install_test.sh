#!/usr/bin/env bash
# An installation into a DESTDIR, checked file by file: every file in its place with its
# mode and nothing else, a program that runs, a manual page that man renders without a
# warning and that lists every option of --help, a valid desktop entry and icons.
#   install_test.sh BUILD_DIR VERSION SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd) version=$2 source=$3
source "$(dirname "$0")/check.sh"
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

if ! DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null </dev/null; then
  fail "cmake --install into DESTDIR failed"
  finish
fi

# Every file and its mode; directories are 755, nothing else is there.
expect_eq "installed files" "$(expected_files usr | sort -k2)" \
  "$(cd "$dest" && find . -type f -printf '%m %P\n' | sort -k2)"
expect_eq "directories" "" "$(cd "$dest" && find . -mindepth 1 -type d ! -perm 755 -printf '%m %P\n')"
expect_eq "links and others" "" "$(cd "$dest" && find . ! -type f ! -type d -printf '%P\n')"

# The program runs from there and says its version.
line=$("$dest/usr/bin/vantorel" --version)
[[ $line =~ ^vantorel\ ${version//./\\.}(\ \(commit\ [0-9a-f]{12}( with local changes)?\))?$ ]] ||
  fail "--version printed \"$line\""
# Built in a checkout: the commit is the checkout's.
if head=$(git -C "$source" rev-parse --short=12 HEAD 2>/dev/null); then
  expect_contains "--version in a checkout" "$line" "(commit $head"
fi

# The manual page: compressed, rendered without a warning, with its sections, the version,
# and every option, switch and variable that --help names.
page=$dest/usr/share/man/man1/vantorel.1.gz
gzip -t "$page" || fail "the manual page is not gzip"
warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
expect_eq "man's warnings" "" "$warnings"
text=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null | col -b)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS SECURITY ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
  grep -q "^$section\$" <<<"$text" || fail "the manual page has no section $section"
done
expect_contains "the page's footer" "$text" "Vantorel $version"
expect_contains "the page's exit statuses" "$text" "Exit status of an unattended run"
for example in "30 2 * * *" "systemctl enable --now vantorel-nightly@" "/S=DBSRV01 /DIR=D:\\Scripts"; do
  expect_contains "the page's examples" "$text" "$example"
done
help=$("$dest/usr/bin/vantorel" --help)
for word in $(grep -oE -- '(--[a-z-]+=?|/[A-Z]+=?|VANTOREL_[A-Z_]+|SQLCMD[A-Z]+)' <<<"$help" | sort -u); do
  grep -qF -- "$word" <<<"$text" || fail "the manual page lacks $word, which --help names"
done

# Desktop entry and icons.
if command -v desktop-file-validate >/dev/null; then
  expect_eq "desktop-file-validate" "" "$(desktop-file-validate "$dest/usr/share/applications/vantorel.desktop" 2>&1)"
else
  fail "desktop-file-validate is not installed (scripts/install-deps.sh installs it)"
fi
desktop=$(cat "$dest/usr/share/applications/vantorel.desktop")
expect_contains "desktop entry" "$desktop" $'\nExec=vantorel\n'
expect_contains "desktop entry" "$desktop" $'\nIcon=vantorel\n'
png=$dest/usr/share/icons/hicolor/48x48/apps/vantorel.png
# A PNG's IHDR: width and height, big-endian, at bytes 16 to 23.
expect_eq "PNG signature" "89504e470d0a1a0a" "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')"
expect_eq "PNG size 48x48" "0000003000000030" "$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')"
grep -q '<svg' "$dest/usr/share/icons/hicolor/scalable/apps/vantorel.svg" || fail "the SVG icon is no SVG"

# The copyright file carries the license text of LICENSE, in Debian's format.
copyright=$(cat "$dest/usr/share/doc/vantorel/copyright")
expect_contains "copyright" "$copyright" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
expect_contains "copyright" "$copyright" $'License: Expat\n Permission is hereby granted'
expect_contains "copyright" "$copyright" $'\n .\n THE SOFTWARE IS PROVIDED'
expect_eq "changelog's newest entry" "vantorel ($version) unstable; urgency=medium" \
  "$(zcat "$dest/usr/share/doc/vantorel/changelog.gz" | head -n 1)"

finish
