#!/usr/bin/env bash
# Builds everything and runs every test suite; prints the wall time of each.
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL limit the jobs of each.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
preset="${VK8_PRESET:-dev}"
cmake --preset "$preset" >/dev/null
start=$SECONDS
cmake --build --preset "$preset"
built=$SECONDS
echo "[$preset] build: $((built - start)) s wall"
ctest --preset "$preset" -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
echo "[$preset] tests: $((SECONDS - built)) s wall"
