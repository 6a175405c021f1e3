#!/bin/bash
# What a user's files go through: conversions stopped by SIGTERM, SIGINT,
# SIGHUP or a closed pipe at several points, of single files and of batches,
# into new and into existing outputs; a batch killed outright and run again;
# more saves in flight than any fixed table would hold; outputs that are
# FIFOs, links or the input itself; names the module cannot be handed.
# Whatever happens, a final name holds either the old file or a whole new one.
# usage: safe_outputs.sh XBMHOST WORK-DIR
set -euo pipefail
set -m # background jobs as a terminal runs them: SIGINT reaches them
host="$1"; work="$2"
root="$(cd "$(dirname "$0")/../.." && pwd)"
rm -rf "$work"; mkdir -p "$work"; cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
leftovers() { find . -name '.*.xbmhost-tmp-*' | sort; }
no_leftovers() { [ -z "$(leftovers)" ] || fail "$1: left behind: $(leftovers | tr '\n' ' ')"; }

# A picture large enough that converting it takes some tens of milliseconds.
python3 -c "
import random, sys
r = random.Random(7)
sys.stdout.buffer.write(b'P4\n4096 4096\n' + r.randbytes(512 * 4096))" > big.pbm
"$host" save big.pbm big.xbm
"$host" load big.xbm big.out.pbm
cmp -s big.pbm big.out.pbm || fail "big.pbm does not come back"
cp big.xbm whole.xbm
mkdir exp; "$host" save big.pbm exp/new.xbm; "$host" save big.pbm exp/old.xbm
printf 'the old file\n' > old.txt

# stopped SIGNAL DELAY TARGET EXPECTED CMD...: runs CMD, sends SIGNAL after
# DELAY seconds; the conversion either finished (TARGET is EXPECTED, status 0)
# or stopped (status 128 + the signal, TARGET as it was before, or whole when
# the signal came after the conversion was done).
stopped() {
  local signal="$1" delay="$2" target="$3" expected="$4" status=0 before
  shift 4
  before=$( [ -e "$target" ] && sha256sum < "$target" || echo none)
  "$@" 2>stderr.txt & local pid=$!
  sleep "$delay"
  kill -s "$signal" "$pid" 2>/dev/null || true
  wait "$pid" || status=$?
  local number; number=$(kill -l "$signal")
  if [ $status -eq 0 ]; then
    cmp -s "$target" "$expected" || fail "$*: finished, but $target is not whole"
  elif [ $status -eq $((128 + number)) ]; then
    after=$( [ -e "$target" ] && sha256sum < "$target" || echo none)
    [ "$before" = "$after" ] || cmp -s "$target" "$expected" ||
      fail "$*: stopped by $signal, and $target is neither as it was nor whole"
  else
    fail "$*: status $status after $signal: $(cat stderr.txt)"
  fi
  no_leftovers "$* ($signal after $delay s)"
  echo "$status"
}

statuses=""
for delay in 0 0.003 0.01 0.02 0.04; do
  rm -f new.pbm new.xbm
  statuses+=" $(stopped TERM $delay new.pbm big.pbm "$host" load big.xbm new.pbm)"
  statuses+=" $(stopped TERM $delay new.xbm exp/new.xbm "$host" save big.pbm new.xbm)"
  cp old.txt old.pbm; cp old.txt old.xbm
  statuses+=" $(stopped TERM $delay old.pbm big.pbm "$host" load big.xbm old.pbm)"
  statuses+=" $(stopped TERM $delay old.xbm exp/old.xbm "$host" save big.pbm old.xbm)"
done
for signal in INT HUP; do
  rm -f new.pbm
  statuses+=" $(stopped $signal 0.01 new.pbm big.pbm "$host" load big.xbm new.pbm)"
done
echo "single conversions, exit statuses:$statuses"
case "$statuses" in *" 143"*) ;; *) fail "no conversion was ever stopped by SIGTERM" ;; esac

# A closed pipe: the conversion stops as SIGPIPE would stop it, and says
# that its reader closed the pipe (not that it was interrupted).
set +o pipefail
for cmd in "load big.xbm -" "save big.pbm -"; do
  # shellcheck disable=SC2086
  "$host" $cmd 2> pipe-err.txt | head -c 10 > /dev/null; status=${PIPESTATUS[0]}
  [ "$status" -eq 141 ] || fail "$cmd into a closed pipe answered $status"
  grep -qx 'standard output: its reader closed the pipe before the output was whole' pipe-err.txt ||
    fail "$cmd into a closed pipe said: $(cat pipe-err.txt)"
done
set -o pipefail
echo "closed pipe: 141, said as such"

# Batches: 300 icons and 4 large pictures, half of their outputs there before.
mkdir icons ref
for i in $(seq 1 300); do
  printf 'P1\n8 2\n%d 0 1 0 0 1 0 1\n1 1 0 0 1 0 1 %d\n' $((i % 2)) $(((i / 2) % 2)) > "icons/i$i.pbm"
done
for i in 1 2 3 4; do cp big.pbm "icons/big$i.pbm"; done
"$host" save --out-dir ref icons/*.pbm 2>/dev/null
batch_stopped() { # DELAY: a save batch stopped by SIGTERM
  rm -rf out; mkdir out
  for i in $(seq 1 2 300); do cp old.txt "out/i$i.xbm"; done
  cp old.txt out/big1.xbm
  local status=0
  "$host" save --out-dir out -j 4 icons/*.pbm 2>stderr.txt & local pid=$!
  sleep "$1"; kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || status=$?
  for f in out/*.xbm; do
    cmp -s "$f" "ref/$(basename "$f")" || cmp -s "$f" old.txt || fail "batch: $f is neither old nor whole"
  done
  no_leftovers "batch stopped after $1 s"
  if [ $status -eq 143 ]; then
    # Nothing on stderr: the signal came before the program could catch it.
    [ ! -s stderr.txt ] ||
      grep -q "^xbmhost: interrupted: [0-9]* converted, [0-9]* not converted$" stderr.txt ||
      fail "batch: no summary of what was done: $(tail -2 stderr.txt)"
  elif [ $status -ne 0 ]; then
    fail "batch answered $status: $(tail -2 stderr.txt)"
  fi
  echo "$status"
}
statuses=""
for delay in 0.01 0.05 0.1; do statuses+=" $(batch_stopped $delay)"; done
echo "batches, exit statuses:$statuses"

# Killed outright: only temporaries may remain, and the next run is not
# confused by them.
"$host" load --out-dir loaded -j 4 big.xbm whole.xbm ref/*.xbm 2>/dev/null
for delay in 0.005 0.02; do
  rm -rf out; mkdir out
  "$host" load --out-dir out -j 4 big.xbm whole.xbm ref/*.xbm 2>/dev/null & pid=$!
  sleep $delay; kill -KILL "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
  for f in out/*.pbm; do
    [ ! -e "$f" ] || cmp -s "$f" "loaded/$(basename "$f")" || fail "killed batch: $f is not whole"
  done
  "$host" load --out-dir out -j 4 big.xbm whole.xbm ref/*.xbm 2>/dev/null ||
    fail "the run after a kill failed"
  for f in loaded/*.pbm; do
    cmp -s "$f" "out/$(basename "$f")" || fail "the run after a kill: $f differs"
  done
done
echo "killed batch: final names whole; left for the user to remove: $(leftovers | wc -l) temporaries"
find . -name '.*.xbmhost-tmp-*' -exec rm -rf {} +

# More saves in flight than any fixed table of 256 would hold, replacing outputs.
rm -rf many; mkdir many
for pass in 1 2; do
  "$host" save --out-dir many -j 300 icons/i*.pbm 2>stderr.txt ||
    fail "300 saves in flight (pass $pass): $(tail -3 stderr.txt)"
done
for f in ref/i*.xbm; do cmp -s "$f" "many/$(basename "$f")" || fail "many: $f differs"; done
no_leftovers "300 saves in flight"
echo "300 saves in flight, twice: all converted"

# Outputs that are not regular files are written into; a link stays a link.
mkfifo fifo.pbm fifo.xbm
(sleep 0.3; cat fifo.pbm > from-fifo.pbm) & "$host" load big.xbm fifo.pbm; wait $!
cmp -s from-fifo.pbm big.pbm && [ -p fifo.pbm ] || fail "load into a FIFO"
# The reader comes late: the save waits for it rather than writing to no one.
(sleep 0.3; cat fifo.xbm > from-fifo.xbm) & "$host" save icons/i1.pbm fifo.xbm 2>/dev/null; wait $!
[ -p fifo.xbm ] && grep -q "fifo_bits" from-fifo.xbm || fail "save into a FIFO"
"$host" load --format pbm big.xbm /dev/stdout | cmp -s - big.pbm || fail "load to /dev/stdout on a pipe"
cp old.txt real.pbm; ln -s real.pbm link.pbm
"$host" load big.xbm link.pbm
[ -L link.pbm ] && cmp -s real.pbm big.pbm || fail "a link to the output"
echo "FIFOs, /dev/stdout and links: written into"

# An output that is the input, or a name the module cannot be handed.
cp big.pbm same.pbm
"$host" save same.pbm same.pbm 2>/dev/null && fail "saving a file over itself"
cmp -s same.pbm big.pbm || fail "the input was changed"
mkdir -p a; cp "$root/samples/icon.xbm" a/b.xbm; cp "$root/samples/icon.xbm" 'a\b.xbm'
for cmd in "show" "info" "load" "save"; do
  case $cmd in
    load) out=$("$host" load 'a\b.xbm' x.pbm 2>&1) && fail "load a\\b.xbm" ;;
    save) out=$("$host" save big.pbm 'c\d.xbm' 2>&1) && fail "save c\\d.xbm" ;;
    *) out=$("$host" $cmd 'a\b.xbm' 2>&1) && fail "$cmd a\\b.xbm" ;;
  esac
  case "$out" in *"a name holding a backslash cannot be handed to the module here"*) ;;
    *) fail "$cmd of a name with a backslash: $out" ;; esac
done
[ ! -e x.pbm ] && [ ! -e 'c\d.xbm' ] || fail "an output was made for a refused name"
no_leftovers "refusals"
echo "the input as output, and names with a backslash: refused"

# The longest name a file may have (255 bytes) is still an output.
long="$(printf 'n%.0s' $(seq 251))"
"$host" save icons/i1.pbm "$long.xbm" 2>/dev/null || fail "save to a 255-byte name"
"$host" load "$long.xbm" "$long.pbm" || fail "load to a 255-byte name"
no_leftovers "255-byte names"
echo "255-byte names: saved and loaded"
echo "safe outputs: all checks passed"
