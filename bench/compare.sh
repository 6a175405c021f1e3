#!/bin/sh
# The benchmarks in process, then xbmhost beside netpbm, Pillow and ImageMagick.
# usage: bench/compare.sh BIN-DIR [ROUNDS]
set -eu
bin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
echo "== the module in process, over memory and over real files"
"$bin/bench_module_memory" --benchmark_min_time=0.5
"$bin/bench_module_files" --benchmark_min_time=0.5
echo "== whole processes"
python3 "$here/compare.py" "$bin/xbmhost" "${2:-7}" "$bin/reference"
