#!/usr/bin/env bash
# Installs what is missing, builds and starts Domovia (under Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh default
app=build/default/bin/domovia
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec scripts/with-xvfb.sh "$app" "$@"
fi
exec "$app" "$@"
