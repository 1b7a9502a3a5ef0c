#!/usr/bin/env bash
# Runs every fuzz target of fuzz/ (each fuzz_*.cpp) built in BUILD_DIR on a fresh corpus seeded from
# fuzz/corpus/<target>, and fails when any target finds a crash, a sanitizer report or an
# inconsistent state. Two modes:
#   runs N     N inputs per target with a fixed random seed (VORNA_FUZZ_SEED, default 1): the same
#              build and corpus give the same run every time;
#   seconds N  N seconds per target with a new random seed each time (libFuzzer prints it).
# Usage: fuzz/run_fuzzers.sh BUILD_DIR runs|seconds N
set -uo pipefail
if [ $# -ne 3 ] || { [ "$2" != runs ] && [ "$2" != seconds ]; }; then
  echo "usage: $0 BUILD_DIR runs|seconds N" >&2
  exit 2
fi
build=$(cd "$1" && pwd) || exit 2
here=$(cd "$(dirname "$0")" && pwd)
if [ "$2" = runs ]; then
  limit=(-runs="$3" -seed="${VORNA_FUZZ_SEED:-1}")
  what="$3 runs, seed ${VORNA_FUZZ_SEED:-1}"
else
  limit=(-max_total_time="$3")
  what="$3 s"
fi
targets=()
for source in "$here"/fuzz_*.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=()
for t in "${targets[@]}"; do
  exe=$(find "$build" -type f -name "$t" -perm -u+x | head -n 1)
  if [ -z "$exe" ]; then
    echo "$t: not built in $build" >&2
    failed+=("$t")
    continue
  fi
  corpus="$work/$t/corpus"
  artifacts="$work/$t/artifacts"
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  [ -d "$here/corpus/$t" ] && seeds=("$here/corpus/$t")
  echo "== $t ($what)"
  if "$exe" "${limit[@]}" -max_len=8192 -print_final_stats=1 \
       -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}" >"$work/$t/log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|stat::new_units_added)' "$work/$t/log" | tr '\n' ' '
    echo
  else
    echo "$t FAILED; $(grep -m1 -E '^INFO: Seed:' "$work/$t/log"); end of its log:"
    tail -n 40 "$work/$t/log"
    keep="$build/fuzz-artifacts/$t"
    mkdir -p "$keep"
    for a in "$artifacts"/*; do
      [ -f "$a" ] || continue
      cp "$a" "$keep/"
      echo "reproducer: $keep/$(basename "$a") ($(od -An -tx1 -v "$a" | tr -d ' \n' | head -c 600))"
    done
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "failed: ${failed[*]}"
  exit 1
fi
echo "all fuzz targets passed"
