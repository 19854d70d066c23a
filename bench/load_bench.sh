#!/usr/bin/env bash
# Builds the Release tree if needed and runs the load benchmark in it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target load_bench >/dev/null
cd build && exec ./bench/load_bench "$@"
