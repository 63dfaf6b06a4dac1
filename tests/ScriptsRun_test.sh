#!/usr/bin/env bash
# scripts/run as a person runs it from a folder of their own: relative paths (BRENVIK_DEVICE,
# trust FILE, script FILE) are taken from there; --help says what it does and lists the commands;
# an empty command is refused. The other scripts' --help says what each does and does nothing.
#   tests/ScriptsRun_test.sh CHECKOUT BUILD
set -euo pipefail
run="$1/scripts/run"
export BUILD_DIR=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}

sed -n '1,/END CERTIFICATE/p' /etc/ssl/certs/ca-certificates.crt >root.pem
printf 'screen\n' >actions.txt
out=$(BRENVIK_DEVICE=device "$run" trust root.pem 2>&1) || fail "trust root.pem: $out"
[ -d device/Applications/Brenvik.app ] || fail "the device is not in the caller's folder"
out=$(BRENVIK_DEVICE=device "$run" script actions.txt 2>&1) || fail "script actions.txt: $out"
grep -q '^screen ' <<<"$out" || fail "script actions.txt shows no screen: $out"

out=$("$run" --help 2>&1) || true
grep -q '^Usage: scripts/run' <<<"$out" || fail "scripts/run --help: $out"
grep -q 'inapp card' <<<"$out" || fail "scripts/run --help lists no device commands: $out"
out=$("$1/scripts/test" --help 2>&1) || fail "scripts/test --help: $out"
grep -q '^Usage: scripts/test' <<<"$out" || fail "scripts/test --help: $out"
out=$("$1/scripts/install-deps" --help 2>&1) || fail "scripts/install-deps --help: $out"
grep -q '^Usage: scripts/install-deps' <<<"$out" || fail "scripts/install-deps --help installs rather than helps: $out"

status=0
out=$(BRENVIK_DEVICE=device "$run" "" 2>&1) || status=$?
[ "$status" -eq 2 ] && grep -q 'an empty argument is no command' <<<"$out" ||
  fail "scripts/run \"\" ends with status $status: $out"
echo "scripts/run took the caller's paths and refuses an empty command; the scripts' help"
