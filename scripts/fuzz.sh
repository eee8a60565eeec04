#!/usr/bin/env bash
# Fuzzes one reader of outside input with libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer:
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# TARGET is a folder name of tests/fuzz/corpus (xex_header, record_block ...).
# New inputs go to build/fuzz/corpus/TARGET (the seeds are read, never
# written); a crash, hang or report leaves its input in build/fuzz/findings/
# TARGET. Add a found input to tests/fuzz/corpus/TARGET once it is fixed.
#   scripts/fuzz.sh --seeds
# writes the seed corpora again with the tests' fixture writers.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

if [ "${1:-}" = "--seeds" ]; then
  cmake --preset dev >/dev/null
  cmake --build --preset dev --target make_fuzz_seeds
  exec ./build/dev/tests/fuzz/make_fuzz_seeds tests/fuzz/corpus
fi

if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...] | --seeds" >&2
  exit 2
fi
target="$1"
seconds="$2"
shift 2
if [ ! -d "tests/fuzz/corpus/$target" ]; then
  echo "no fuzz target $target (tests/fuzz/corpus has: $(ls tests/fuzz/corpus | tr '\n' ' '))" >&2
  exit 2
fi

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DVK8_FUZZ=ON -DVK8_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target "fuzz_$target"

corpus="$build/corpus/$target"
findings="$build/findings/$target"
mkdir -p "$corpus" "$findings"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
  -artifact_prefix="$findings/" -print_final_stats=1 "$@" "$corpus" "tests/fuzz/corpus/$target"
