#!/usr/bin/env bash
# Configures and builds one preset (default when none is named).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
# Let ccache reuse objects across checkouts in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
