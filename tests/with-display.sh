#!/usr/bin/env bash
# Runs a command with an X display: the caller's, or a private Xvfb server (software GLX).
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
# Start the search for a free display number at a random place: servers of other sandboxes can
# share the abstract socket namespace without sharing /tmp's lock files, and a client that
# reaches a foreign server is turned away.
exec xvfb-run -a -n $((100 + RANDOM % 3000)) -s "-screen 0 1920x1080x24 +extension GLX" "$@"
