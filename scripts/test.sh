#!/usr/bin/env bash
# Sets up, builds and runs every test (unit, module, GUI under Xvfb, the Ardour session test).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh "$@"
cd "${TW_BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)"
