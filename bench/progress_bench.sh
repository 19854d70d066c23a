#!/usr/bin/env bash
# The progress display's cost on the long steps, in one run: generated
# panels of 1M and 10M holes (8 tools, seed 1, as the load and optimiser
# benchmarks use), and the local search of the 1M panel without a limit.
# Usage: bench/progress_bench.sh [BUILD_DIR [DATA_DIR]]   (defaults: build, BUILD_DIR/bench-data)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
data="${2:-$build/bench-data}"
gendrill="$root/../shared/tools/gendrill.py"
mkdir -p "$data"
for holes in 1000000 10000000; do
  file="$data/panel-$holes.drl"
  [ -f "$file" ] || python3 "$gendrill" --holes "$holes" --tools 8 --seed 1 --layout panel --out "$file"
done
"$build/bench/progress_bench" --runs 6 --improve "$data/panel-1000000.drl" \
  "$data/panel-1000000.drl" "$data/panel-10000000.drl"
