#!/usr/bin/env bash
# pertolan-cli optimize, which reads the file's own way and writes the file
# back with its holes moved, against dump --optimize, which reads it the same
# way, orders the same job and prints it: on a generated panel of 1M holes in
# 8 tools. Prints the median of each (hyperfine, 10 runs after one warm-up),
# their ratio and the peak resident memory of each. The file is kept in
# DATA_DIR for later runs.
#
# usage: bench/writeback_bench.sh [BUILD_DIR [DATA_DIR]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
data=${2:-$build/bench-data}
generator="$here/../../shared/tools/gendrill.py"
cli="$build/cli/pertolan-cli"
mkdir -p "$data"
file="$data/panel-1000000-8.drl"
[ -s "$file" ] || python3 "$generator" --holes 1000000 --tools 8 --seed 1 --layout panel --out "$file"

hyperfine --style basic --warmup 1 --runs 10 --export-json "$data/writeback.json" \
    -n optimize "$cli optimize $file -o $data/writeback-out.drl --force" \
    -n "dump --optimize" "$cli dump $file --optimize > /dev/null"
python3 - "$data/writeback.json" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
optimize, dump = results["optimize"], results["dump --optimize"]
print(f"medians: optimize {optimize:.3f} s, dump --optimize {dump:.3f} s, ratio {optimize / dump:.2f}")
PY
for command in "optimize $file -o $data/writeback-out.drl --force" "dump $file --optimize"; do
    peak=$(/usr/bin/time -f %M "$cli" $command 2>&1 >/dev/null | tail -1)
    echo "peak memory of ${command%% *}: $((peak / 1024)) MiB"
done
