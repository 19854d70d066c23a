#!/usr/bin/env bash
# The preview's drawing on a generated job of a million holes, in one run:
#  1. RenderBench: median DrawLayout (RenderLayout) time against the median
#     load time of the same file;
#  2. `pertolan-cli render` next to `gerbv -x png` (Debian's gerbv, a
#     reference viewer) on that file: median wall times of whole runs.
# Usage: bench/render_vs_gerbv.sh [BUILD_DIR] [HOLES] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
holes=${2:-1000000}
runs=${3:-5}
command -v gerbv >/dev/null || { echo "gerbv is missing: apt-get install gerbv" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
drl=$work/panel.drl
python3 "$root/../shared/tools/gendrill.py" --holes "$holes" --tools 8 --seed 1 \
  --layout panel --panel 10x10 --out "$drl"
echo "file: $holes holes, panel 10x10, 8 tools, seed 1"

"$build/bench/RenderBench" "$drl" "$runs"

# median_seconds RUNS COMMAND...: the median wall time of the command.
median_seconds() {
  local n=$1; shift
  local times=() i start end
  for ((i = 0; i < n; i++)); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (n + 1) / 2 ))p" |
    awk '{ printf "%.3f", $1 / 1e6 }'
}

cli=$(median_seconds "$runs" "$build/cli/pertolan-cli" render "$drl" -o "$work/p.png")
gerbv_default=$(median_seconds "$runs" gerbv -x png -o "$work/g.png" "$drl")
gerbv_small=$(median_seconds "$runs" gerbv -x png -w 431x340 -o "$work/g2.png" "$drl")
echo "pertolan-cli render (431x340)     median $cli s"
echo "gerbv -x png (its default size)   median $gerbv_default s"
echo "gerbv -x png -w 431x340           median $gerbv_small s"
awk -v c="$cli" -v g="$gerbv_default" -v s="$gerbv_small" 'BEGIN {
  printf "gerbv/pertolan-cli render       %.1f (goal >= 10)\n", g / c
  printf "gerbv 431x340/pertolan-cli      %.1f\n", s / c }'
