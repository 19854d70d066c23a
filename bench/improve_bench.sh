#!/usr/bin/env bash
# Greedy pass against the local search on generated board and panel layouts
# of 10k and 100k holes, in one run. Usage: bench/improve_bench.sh [BUILD_DIR]
# (default build). The files are made by ../shared/tools/gendrill.py with
# fixed seeds, so every run measures the same jobs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
gendrill="$root/../shared/tools/gendrill.py"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
files=()
for layout in board panel; do
  for holes in 10000 100000; do
    file="$work/${layout}_${holes}.drl"
    python3 "$gendrill" --holes "$holes" --tools 8 --seed 7 --layout "$layout" --out "$file"
    files+=("$file")
  done
done
"$build/bench/improve_bench" "${files[@]}"
