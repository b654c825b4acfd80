#!/usr/bin/env bash
# Builds and runs the tests: `all` runs the three configurations in turn,
# then every fuzz target for FUZZ_SECONDS (15 unless set) each.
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

# One fuzz target from a copy of its seed corpus, so that nothing it finds
# or adds lands in the sources; its crash files and log stay in its folder.
fuzz_target() { # name, seconds
  local name=$1 seconds=$2
  local work="$build/fuzz/runs/$name"
  rm -rf "$work"
  mkdir -p "$work/corpus"
  cp fuzz/corpus/"$name"/* "$work/corpus/"
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$work/" -print_final_stats=1)
  if [ -f fuzz/dictionaries/"$name".dict ]; then
    options+=(-dict=fuzz/dictionaries/"$name".dict)
  fi
  "$build/fuzz/fuzz/$name" "${options[@]}" "$work/corpus" >"$work/log" 2>&1
}

run_fuzz() {
  local seconds=${FUZZ_SECONDS:-15}
  echo "== fuzz targets: ${seconds} s each"
  CC=clang CXX=clang++ cmake -S . -B "$build/fuzz" -DCMAKE_BUILD_TYPE=Debug -DVORN_BUILD_FUZZERS=ON >/dev/null
  cmake --build "$build/fuzz" -j "$jobs" --target vorn_fuzzers
  local targets=() pids=() failed=0
  for source in fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
  # All at once: each is one process, and most of the time is the clock.
  for name in "${targets[@]}"; do
    fuzz_target "$name" "$seconds" &
    pids+=($!)
  done
  for i in "${!targets[@]}"; do
    if wait "${pids[$i]}"; then
      echo "${targets[$i]}: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz/runs/${targets[$i]}/log" | grep -o '[0-9]*$') runs, no finding"
    else
      failed=1
      echo "${targets[$i]}: FINDING (input and log in $build/fuzz/runs/${targets[$i]}/)"
      tail -n 40 "$build/fuzz/runs/${targets[$i]}/log"
    fi
  done
  return "$failed"
}

case "$what" in
  debug) run_debug ;;
  asan) run_asan ;;
  tsan) run_tsan ;;
  fuzz) run_fuzz ;;
  all) run_debug; run_asan; run_tsan; run_fuzz ;;
  *) echo "usage: $0 [all|debug|asan|tsan|fuzz]" >&2; exit 2 ;;
esac
