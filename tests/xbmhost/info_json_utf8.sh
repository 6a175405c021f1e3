#!/bin/bash
# info --json writes valid UTF-8 whatever bytes a file name holds: each byte
# that is not part of a valid UTF-8 sequence becomes U+FFFD (\ufffd), valid
# sequences pass as they are. Each row: the name's bytes (printf escapes) and
# the name the JSON must give back.
# usage: info_json_utf8.sh XBMHOST WORK-DIR
set -euo pipefail
host="$1"; work="$2"
root="$(cd "$(dirname "$0")/../.." && pwd)"
rm -rf "$work"; mkdir -p "$work"; cd "$work"
failures=0
while IFS='|' read -r bytes expected why; do
  [ -n "$bytes" ] || continue
  name=$(printf "$bytes")
  cp "$root/samples/icon.xbm" "$name"
  got=$({ "$host" info --json "$name" missing-"$name" || true; } | python3 -c '
import json, sys
raw = sys.stdin.buffer.read()
entries = json.loads(raw.decode("utf-8"))  # strict: fails on invalid UTF-8
assert entries[1]["name"] == "missing-" + entries[0]["name"], entries[1]
assert entries[1]["error"].startswith(entries[1]["name"] + ": cannot open the file"), entries[1]
print(entries[0]["name"].encode("unicode_escape").decode("ascii"), entries[0]["width"])
') || { echo "FAIL: $why: no valid JSON" >&2; failures=$((failures + 1)); continue; }
  if [ "$got" != "$expected 16" ]; then
    echo "FAIL: $why: '$got', expected '$expected 16'" >&2
    failures=$((failures + 1))
  fi
done <<'ROWS'
plain.xbm|plain.xbm|ASCII
n\377.xbm|n\ufffd.xbm|a byte no UTF-8 holds
\303\251t\303\251.xbm|\xe9t\xe9.xbm|valid two-byte sequences
\342\202\254.xbm|\u20ac.xbm|a valid three-byte sequence
\360\237\230\200.xbm|\U0001f600.xbm|a valid four-byte sequence
\303.xbm|\ufffd.xbm|a sequence cut short
\300\257.xbm|\ufffd\ufffd.xbm|an overlong form
\355\240\200.xbm|\ufffd\ufffd\ufffd.xbm|a surrogate
\364\220\200\200.xbm|\ufffd\ufffd\ufffd\ufffd.xbm|beyond U+10FFFF
tab\tand\"quote.xbm|tab\tand"quote.xbm|escapes JSON needs
ROWS
[ "$failures" -eq 0 ] || exit 1
echo "info --json: valid UTF-8 for every name"
