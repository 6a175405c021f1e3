#!/bin/sh
# Runs fuzz targets for a while each, seeded from the samples and fuzz/seeds,
# with the format's dictionary. Crashes are left in the corpus folder as
# crash-* files; turn each into a unit test.
# usage: fuzz/run.sh BIN-DIR SECONDS [TARGET [CORPUS-DIR]]
set -eu
bin="$(cd "$1" && pwd)"; seconds="$2"; only="${3:-}"
here="$(cd "$(dirname "$0")" && pwd)"
corpus_root="${4:-$here/../build/fuzz/corpus}"
for target in fuzz_info_load fuzz_decode_paths fuzz_save fuzz_host_readers; do
  [ -z "$only" ] || [ "$only" = "$target" ] || continue
  corpus="$corpus_root/$target"
  mkdir -p "$corpus"
  dict="$here/xbm.dict"
  if [ "$target" = fuzz_host_readers ]; then
    # The converter's test pictures: every PNG colour type and depth, damaged
    # files and headers that declare huge sizes.
    python3 "$here/../tests/xbmhost/make_pngs.py" "$corpus/seeds" >/dev/null
    mv "$corpus"/seeds/* "$corpus"/ && rmdir "$corpus/seeds"
    cp "$here"/seeds/host/* "$corpus"/
    dict="$here/pnm_png.dict"
  elif [ "$target" != fuzz_save ]; then
    cp "$here"/../samples/*.xbm "$here"/seeds/* "$corpus"/ 2>/dev/null || true
  fi
  echo "== $target for $seconds s"
  log="$corpus_root/$target.log"
  status=0
  ( cd "$corpus" && "$bin/$target" -max_total_time="$seconds" -dict="$dict" \
      -max_len=8192 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$corpus_root/" . ) >"$log" 2>&1 || status=$?
  grep -aE "^#[0-9]+.*DONE|stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)|ERROR|invariant|SUMMARY|Test unit written" "$log" | tail -12
  if [ "$status" -ne 0 ]; then
    echo "$target failed (status $status); see $log" >&2
    exit 1
  fi
done
