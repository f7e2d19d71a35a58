#!/usr/bin/env bash
# The systemd examples: systemd-analyze finds nothing to say about an instance of the
# service and of the timer, and the service's command line, run as systemd runs it with
# example.conf and a credential, hands the program the configured switches and the password.
#   systemd_units_test.sh SOURCE_DIR
set -uo pipefail
units=$1/packaging/systemd
source "$(dirname "$0")/check.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if command -v systemd-analyze >/dev/null; then
  cp "$units"/vantorel-nightly@.service "$units"/vantorel-nightly@.timer "$tmp/"
  said=$(systemd-analyze verify --man=no "$tmp/vantorel-nightly@dbsrv01.service" "$tmp/vantorel-nightly@dbsrv01.timer" 2>&1) ||
    fail "systemd-analyze verify failed"
  expect_eq "what systemd-analyze verify says" "" "$said"
else
  fail "systemd-analyze is not installed (scripts/install-deps.sh installs systemd)"
fi

service=$(cat "$units/vantorel-nightly@.service")
expect_contains "the service's settings" "$service" $'\nEnvironmentFile=/etc/vantorel/%i.conf\n'
expect_contains "the service's credential" "$service" $'\nLoadCredential=password:/etc/vantorel/%i.password\n'
expect_contains "the service's umask" "$service" $'\nUMask=0077\n'
expect_contains "the timer's unit" "$(cat "$units/vantorel-nightly@.timer")" $'\nWantedBy=timers.target'
grep -qi 'password' <(grep -v '^#' "$units/example.conf") && fail "example.conf holds a password setting"

# ExecStart=/bin/sh -c '...': the script as systemd hands it to sh ("$$" is one "$"), run
# with a stand-in for the program that shows what it was given.
script=$(sed -n "s/^ExecStart=\/bin\/sh -c '\(.*\)'\$/\1/p" "$units/vantorel-nightly@.service")
[[ -n $script ]] || fail "no ExecStart=/bin/sh -c '...' line"
cat >"$tmp/vantorel" <<'STUB'
#!/bin/sh
for a in "$@"; do printf '%s\n' "$a"; done
printf 'password=%s\n' "$VANTOREL_PASSWORD"
STUB
chmod +x "$tmp/vantorel"
script=${script//\$\$/\$}
script=${script//\/usr\/bin\/vantorel/$tmp/vantorel}
mkdir "$tmp/credentials"
printf 'pa ss"word$1' >"$tmp/credentials/password"
run_service() {
  env -i PATH=/usr/bin:/bin CREDENTIALS_DIRECTORY="$tmp/credentials" \
    $(grep -E '^[A-Z_]+=' "$units/example.conf") /bin/sh -c "$script"
}
expect_eq "what the service runs" "$(printf '%s\n' --server=dbsrv01,1433 --user=backup_reader \
  --dir=/var/backups/sql/dbsrv01 --db=USER --dba=ALL --del=4 'password=pa ss"word$1')" "$(run_service)"
rm "$tmp/credentials/password"
if out=$(run_service 2>/dev/null); then fail "the service ran without its credential: $out"; fi
expect_eq "nothing run without the credential" "" "$out"

finish
