#!/bin/bash
# The main job: the example host on the bundled samples. Shows each sample,
# prints what the module reports, converts it to PBM and to PNG and back to
# XBM, checks that every round trip gives the same pixels, then converts all
# samples in one batch each way.
# usage: host/demo.sh BIN-DIR
set -euo pipefail
bin="$1"
root="$(cd "$(dirname "$0")/.." && pwd)"
host="$(cd "$bin" && pwd)/xbmhost"
start="$PWD"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/pbm" "$work/png" "$work/xbm"
status=0
check() { # check WHAT A B
  if cmp -s "$2" "$3"; then
    echo "round trip $1: exact"
  else
    echo "round trip $1: DIFFERS" >&2
    status=1
  fi
}
# Files are shown as the user would name them from where they stand.
for sample in "$root"/samples/*.xbm; do
  name="$(basename "$sample" .xbm)"
  shown="$(realpath --relative-to="$start" "$sample")"
  echo "=== $name"
  "$host" show --columns 72 "$shown"
  "$host" info "$shown"
  "$host" load "$shown" "$work/pbm/$name.pbm"
  "$host" save "$work/pbm/$name.pbm" "$work/xbm/$name.xbm" 2>/dev/null
  "$host" load "$work/xbm/$name.xbm" "$work/pbm/$name-again.pbm"
  check "XBM -> PBM -> XBM -> PBM" "$work/pbm/$name.pbm" "$work/pbm/$name-again.pbm"
  "$host" load "$shown" "$work/png/$name.png"
  "$host" save "$work/png/$name.png" "$work/png/$name.xbm" 2>/dev/null
  check "XBM -> PNG -> XBM" "$work/xbm/$name.xbm" "$work/png/$name.xbm"
  echo "($(wc -c < "$work/xbm/$name.xbm") bytes of XBM, $(wc -c < "$work/png/$name.png") bytes of PNG)"
done
echo "=== batch: every sample to PNG and back, on all cores"
(cd "$start" && "$host" load --out-dir "$work/batch-png" --format png "$(realpath --relative-to="$start" "$root/samples")"/*.xbm)
"$host" save --out-dir "$work/batch-xbm" "$work"/batch-png/*.png 2>&1 | grep -v "warning"
for f in "$work"/batch-xbm/*.xbm; do
  check "batch $(basename "$f")" "$work/xbm/$(basename "$f")" "$f"
done
exit $status
