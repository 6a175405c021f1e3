#!/bin/bash
# info, show, --version and help into a standard output that cannot take their answer (a full
# device) end with status 1 and say why. Each row: a command whose answer is
# short (written at the end) or long (written while it runs).
# usage: stdout_full.sh XBMHOST WORK-DIR
set -euo pipefail
export LC_ALL=C
host="$1"; work="$2"
root="$(cd "$(dirname "$0")/../.." && pwd)"
rm -rf "$work"; mkdir -p "$work"; cd "$work"
cp "$root/samples/icon.xbm" a.xbm
python3 -c "import sys; sys.stdout.buffer.write(b'P4\n2000 2000\n' + bytes(250 * 2000))" > big.pbm
"$host" save big.pbm big.xbm
many=$(for _ in $(seq 400); do printf 'a.xbm '; done)
failures=0
while IFS='|' read -r args; do
  [ -n "$args" ] || continue
  got=0
  # shellcheck disable=SC2086
  err=$("$host" $args 2>&1 >/dev/full) || got=$?
  if [ "$got" != 1 ] || [ "$err" != "xbmhost: cannot write to standard output: No space left on device" ]; then
    echo "FAIL: xbmhost ${args:0:40} > /dev/full: status $got, said '${err:0:200}'" >&2
    failures=$((failures + 1))
  fi
done <<ROWS
info a.xbm
info --json a.xbm
info $many
show a.xbm
show --ascii --columns 2000 big.xbm
--version
help
help save
show --help
ROWS
[ "$failures" -eq 0 ] || exit 1
echo "a full standard output: status 1 and the reason, for info, show, --version and help"
