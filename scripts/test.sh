#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the default build (GL tests each
# under a private Xvfb, benchmarks smoke-run), the naming check on the files the last commit
# changed, the fuzz targets for a bounded time, then the sanitizer build of the tests that
# need no GL, and compares the house that the same seeded edits build in both.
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
# Model results may not hang on addresses, container order by address or uninitialised
# memory: the seeded random edits end in the same house in both builds.
# The sanitizer run takes the leak suppressions its test preset sets (Qt's offscreen plugin).
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
house() { "$1" --gtest_filter='RandomHouseEditsTest.TwoThousand*' | grep '^house fingerprint'; }
release=$(house build/default/tests/test_architecture)
sanitized=$(house build/asan/tests/test_architecture)
if [ "$release" != "$sanitized" ]; then
  echo "The random edits end in different houses: release '$release', sanitizer '$sanitized'" >&2
  exit 1
fi
