#!/usr/bin/env bash
# `cmake --install` of a build puts the CLAP module and the VST3 bundle where the build was
# configured to (lib/clap and lib/vst3 under the install prefix, or the user's ~/.clap and
# ~/.vst3 with TW_USER_INSTALL) and nothing anywhere else. HOME points into a scratch directory
# and a prefix install is staged there (DESTDIR), so no real directory is written.
# Usage: install-test.sh BUILD_DIR STAGE_DIR user|prefix
set -euo pipefail
build=$1 stage=$2 mode=$3
rm -rf "$stage"
mkdir -p "$stage/home"
case $mode in
  user) clap=home/.clap vst3=home/.vst3 ;;
  prefix) clap=dest/opt/tw/lib/clap vst3=dest/opt/tw/lib/vst3 ;;
esac
if [ "$mode" = prefix ]; then export DESTDIR=$stage/dest; fi
HOME="$stage/home" cmake --install "$build" --prefix /opt/tw >/dev/null
expected="./$clap/Tracewinder.clap
./$vst3/Tracewinder.vst3/Contents/x86_64-linux/Tracewinder.so"
found=$(cd "$stage" && find . -type f | sort)
if [ "$found" != "$expected" ]; then
  echo "expected:"; echo "$expected"; echo "installed:"; echo "$found"
  exit 1
fi
