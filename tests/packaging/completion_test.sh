#!/usr/bin/env bash
# The bash completion, installed into a DESTDIR and loaded as bash-completion loads it,
# then asked for completions as bash asks them: the options offered are the ones --help
# names, values complete with files, directories and the machine's ODBC data sources.
#   completion_test.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "$0")/check.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
DESTDIR=$tmp/root cmake --install "$build" --prefix /usr >/dev/null </dev/null || fail "cmake --install failed"

if [[ ! -r /usr/share/bash-completion/bash_completion ]]; then
  fail "bash-completion is not installed (scripts/install-deps.sh installs it)"
  finish
fi

# Runs the completion of the words given (the last one is being completed) in a bash with
# bash-completion, which finds the script where it was installed; prints COMPREPLY, one a line.
complete_words() {
  (
    cd "$tmp/work" || exit 1
    XDG_DATA_DIRS=$tmp/root/usr/share HOME=$tmp/home ODBCINI=$tmp/user.ini ODBCSYSINI=$tmp/sys \
      bash --norc --noprofile -c '
        source /usr/share/bash-completion/bash_completion
        _completion_loader vantorel
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        _vantorel vantorel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}"' complete vantorel "$@" 2>&1
  ) | sort
}

mkdir -p "$tmp/work/outdir" "$tmp/work/other dir" "$tmp/home" "$tmp/sys"
touch "$tmp/work/snap.json" "$tmp/work/snap2.json" "$tmp/work/notes.txt"
printf '[ODBC Data Sources]\nSalesDsn = FreeTDS\n\n[SalesDsn]\nDriver = FreeTDS\n [ HR Reports ] \nServer = hr\n' \
  >"$tmp/user.ini"
printf '[ODBC]\nTrace = No\n[Warehouse]\nDriver = FreeTDS\n[SalesDsn]\n' >"$tmp/sys/odbc.ini"

# The loader finds the installed script and registers it.
registered=$(XDG_DATA_DIRS=$tmp/root/usr/share bash --norc --noprofile -c \
  'source /usr/share/bash-completion/bash_completion; _completion_loader vantorel; complete -p vantorel' 2>&1)
expect_eq "registration" "complete -F _vantorel vantorel" "$registered"

expect_eq "--sn" "--snapshot=" "$(complete_words --sn)"
expect_eq "--d" "$(printf '%s\n' --data= --data-max-rows= --database= --db= --dba= --dbaoptions= --del= --dest= --destdir= --dir= | sort)" \
  "$(complete_words --d)"
expect_eq "--bac" "--background" "$(complete_words --bac)"
# Bash splits "--snapshot=sn" at "=" into three words.
expect_eq "--snapshot=sn" "$(printf '%s\n' snap.json snap2.json)" "$(complete_words --snapshot = sn)"
expect_eq "--capture=" "$(printf '%s\n' notes.txt other\ dir outdir snap.json snap2.json | sort)" \
  "$(complete_words --capture =)"
expect_eq "--dir=" "$(printf '%s\n' 'other dir' outdir | sort)" "$(complete_words --dir = '')"
expect_eq "--dir=o (one word)" "$(printf '%s\n' '--dir=other dir' --dir=outdir | sort)" "$(complete_words --dir=o)"
expect_eq "--server=" "$(printf '%s\n' 'HR Reports' SalesDsn Warehouse | sort)" "$(complete_words --server = '')"
expect_eq "--server=Sa" "SalesDsn" "$(complete_words --server = Sa)"
expect_eq "--db=" "$(printf '%s\n' ALL SYSTEM USER | sort)" "$(complete_words --db = '')"
# Classic switches, keys in any letter case.
expect_eq "/S" "$(printf '%s\n' /S= /SERVER= | sort)" "$(complete_words /S)"
expect_eq "/bac" "$(printf '%s\n' /back /background | sort)" "$(complete_words /bac)"
expect_eq "/BACK" "$(printf '%s\n' /BACK /BACKGROUND | sort)" "$(complete_words /BACK)"
expect_eq "/S=W" "Warehouse" "$(complete_words /S = W)"

# What is offered is what --help names, no more and no less.
help=$("$build/src/vantorel" --help)
offered=$(complete_words -- ; complete_words /)
expect_eq "options offered against --help" \
  "$(grep -E '^  [-/]' <<<"$help" | grep -oE -- '(^|[ ,])(--[a-z-]+=?|/[A-Z]+=?)' | sed 's/^[ ,]//' | sort -u)" \
  "$(sort -u <<<"$offered")"

finish
