#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the default build (GL tests each
# under a private Xvfb, benchmarks smoke-run), the naming check on the files the last commit
# changed, the fuzz targets for a bounded time, then the sanitizer build of the tests that
# need no GL.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
scripts/build.sh default
ctest --preset default
scripts/check-naming.sh build/default
scripts/fuzz.sh
scripts/build.sh asan
ctest --preset asan
