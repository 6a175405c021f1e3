#!/bin/bash
# A batch never writes over one of its own inputs: every output is checked
# against every input, by the file it leads to (a link, a hard link, another
# spelling of the name), before anything is written. Each row: the batch, and
# the input that would otherwise be written over.
# usage: batch_inputs_kept.sh XBMHOST WORK-DIR [RUNNER...]
set -euo pipefail
export LC_ALL=C
host="$1"; work="$2"; shift 2
runner=("$@")
root="$(cd "$(dirname "$0")/../.." && pwd)"
rm -rf "$work"; mkdir -p "$work"; cd "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

while IFS='|' read -r kept setup args; do
  [ -n "$kept" ] || continue
  rm -rf src out other
  mkdir src out other
  cp "$root/samples/icon.xbm" src/a.xbm
  printf 'P4\n8 2\n\x0f\xf0' > src/c.pbm
  printf 'P4\n8 1\n\x0f' > out/a.pbm
  cp src/a.xbm other/c.xbm
  eval "$setup"
  before=$(cksum < "$kept")
  got=0
  # shellcheck disable=SC2086
  err=$("${runner[@]}" "$host" $args 2>&1 >/dev/null) || got=$?
  [ "$(cksum < "$kept")" = "$before" ] || fail "xbmhost $args wrote over $kept"
  [ "$got" = 1 ] || fail "xbmhost $args: status $got, expected 1"
  [[ $err == *" is the input "* ]] || fail "xbmhost $args said: $err"
  # Nothing but what was there: no output beside the inputs kept.
  [ -z "$(ls -A out | grep -v '^a\.pbm$\|^c\.xbm$')" ] || fail "xbmhost $args left: $(ls -A out)"
done <<'ROWS'
out/a.pbm||load --out-dir out src/a.xbm out/a.pbm
out/a.pbm||load --out-dir out src/a.xbm ./out/../out/a.pbm
other/c.xbm|ln -s ../other/c.xbm out/c.xbm|save --out-dir out src/c.pbm other/c.xbm
other/c.xbm|ln other/c.xbm out/c.xbm|save --out-dir out src/c.pbm other/c.xbm
ROWS

# The same batch without the clash converts.
rm -rf out && mkdir out
"${runner[@]}" "$host" load --out-dir out src/a.xbm 2>/dev/null || fail "a batch without a clash"
[ -s out/a.pbm ] || fail "a batch without a clash wrote nothing"
[ "$failures" -eq 0 ] || exit 1
echo "batch inputs kept: every clash refused before anything was written"
