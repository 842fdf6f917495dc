#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need. Safe to run again.
set -euo pipefail

packages=(
  # toolchain and test frameworks
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries linked into the module
  libimgui-dev libstb-dev libfreetype-dev libfftw3-dev nlohmann-json3-dev
  libx11-dev libgl-dev libglx-dev fonts-dejavu-core fonts-dejavu-extra
  # plug-in interface headers (CLAP from DPF, VST3 from JUCE's copy of the SDK)
  dpf-source juce-modules-source-data
  # headless X with software OpenGL, for the GUI tests and the demo
  xvfb xauth mesa-utils libgl1-mesa-dri x11-utils
  # a real host for the end-to-end test, and known-good plug-ins to check the test host
  ardour zam-plugins
)

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
