#!/usr/bin/env bash
# The program as a user starts it: bad --run-for values are refused, far
# deadlines do not spin, and a busy bundle still stops on time or on request.
# Usage: run.sh VORN_BINARY
set -uo pipefail
vorn=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# expect STATUS STDERR_PATTERN -- ARGS...
expect() {
  local status=$1 pattern=$2
  shift 3
  local actual
  timeout 60 "$vorn" "$@" >"$work/out" 2>"$work/err"
  actual=$?
  [ "$actual" -eq "$status" ] || fail "vorn $* exited $actual, expected $status; stderr: $(head -c 400 "$work/err")"
  [ -z "$pattern" ] || grep -q -- "$pattern" "$work/err" || fail "vorn $* did not write \"$pattern\" to stderr"
}

for bad in inf -inf nan NaN -1 abc "" 1e400; do
  expect 2 "run-for takes a finite, non-negative number of seconds" -- --run-for "$bad"
done

export VORN_BUNDLE_URL="file://$here/exiting-bundle.js"
start=$(date +%s)
expect 0 "" -- --run-for 1e10
[ $(($(date +%s) - start)) -lt 30 ] || fail "a far --run-for kept the bundle from exiting promptly"

export VORN_BUNDLE_URL="file://$here/busy-bundle.js"
expect 0 "" -- --run-for 0.5

{ echo "globalThis.exitAfterMilliseconds = 300;"; cat "$here/busy-bundle.js"; } >"$work/busy-exiting.js"
export VORN_BUNDLE_URL="file://$work/busy-exiting.js"
expect 3 "" -- --run-for 1e10

[ "$failures" -eq 0 ] || exit 1
echo "command line: all passed"
