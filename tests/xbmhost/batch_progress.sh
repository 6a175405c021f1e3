#!/bin/bash
# The batch's progress line: on a terminal, a batch that runs longer than half
# a second shows "N of M files" while it runs and clears the line before its
# summary; off a terminal, or when the batch is quick, there is no line. A
# FIFO input, fed after 1.5 s, holds a batch for that long. The terminal is
# script(1)'s.
# usage: batch_progress.sh XBMHOST WORK-DIR
set -euo pipefail
export LC_ALL=C
host="$1"; work="$2"
rm -rf "$work"; mkdir -p "$work"; cd "$work"
printf 'P4\n8 2\n\x0f\xf0' > quick.pbm
failures=0
while IFS='|' read -r terminal slow progress; do
  [ -n "$terminal" ] || continue
  rm -rf out slow.pbm err.txt
  inputs=(quick.pbm)
  if [ "$slow" = slow ]; then
    mkfifo slow.pbm
    # Bounded: a host that never opens the FIFO leaves no writer behind.
    timeout 30 bash -c 'sleep 1.5; cat quick.pbm > slow.pbm' &
    inputs=(slow.pbm quick.pbm)
  fi
  command=("$host" save --out-dir out "${inputs[@]}")
  if [ "$terminal" = terminal ]; then
    # script runs the command through a shell: the words quoted for it.
    timeout -s KILL 30 script -qec "$(printf '%q ' "${command[@]}")" /dev/null > err.txt
  else
    timeout -s KILL 30 "${command[@]}" 2> err.txt
  fi
  wait
  said=$(tr '\r' '\n' < err.txt)
  what="$terminal, $slow"
  grep -q "converted, 0 refused" <<<"$said" || { echo "FAIL: $what: no summary: $said" >&2; failures=$((failures + 1)); }
  if [ "$progress" = progress ]; then
    grep -q "^xbmhost: 1 of 2 files, [0-9]* s" <<<"$said" && grep -q $'\033\[K' err.txt ||
      { echo "FAIL: $what: no progress line, or not cleared: $(cat -A err.txt)" >&2; failures=$((failures + 1)); }
  elif grep -q "files, [0-9]* s" err.txt; then
    echo "FAIL: $what: a progress line: $(cat -A err.txt)" >&2; failures=$((failures + 1))
  fi
done <<'ROWS'
terminal|slow|progress
terminal|quick|none
file|slow|none
ROWS
[ "$failures" -eq 0 ] || exit 1
echo "batch progress: shown on a terminal for a long batch, cleared, and nowhere else"
