#!/usr/bin/env bash
# Runs a command with an X display: the caller's, or a private Xvfb server (software GLX).
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" "$@"
