#!/bin/bash
# The main job: the example host on the bundled samples. Shows each sample,
# prints what the module reports, converts it to PBM and back to XBM, and
# checks that the round trip gives the same pixels.
# usage: host/demo.sh BIN-DIR
set -euo pipefail
bin="$1"
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
host="$(cd "$bin" && pwd)/xbmhost"
start="$PWD"
# Outputs are named without folders: the identifier comes from the whole name
# after the last backslash, slashes included.
cd "$work"
status=0
for sample in "$root"/samples/*.xbm; do
  name="$(basename "$sample" .xbm)"
  echo "=== $name"
  # Files are shown as the user would name them from where they stand.
  shown="$(realpath --relative-to="$start" "$sample")"
  (cd "$start" && "$host" show --columns 72 "$shown" && "$host" info "$shown")
  "$host" load "$sample" "$name.pbm"
  "$host" save "$name.pbm" "$name.xbm"
  "$host" load "$name.xbm" "$name-again.pbm"
  if cmp -s "$name.pbm" "$name-again.pbm"; then
    echo "round trip XBM -> PBM -> XBM -> PBM: exact ($(wc -c < "$name.xbm") bytes of XBM written)"
  else
    echo "round trip XBM -> PBM -> XBM -> PBM: DIFFERS" >&2
    status=1
  fi
done
exit $status
