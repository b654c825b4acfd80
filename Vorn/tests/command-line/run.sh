#!/usr/bin/env bash
# The program as a user starts it: bad --run-for values are refused, far
# deadlines do not spin, a busy bundle still stops on time or on request, and
# screenshots show what the bundle put on the screen.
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

for bad in 0 -1 inf nan abc ""; do
  expect 2 "screenshot-every takes a finite, positive number of seconds" -- --screenshot "$work/shot.png" --screenshot-every "$bad"
done
expect 2 "screenshot-every needs --screenshot" -- --screenshot-every 1

# pixel FILE X Y: "WIDTH HEIGHT R G B A"
pixel() {
  python3 "$here/png-pixel.py" "$@"
}

# The bundle shows a red rectangle with a blue border at (10, 20), 100 × 50
# points, on the default 390 × 844 screen at scale 3, and exits.
export VORN_BUNDLE_URL="file://$here/coloured-bundle.js"
mkdir -p "$work/shots"
expect 0 "" -- --screenshot "$work/shots/screen.png" --screenshot-every 0.05
if [ -f "$work/shots/screen.png" ]; then
  [ "$(pixel "$work/shots/screen.png" 100 170)" = "1170 2532 255 0 0 255" ] || fail "inside the rectangle: $(pixel "$work/shots/screen.png" 100 170)"
  [ "$(pixel "$work/shots/screen.png" 180 63)" = "1170 2532 0 0 255 255" ] || fail "in its border: $(pixel "$work/shots/screen.png" 180 63)"
  [ "$(pixel "$work/shots/screen.png" 600 600)" = "1170 2532 0 0 0 255" ] || fail "outside it: $(pixel "$work/shots/screen.png" 600 600)"
else
  fail "no screenshot was written"
fi
[ -f "$work/shots/screen-0001.png" ] || fail "no numbered screenshot was written while running"
expect 1 "cannot write the screenshot" -- --screenshot "$work/missing-folder/screen.png"

# Frames of 3e9, 1e15 and 1e300 points, blurred, bordered and shadowed, are
# drawn as far as the screen shows them; the square after them still is.
export VORN_BUNDLE_URL="file://$here/huge-frames-bundle.js"
rm -f "$work/shots/screen.png"
expect 0 "" -- --screenshot "$work/shots/screen.png"
if [ -f "$work/shots/screen.png" ]; then
  [ "$(pixel "$work/shots/screen.png" 450 1050)" = "1170 2532 255 0 0 255" ] || fail "the square after huge frames: $(pixel "$work/shots/screen.png" 450 1050)"
else
  fail "no screenshot was written with huge frames"
fi

[ "$failures" -eq 0 ] || exit 1
echo "command line: all passed"
