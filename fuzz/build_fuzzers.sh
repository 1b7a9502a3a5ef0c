#!/usr/bin/env bash
# Configures and builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in BUILD_DIR.
# Usage: fuzz/build_fuzzers.sh BUILD_DIR [JOBS]
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BUILD_DIR [JOBS]" >&2
  exit 2
fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)
CC=clang-14 CXX=clang++-14 cmake -S "$source_dir" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORNA_FUZZ=ON -DVORNA_WASM=OFF -DVORNA_PLUGIN=OFF >/dev/null
cmake --build "$1" -j "${2:-$(nproc)}"
