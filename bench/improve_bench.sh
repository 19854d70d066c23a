#!/usr/bin/env bash
# The local search on generated board and panel layouts, in one run: 10k and
# 100k holes against the Held-Karp bound (at most 3 % above it), and the
# 1M-hole panel against the 100k one. Usage: bench/improve_bench.sh
# [BUILD_DIR [DATA_DIR]] (defaults build, build/bench-data). The files are
# made by ../shared/tools/gendrill.py with fixed seeds and kept in DATA_DIR,
# so every run measures the same jobs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
data="${2:-$build/bench-data}"
gendrill="$root/../shared/tools/gendrill.py"
mkdir -p "$data"
generate() { # LAYOUT HOLES
  local file="$data/${1}_${2}.drl"
  [ -f "$file" ] || python3 "$gendrill" --holes "$2" --tools 8 --seed 7 --layout "$1" --out "$file"
  echo "$file"
}
files=()
for layout in board panel; do
  for holes in 10000 100000; do
    files+=("$(generate "$layout" "$holes")")
  done
done
bounded="$("$build/bench/improve_bench" --per-tool "${files[@]}")"
echo "$bounded"
echo "$bounded" | awk '$1 ~ /\.drl$/ {
    printf "%s: improved / Held-Karp %s (goal <= 1.03): %s\n", $1, $NF, $NF <= 1.03 ? "met" : "MISSED"
  }'
echo
out="$("$build/bench/improve_bench" --no-bound "$(generate panel 100000)" "$(generate panel 1000000)")"
echo "$out"
echo "$out" | awk '$1 ~ /^panel_/ { t[$2] = $6 }
  END {
    printf "improve 1M / improve 100k: %.2f (goal <= 12): %s\n", t[1000000] / t[100000], t[1000000] / t[100000] <= 12 ? "met" : "MISSED"
    printf "improve 1M: %.3f s (goal <= 8 s): %s\n", t[1000000], t[1000000] <= 8 ? "met" : "MISSED"
    printf "improve 100k: %.3f s (goal <= 3 s): %s\n", t[100000], t[100000] <= 3 ? "met" : "MISSED"
  }'
