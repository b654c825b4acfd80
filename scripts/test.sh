#!/usr/bin/env bash
# Builds and runs the tests: `all` runs the three configurations in turn.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build}
jobs=${JOBS:-$(nproc)}
what=${1:-all}
export CCACHE_DIR=${CCACHE_DIR:-$PWD/$build/.ccache}
# Sanitizer reports from inside JavaScriptCore, the font libraries and
# OpenSSL (its per-thread state, reached through libcurl) are
# known and suppressed by name; nothing of ours is.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allow_user_segv_handler=1:handle_segv=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/.ci/lsan.supp:print_suppressions=0}
export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$PWD/.ci/tsan.supp:halt_on_error=1:second_deadlock_stack=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

configure() { # folder, extra cmake flags...
  local folder=$1
  shift
  cmake -S . -B "$build/$folder" -DCMAKE_BUILD_TYPE=Debug "$@" >/dev/null
}

run_debug() {
  echo "== normal build: every test"
  configure debug
  cmake --build "$build/debug" -j "$jobs"
  (cd "$build/debug" && ctest --no-tests=error --output-on-failure -j "$jobs")
}

run_asan() {
  echo "== address and undefined-behaviour sanitizers: every test"
  configure asan -DVORN_SANITIZE=address
  cmake --build "$build/asan" -j "$jobs"
  (cd "$build/asan" && ctest --no-tests=error --output-on-failure -j "$jobs")
}

run_tsan() {
  echo "== thread sanitizer: tests labelled concurrency"
  configure tsan -DVORN_SANITIZE=thread
  cmake --build "$build/tsan" -j "$jobs"
  (cd "$build/tsan" && ctest --no-tests=error --output-on-failure -j "$jobs" -L concurrency)
}

case "$what" in
  debug) run_debug ;;
  asan) run_asan ;;
  tsan) run_tsan ;;
  all) run_debug; run_asan; run_tsan ;;
  *) echo "usage: $0 [all|debug|asan|tsan]" >&2; exit 2 ;;
esac
