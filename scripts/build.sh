#!/usr/bin/env bash
# Configures and builds into build/ (or $TW_BUILD_DIR). Extra arguments go to cmake configure.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TW_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${TW_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
