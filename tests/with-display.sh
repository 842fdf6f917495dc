#!/usr/bin/env bash
# Runs a command with an X display: the caller's, or a private Xvfb server (software GLX).
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
# Start the search for a free display number at a random place: servers of other sandboxes can
# share the abstract socket namespace without sharing /tmp's lock files, and a client that
# reaches a foreign server is turned away.
# -noreset: by default the server resets whenever its last client leaves, and a connection that
# arrives during the reset is dropped (the client then dies of SIGPIPE in XOpenDisplay). Tests
# open and close their connections all the time.
exec xvfb-run -a -n $((100 + RANDOM % 3000)) \
  -s "-screen 0 1920x1080x24 +extension GLX -noreset" "$@"
