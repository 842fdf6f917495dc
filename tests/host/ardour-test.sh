#!/usr/bin/env bash
# A real host: Ardour 7 (Debian's ardour7-lua, headless, "None (Dummy)" backend) loads the VST3
# bundle, processes with a side-chain connected, and keeps a changed parameter across a session
# save and a load in a new process. Usage: ardour-test.sh <Tracewinder.vst3> <scratch dir>
set -euo pipefail
bundle=$1
scratch=$2
here=$(cd "$(dirname "$0")" && pwd)
lua_tool=$(command -v ardour7-lua || true)
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ -z "$lua_tool" ] || [ ! -x "$scanner" ]; then
  echo "ardour7-lua or its VST3 scanner is missing (install ardour): cannot run" >&2
  exit 1
fi

rm -rf "$scratch"
mkdir -p "$scratch/home/.vst3" "$scratch/cache" "$scratch/config"
# Private HOME and XDG dirs: Ardour finds the bundle in ~/.vst3 and its scan in the cache.
export HOME=$scratch/home XDG_CACHE_HOME=$scratch/cache XDG_CONFIG_HOME=$scratch/config
cp -r "$bundle" "$HOME/.vst3/"
installed=$HOME/.vst3/$(basename "$bundle")
# Ardour trusts a cache entry only when it is newer than the module, and the scanner stamps the
# entry with whole seconds: date the copy a little back.
find "$installed" -exec touch -h -d "@$(( $(date +%s) - 10 ))" {} +

# Ardour reads only its plug-in cache; the scanner exits 0 even when loading failed, so check
# that it wrote the cache entry.
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -f "$installed"
if ! grep -rqs Tracewinder "$XDG_CACHE_HOME/ardour7/vst/"; then
  echo "the VST3 scanner wrote no cache entry for $installed" >&2
  exit 1
fi

run_phase() {
  local phase=$1 log=$scratch/$1.log
  TW_PHASE=$phase TW_SESSION_DIR=$scratch/session \
    timeout -k 10 240 "$lua_tool" "$here/ardour-session.lua" >"$log" 2>&1 || true
  grep -E '^(PARAM|SIDECHAIN|ENGINE|Error)' "$log" || true
  if ! grep -q "^TW-OK $phase" "$log"; then
    echo "Ardour phase '$phase' failed; its log:" >&2
    cat "$log" >&2
    exit 1
  fi
}

run_phase create
# Ardour keeps the plug-in's own state (getState) in the session: the saved document must be
# there with the changed value.
found=0
while read -r blob; do
  if printf '%s' "$blob" | base64 -d 2>/dev/null | grep -aq '"scaling":{"i32":7}'; then found=1; fi
done < <(grep -o '[A-Za-z0-9+/=]\{40,\}' "$scratch/session/tw.ardour")
if [ "$found" != 1 ]; then
  echo "the session file holds no saved state of the plug-in with the changed value" >&2
  exit 1
fi
echo "SESSION holds the plug-in's saved document"
run_phase load
echo "Ardour: session created, processed, saved and reloaded with the changed value"
