#!/usr/bin/env bash
# Sets up, builds, installs the plug-in into ~/.clap and ~/.vst3 and starts the demo host:
# a window with the plug-in's editor while a generated signal plays. Without a display it
# renders under Xvfb and writes a screenshot instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DTW_USER_INSTALL=ON
cmake --install build >/dev/null
echo "Installed Tracewinder.clap into ~/.clap and Tracewinder.vst3 into ~/.vst3"
demo=build/tools/tracewinder-demo
if [ -n "${DISPLAY:-}" ]; then
  exec "$demo" "$@"
fi
out=${TW_DEMO_SCREENSHOT:-$PWD/build/demo.png}
tests/with-display.sh "$demo" --screenshot "$out" --frames 200 "$@"
echo "No display: the demo ran under Xvfb; its picture is $out"
