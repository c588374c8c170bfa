#!/bin/bash
# Runs a command under a private Xvfb on a free display (-displayfd makes it race-free).
set -u
d=$(mktemp -d /tmp/xvfb.XXXXXX)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$d/display" 2>"$d/log" &
xpid=$!
for _ in $(seq 400); do [ -s "$d/display" ] && break; sleep 0.025; done
if [ ! -s "$d/display" ]; then cat "$d/log" >&2; kill "$xpid" 2>/dev/null; rm -rf "$d"; exit 1; fi
export DISPLAY=":$(cat "$d/display")" XDG_RUNTIME_DIR="$d"
"$@"; rc=$?
kill "$xpid" 2>/dev/null; wait "$xpid" 2>>"$d/log"; rm -rf "$d"; exit $rc
