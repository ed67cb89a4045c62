#!/usr/bin/env bash
# Installs what is missing, checks that every include keeps to its layer and that every C++ file
# matches .clang-format, builds Zarn and runs every test: a normal build, then a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the concurrency tests under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/setup.sh"
"$root/scripts/check_layers.sh"
"$root/scripts/check_format.sh"

run() {
  local dir=$1 label=$2; shift 2
  echo "== $label"
  "$root/scripts/build.sh" "$dir" "$@"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" ${CTEST_ARGS:-})
}

run "$root/build" "normal build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run "$root/build-asan" "address and undefined-behaviour sanitizers" -DZARN_SANITIZE=address
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp CTEST_ARGS="-L concurrency" \
  run "$root/build-tsan" "thread sanitizer (concurrency tests)" -DZARN_SANITIZE=thread
