#!/usr/bin/env bash
# The Debian package, built by CPack into a temporary directory and read with dpkg-deb:
# its control fields, its files (those of an installation under /usr, owned by root, with
# their modes) and a stripped program.
#   package_test.sh BUILD_DIR VERSION
set -uo pipefail
build=$(cd "$1" && pwd) version=$2
source "$(dirname "$0")/check.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if ! (cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 </dev/null); then
  cat "$tmp/cpack.log" >&2
  fail "cpack failed"
  finish
fi
arch=$(dpkg --print-architecture)
deb=$tmp/out/vantorel_${version}_${arch}.deb
if [[ ! -f $deb ]]; then
  fail "no $deb; cpack wrote: $(ls "$tmp/out")"
  finish
fi

field() { dpkg-deb --field "$deb" "$1"; }
expect_eq "Package" vantorel "$(field Package)"
expect_eq "Version" "$version" "$(field Version)"
expect_eq "Architecture" "$arch" "$(field Architecture)"
expect_eq "Section" database "$(field Section)"
expect_eq "Priority" optional "$(field Priority)"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] || fail "Maintainer is no name and address: $(field Maintainer)"
expect_eq "Recommends" "" "$(field Recommends)"
# The driver by name, and the libraries the program links, as dpkg-shlibdeps found them.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ (.*//' | sort)
for package in tdsodbc libc6 libstdc++6 libqt6widgets6; do
  grep -qx "$package" <<<"$depends" || fail "Depends lacks $package: $(field Depends)"
done
# Every library the program needs comes from a package it depends on.
dpkg-deb -x "$deb" "$tmp/root"
for lib in $(objdump -p "$tmp/root/usr/bin/vantorel" | awk '/NEEDED/ {print $2}'); do
  path=$(ldconfig -p | awk -v l="$lib" '$1 == l && /x86-64|AArch64|64bit/ {print $NF; exit}')
  [[ -n $path ]] || path=$(ldconfig -p | awk -v l="$lib" '$1 == l {print $NF; exit}')
  owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -n 1 | cut -d: -f1)
  [[ -n $owner ]] || owner=$(dpkg -S "$path" 2>/dev/null | head -n 1 | cut -d: -f1)
  grep -qx "$owner" <<<"$depends" || fail "$lib comes from ${owner:-no package}, which Depends does not name"
done

# The files: those of an installation under /usr, owned by root, and nothing else.
contents=$(dpkg-deb --contents "$deb")
expect_eq "owners" "" "$(awk '$2 != "root/root"' <<<"$contents")"
mode_of() { case $1 in -rwxr-xr-x) echo 755 ;; -rw-r--r--) echo 644 ;; *) echo "$1" ;; esac; }
files=$(awk '$1 !~ /^d/ {print $1, $6}' <<<"$contents" | while read -r perms path; do
  echo "$(mode_of "$perms") ${path#./}"
done | sort -k2)
expect_eq "packaged files" "$(expected_files usr | sort -k2)" "$files"
expect_eq "directories" "" "$(awk '$1 ~ /^d/ && $1 != "drwxr-xr-x"' <<<"$contents")"
# The control archive: control and md5sums, which cover every file.
expect_eq "control files" "$(printf '%s\n' control md5sums)" "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||; /^$/d' | sort)"
expect_eq "md5sums" "$(expected_files usr | awk '{print $2}' | sort)" \
  "$(dpkg-deb --info "$deb" md5sums | awk '{print $2}' | sort)"

# The program is stripped, and it runs.
if readelf -S "$tmp/root/usr/bin/vantorel" | grep -q '\.debug_info'; then fail "the packaged program holds debug information"; fi
expect_eq "--version of the packaged program" "$("$build/src/vantorel" --version)" "$("$tmp/root/usr/bin/vantorel" --version)"

finish
