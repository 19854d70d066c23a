#!/usr/bin/env bash
# Runs the optimiser benchmark on generated one-tool jobs: board and panel
# layouts at 10k and 100k holes against the plain pass, then panels of 1M and
# 10M holes against their load time. Generated files are kept for reruns.
#
# usage: bench/optimize_bench.sh [BUILD_DIR [DATA_DIR]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
data=${2:-$build/bench-data}
generator="$here/../../shared/tools/gendrill.py"
mkdir -p "$data"

job() { # layout holes -> path of the file, generated once
    local file="$data/$1-$2.drl"
    [ -s "$file" ] || python3 "$generator" --holes "$2" --tools 1 --seed 1 --layout "$1" --out "$file"
    echo "$file"
}

"$build/bench/optimize_bench" --runs 5 \
    --plain "$(job board 10000)" --plain "$(job panel 10000)" \
    --plain "$(job board 100000)" --plain "$(job panel 100000)" \
    "$(job panel 1000000)" --runs 3 "$(job panel 10000000)"
