#!/usr/bin/env bash
# The local search against LKH-3's best tours, and its times, in one run:
#   bench/lkh_bench.sh [BUILD_DIR [DATA_DIR [LKH_BINARY]]]
# (defaults build, build/bench-data, no LKH run). Quality and times on 8
# cores (taskset -c 0-7, --threads 8); the 100k panel and the 1M-hole 8-tool
# panel timed as `optimize` orders them (the greedy pass, then the search);
# --improve=1 on one core for the 1M panel's 686k-hole tool. Each goal is
# printed with "met" or "MISSED", and the load average, since the machine
# may be shared. See bench/README.md.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
data="${2:-$build/bench-data}"
lkh="${3:-}"
mkdir -p "$data"
eight="0-7"
lkhArgs=()
[ -n "$lkh" ] && lkhArgs=(--lkh "$lkh")

echo "== our tours against LKH's best, on 8 cores"
table="$(taskset -c "$eight" "$build/bench/lkh_bench" --threads 8 --dir "$data" "${lkhArgs[@]}")"
echo "$table"
echo "$table" | awk '$1 ~ /^(panel|limesdr)/ {
    goal = $3 == "path" ? 1.002 : 1.005
    printf "%s: ours / LKH best %s (goal <= %.3f): %s\n", $1, $10, goal, $10 <= goal ? "met" : "MISSED"
  }'
echo
echo "== the search as optimize runs it, on 8 cores (medians of 3)"
times="$(taskset -c "$eight" "$build/bench/improve_bench" --no-bound --threads 8 --runs 3 "$data/panel100k.drl" \
  "$data/panel1M.drl")"
echo "$times"
echo "$times" | awk '$1 ~ /^panel/ { t[$1] = $6 }
  END {
    printf "improve 100k: %.3f s (goal <= 3 s): %s\n", t["panel100k.drl"], t["panel100k.drl"] <= 3 ? "met" : "MISSED"
    printf "improve 1M: %.3f s (goal <= 8 s): %s\n", t["panel1M.drl"], t["panel1M.drl"] <= 8 ? "met" : "MISSED"
    r = t["panel1M.drl"] / t["panel100k.drl"]
    printf "improve 1M / improve 100k: %.2f (goal <= 12): %s\n", r, r <= 12 ? "met" : "MISSED"
  }'
echo
echo "== --improve=1 on one core, the 686k-hole tool"
one="$(taskset -c 0 "$build/bench/lkh_bench" --threads 1 --seconds 1 --dir "$data" --only panel1M-T1)"
echo "$one"
echo "$one" | awk '$1 == "panel1M-T1" {
    printf "1 s on one core: ours / greedy %s (goal <= 0.90): %s\n", $6, $6 <= 0.90 ? "met" : "MISSED"
  }'
echo "load average now: $(cut -d' ' -f1-3 /proc/loadavg)"
