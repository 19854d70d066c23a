#!/usr/bin/env bash
# The preview's drawing on generated jobs, in one run, for each number of
# holes (default 100000 and 1000000):
#  1. RenderBench: median DrawLayout (RenderLayout) time against the median
#     load time of the same file;
#  2. `pertolan-cli render` next to `gerbv -x png` (Debian's gerbv, a
#     reference viewer), median wall times of whole runs, at the window's
#     431x340 and at gerbv's own default size for the file (2530x1831 for
#     these panels). Goal: pertolan-cli faster at every size.
# Usage: bench/render_vs_gerbv.sh [BUILD_DIR] [HOLES,HOLES...] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
sizes=${2:-100000,1000000}
runs=${3:-5}
command -v gerbv >/dev/null || { echo "gerbv is missing: apt-get install gerbv" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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

# png_size FILE: "WxH" from the PNG header.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1 * 16777216 + $2 * 65536 + $3 * 256 + $4,
                                               $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}

met=yes
for holes in ${sizes//,/ }; do
  drl=$work/panel-$holes.drl
  python3 "$root/../shared/tools/gendrill.py" --holes "$holes" --tools 8 --seed 1 \
    --layout panel --panel 10x10 --out "$drl"
  echo "file: $holes holes, panel 10x10, 8 tools, seed 1"
  "$build/bench/RenderBench" "$drl" "$runs"
  gerbv -x png -o "$work/g.png" "$drl" >/dev/null 2>&1
  large=$(png_size "$work/g.png")
  for size in 431x340 "$large"; do
    if [ "$size" = 431x340 ]; then gerbv_size=(-w 431x340); else gerbv_size=(); fi
    cli=$(median_seconds "$runs" "$build/cli/pertolan-cli" render "$drl" -o "$work/p.png" --force --size "$size")
    gerbv=$(median_seconds "$runs" gerbv -x png "${gerbv_size[@]}" -o "$work/g.png" "$drl")
    verdict=$(awk -v c="$cli" -v g="$gerbv" 'BEGIN { print (c < g) ? "met" : "MISSED" }')
    [ "$verdict" = met ] || met=no
    awk -v s="$size" -v c="$cli" -v g="$gerbv" -v v="$verdict" 'BEGIN {
      printf "  %-10s pertolan-cli render %.3f s, gerbv -x png %.3f s, gerbv/pertolan %.1f: %s\n", s, c, g, g / c, v }'
  done
done
echo "pertolan-cli render faster than gerbv at every size: $([ $met = yes ] && echo met || echo MISSED)"
