#!/usr/bin/env bash
# Builds the fuzz targets and runs them side by side, each for a bounded time, from a seed corpus written by our
# fixtures. Fixed seed and run count, so a CI run is repeatable; a crash fails the script and
# leaves the input under build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${DMV_FUZZ_SECONDS:-60}"
runs="${DMV_FUZZ_RUNS:-200000}"
scripts/build.sh fuzz
root=build/fuzz
mkdir -p "$root/findings"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
# Each target is one process on one core: they run side by side, each with its own corpus.
fuzz_one() {
  local target=$1 name=${1##*/fuzz_}
  local corpus="$root/corpus/$name"
  rm -rf "$corpus"; mkdir -p "$corpus"
  [ -x "$root/fuzzers/seeds_$name" ] && "$root/fuzzers/seeds_$name" "$corpus"
  [ -d "fuzz/regressions/$name" ] && cp fuzz/regressions/"$name"/* "$corpus"/ 2>/dev/null || true
  echo "fuzz $name: $(ls "$corpus" | wc -l) seeds, at most $runs runs or ${seconds}s"
  "$target" -seed=1 -runs="$runs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -close_fd_mask=1 -artifact_prefix="$root/findings/$name-" "$corpus" 2>"$root/fuzz-$name.log"
}
pids=() names=()
for target in "$root"/fuzzers/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  fuzz_one "$target" &
  pids+=($!) names+=("${target##*/fuzz_}")
done
failed=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz $name: $(tail -1 "$root/fuzz-$name.log")"
  else
    tail -60 "$root/fuzz-$name.log"; echo "fuzz $name: FAILED"; failed=1
  fi
done
exit $failed
