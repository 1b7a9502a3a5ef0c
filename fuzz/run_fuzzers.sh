#!/usr/bin/env bash
# Runs every built fuzz target for SECONDS on a fresh corpus (seeded from fuzz/corpus/<target>)
# and fails when any target finds a crash, a sanitizer report or an inconsistent state.
# Usage: fuzz/run_fuzzers.sh BUILD_DIR SECONDS
set -uo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
build=$(cd "$1" && pwd) || exit 2
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
targets=(fuzz_apply fuzz_decode fuzz_set_lfo_drawn fuzz_midi_file fuzz_note_list)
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
  echo "== $t for ${seconds}s"
  if "$exe" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
       -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}" >"$work/$t/log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|stat::new_units_added)' "$work/$t/log" | tr '\n' ' '
    echo
  else
    echo "$t FAILED; end of its log:"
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
