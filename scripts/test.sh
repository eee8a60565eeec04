#!/usr/bin/env bash
# Builds everything and runs every test suite, as CI does:
#   1. the asan preset (clang with AddressSanitizer and UndefinedBehaviorSanitizer):
#      every unit suite and fuzz replay, and the short runs of the whole
#      program (its start-up, its failures, a first frame drawn);
#   2. the ci preset (optimised, without sanitizers): the runs of the whole
#      program and of the whole title in the test's process, which play the
#      game's menus and races for minutes of game time each;
#   3. the tsan preset (gcc with ThreadSanitizer): the suites of threaded
#      code, the short title run among them.
# So both compilers build the whole game at every run, and a run here fills
# the compiler cache that CI's run of this script reads. Prints the wall and
# CPU time of each step.
#
# VK8_PRESET=<preset> builds and runs that one preset, every test it has
# (dev: the optimised build without sanitizers, each test a process of its
# own). CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL limit the jobs of
# each.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

# The tests that run the whole program or the whole title (by their names).
PROGRAM_RUNS='^Program\.|^PlayTest\.|^ProgramRun\.|^RunScript\.|ImageEntryTest\.|Folder(Race[A-Za-z]*|Volume)Test\.'
# Of those, the ones that run for seconds: under the sanitizers too.
SHORT_RUNS='^Program\.(HelpPrints|StartUpFailures|ATitleWithout|ADamagedArchive|AMissingArchive|InstallMode|ReadsTheSettings|TheCapturedFrameIsWritten)|^ImageEntryTest\.TheImageEntryRuns'

# Sets CPU to the CPU time (user and system) of this script's finished
# children so far, in seconds. `times` runs in this shell, not in a command
# substitution: a subshell would report its own children, none.
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
children_cpu() {
  times >"$times_file"
  CPU=$(awk 'NR == 2 { gsub(/[ms]/, " "); print int($1 * 60 + $2 + $3 * 60 + $4) }' "$times_file")
}

# Runs a step and prints its wall and CPU time; WALL is then its wall time.
step() {
  local name=$1 start=$SECONDS cpu
  children_cpu
  cpu=$CPU
  shift
  "$@"
  children_cpu
  WALL=$((SECONDS - start))
  echo "[$name]: $WALL s wall, $((CPU - cpu)) s CPU"
}

build() { cmake --preset "$1" >/dev/null && cmake --build --preset "$1"; }
tests() { local preset=$1; shift; ctest --preset "$preset" -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@"; }

start=$SECONDS
if [[ -n ${VK8_PRESET:-} ]]; then
  step "$VK8_PRESET build" build "$VK8_PRESET"
  step "$VK8_PRESET tests" tests "$VK8_PRESET"
  exit 0
fi

# A slow machine stays within the time limit (VK8_TIME_LIMIT_MINUTES, 90):
# the ThreadSanitizer steps come last, and they are left out, with a line
# that says so, when this run's own pace says they would end past the limit.
# Measured cold on two cores, their build takes at most TSAN_BUILD_PERCENT of
# the asan build's time and their suites at most TSAN_TESTS_PERCENT of the
# asan suites'.
limit=$((${VK8_TIME_LIMIT_MINUTES:-90} * 60))
TSAN_BUILD_PERCENT=75
TSAN_TESTS_PERCENT=150

step "asan build" build asan
asan_build=$WALL
step "asan tests" tests asan -E "$PROGRAM_RUNS"
asan_tests=$WALL
step "asan program runs" tests asan -R "$SHORT_RUNS"
step "ci build" build ci
step "ci program runs" tests ci -R "$PROGRAM_RUNS"
tsan=$(((asan_build * TSAN_BUILD_PERCENT + asan_tests * TSAN_TESTS_PERCENT) / 100))
if ((SECONDS - start + tsan > limit)); then
  echo "[tsan] skipped: after $((SECONDS - start)) s the ThreadSanitizer build and suites (about $tsan s at" \
    "this run's pace) would end past the ${limit} s limit; the threaded suites were not checked for data races"
else
  step "tsan build" build tsan
  step "tsan tests" tests tsan -E "$PROGRAM_RUNS"
  step "tsan title run" tests tsan -R "$SHORT_RUNS"
fi
children_cpu
echo "[test] total: $((SECONDS - start)) s wall, $CPU s CPU"
