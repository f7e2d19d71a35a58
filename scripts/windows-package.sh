#!/usr/bin/env bash
# Packs the cross-built Windows program (scripts/windows-check.sh builds and tests it):
#   scripts/windows-package.sh WINDOWS_BUILD_DIR
# writes WINDOWS_BUILD_DIR/vantorel-<version>-windows-x64.zip holding one folder of that
# name with vantorel.exe (stripped; it needs only Windows' own DLLs), README.md and
# LICENSE.txt (CR LF line ends, for Notepad).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
winbuild="$(realpath -m "${1:?usage: $0 WINDOWS_BUILD_DIR}")"
version="$(sed -n 's/^project(Vantorel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || { echo "windows-package: no version in CMakeLists.txt" >&2; exit 1; }
exe="$winbuild/src/vantorel.exe"
[ -f "$exe" ] || { echo "windows-package: $exe not built (make windows-check)" >&2; exit 1; }

name="vantorel-$version-windows-x64"
stage="$winbuild/package"
rm -rf "$stage"
mkdir -p "$stage/$name"
x86_64-w64-mingw32-strip -o "$stage/$name/vantorel.exe" "$exe"
sed 's/\r\?$/\r/' "$root/README.md" >"$stage/$name/README.md"
sed 's/\r\?$/\r/' "$root/LICENSE" >"$stage/$name/LICENSE.txt"
# The DLLs the program imports must all be Windows' own.
imports="$(x86_64-w64-mingw32-objdump -p "$stage/$name/vantorel.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort)"
for dll in $imports; do
  case "$dll" in
    kernel32.dll | msvcrt.dll | advapi32.dll | bcrypt.dll | crypt32.dll | odbc32.dll | odbccp32.dll) ;;
    *)
      echo "windows-package: vantorel.exe imports $dll, which Windows does not ship" >&2
      exit 1
      ;;
  esac
done
zip="$winbuild/$name.zip"
rm -f "$zip"
# The same sources give the same zip: fixed times, sorted names.
(cd "$stage" && cmake -E tar cf "$zip" --format=zip --mtime="$(git -C "$root" log -1 --date=format-local:%Y-%m-%d\ %H:%M:%S --format=%cd 2>/dev/null || echo 2000-01-01)" \
  "$name/LICENSE.txt" "$name/README.md" "$name/vantorel.exe")
echo "windows-package: $zip"
