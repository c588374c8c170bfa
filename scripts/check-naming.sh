#!/usr/bin/env bash
# Checks the naming rule (.clang-tidy, README "Style") on the C++ files of Source/ that the
# last commit changed (against its first parent: for a merge, what the merge brought in) and
# on uncommitted changes. DMV_NAMING_BASE=<rev> compares with that revision instead. Without a
# parent (a fresh shallow clone) only uncommitted changes are known to have changed. Files in
# scripts/naming-legacy.txt keep their old style until their layer converts and are skipped.
# Usage: scripts/check-naming.sh [build folder with compile_commands.json]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/default}"
tidy="$(command -v clang-tidy-14 || command -v clang-tidy || true)"
if [ -z "$tidy" ]; then
  echo "check-naming: clang-tidy-14 is not installed" >&2
  exit 1
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "check-naming: $build/compile_commands.json is missing (configure the preset first)" >&2
  exit 1
fi
if ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "check-naming: not a git checkout: nothing is known to have changed"
  exit 0
fi

base="${DMV_NAMING_BASE:-}"
if [ -z "$base" ] && git rev-parse -q --verify HEAD~1 >/dev/null; then
  base="HEAD~1"
fi
[ -n "$base" ] || echo "check-naming: HEAD has no parent here: checking uncommitted changes only"

changed="$({
  if [ -n "$base" ]; then git diff --name-only --diff-filter=d "$base" HEAD; fi
  git diff --name-only --diff-filter=d HEAD
  git ls-files --others --exclude-standard
} | grep -E '^Source/.*\.(cpp|h)$' | sort -u | grep -vxF -f <(grep -v '^#' scripts/naming-legacy.txt) || true)"

if [ -z "$changed" ]; then
  echo "check-naming: no changed C++ file of Source/ to check"
  exit 0
fi

# A source of Source/ that includes the header (through other headers too), from the
# dependencies the last build recorded.
unit_including() {
  ninja -C "$build" -t deps 2>/dev/null | awk -v h="/$1" '
    /^[^ ]/ { src = ""; next }
    src == "" && NF { src = $1; next }
    NF && src ~ /Source\/.*\.cpp$/ && substr($1, length($1) - length(h) + 1) == h { print src; exit }' || true
}

# A header is checked through its own .cpp, else through a source that includes it.
jobs=()
for f in $changed; do
  [ -f "$f" ] || continue
  if [[ "$f" == *.cpp ]]; then
    jobs+=("$f|^\$")
    continue
  fi
  rel="${f#Source/}"
  unit="${f%.h}.cpp"
  if [ ! -f "$unit" ]; then
    unit="$(unit_including "$rel")"
    case "$unit" in
      "") ;;
      /*) unit="$(realpath --relative-to=. "$unit")" ;;
      *) unit="$(realpath --relative-to=. "$build/$unit")" ;;
    esac
  fi
  if [ -z "$unit" ]; then
    unit="$(grep -rlF --include='*.cpp' "\"$rel\"" Source | head -n 1 || true)"
  fi
  if [ -z "$unit" ]; then
    echo "check-naming: $f is included by no source file: not checked"
    continue
  fi
  jobs+=("$unit|(^|/)$(printf '%s' "$rel" | sed 's/[.[\*^$()+?{|]/\\&/g')\$")
done

echo "check-naming: ${#jobs[@]} file(s) against ${base:-the working tree}"
status=0
printf '%s\n' "${jobs[@]}" | xargs -P 4 -I{} sh -c '
  unit="${1%%|*}"; filter="${1#*|}"
  "$2" -p "$3" --quiet --header-filter="$filter" "$unit" 2>/dev/null' _ {} "$tidy" "$build" \
  | sed -E "s#^$PWD/##; s#^$build/include/[a-z_0-9]+(\.generated)?/#Source/#" \
  | grep -E -A2 'error:|warning:' > "${TMPDIR:-/tmp}/check-naming.$$" || true
if [ -s "${TMPDIR:-/tmp}/check-naming.$$" ]; then
  cat "${TMPDIR:-/tmp}/check-naming.$$"
  status=1
fi
rm -f "${TMPDIR:-/tmp}/check-naming.$$"
[ "$status" -eq 0 ] && echo "check-naming: names follow the rule"
exit "$status"
