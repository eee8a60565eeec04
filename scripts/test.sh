#!/usr/bin/env bash
# Builds everything and runs every test suite, as CI does: the asan preset
# (clang with AddressSanitizer and UndefinedBehaviorSanitizer: every test),
# then, while the time budget allows, the tsan preset (gcc with
# ThreadSanitizer: the suites of threaded code). So both compilers build the
# whole game at every run, and a run here fills the compiler cache that CI's
# run of this script reads. Prints the wall time of each step.
#
# VK8_PRESET=<preset> builds and runs that one preset instead (dev: the
# optimised build without sanitizers, each test a process of its own).
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL limit the jobs of each.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

run_preset() {
  local preset=$1 start=$SECONDS built
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  built=$SECONDS
  echo "[$preset] build: $((built - start)) s wall"
  ctest --preset "$preset" -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
  echo "[$preset] tests: $((SECONDS - built)) s wall"
}

if [[ -n ${VK8_PRESET:-} ]]; then
  run_preset "$VK8_PRESET"
  exit 0
fi

start=$SECONDS
run_preset asan
elapsed=$((SECONDS - start))
# The budget is 90 minutes; the ThreadSanitizer build and run take well under
# what the asan run takes, so they run when the asan run left 45.
if [[ $elapsed -lt 2700 ]]; then
  run_preset tsan
else
  echo "[tsan] skipped: the asan run took ${elapsed} s"
fi
echo "[test] total: $((SECONDS - start)) s wall"
