#!/usr/bin/env bash
# Builds the game program and starts it with the given flags.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target vk8_zareda
exec ./build/dev/src/vk8_zareda "$@"
