#!/usr/bin/env bash
# The engine library exports exactly the entry points its header declares, and no symbol that
# the dynamic loader would share between two loaded copies (STB_GNU_UNIQUE).
set -euo pipefail
lib=$1
header=$2
expected=$(grep -oE '\b(sw|sp)_[a-z0-9_]+\(' "$header" | tr -d '(' | sort -u)
exported=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort -u)
if [ "$expected" != "$exported" ]; then
  echo "exports differ from the header:"
  diff <(echo "$expected") <(echo "$exported") || true
  exit 1
fi
count=$(echo "$exported" | wc -l)
if [ "$count" -ne 112 ]; then
  echo "expected 112 entry points, found $count"
  exit 1
fi
if readelf -sW "$lib" | grep -q UNIQUE; then
  echo "UNIQUE symbols found:"
  readelf -sW "$lib" | grep UNIQUE
  exit 1
fi
echo "112 entry points exported, no UNIQUE symbols"
