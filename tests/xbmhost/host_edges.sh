#!/bin/bash
# The host's edges, one table each: a symbolic link as the output, reads and
# writes that wait on a pipe or a FIFO when a signal comes, and the reason a
# failure gives when an input cannot be opened or the staging folder cannot
# be used.
# usage: host_edges.sh XBMHOST WORK-DIR
set -euo pipefail
host="$(realpath "$1")"; work="$2"
root="$(cd "$(dirname "$0")/../.." && pwd)"
rm -rf "$work"; mkdir -p "$work"; cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
# A temporary folder of its own: what another run leaves in the shared one is
# not this run's.
mkdir tmp; export TMPDIR="$PWD/tmp"
leftovers() { find . -maxdepth 2 -name '.*.xbmhost-tmp-*' 2>/dev/null | sort; }
cp "$root/samples/icon.xbm" icon.xbm
"$host" load icon.xbm icon.pbm
python3 -c "
import random, sys
r = random.Random(7)
sys.stdout.buffer.write(b'P4\n4096 4096\n' + r.randbytes(512 * 4096))" > big.pbm
"$host" save big.pbm big.xbm

# --- A link as the output: what it leads to is made or replaced, beside the
# link's last target, and the link stays; a link that leads nowhere that can
# be made is refused. Each row: links to make (NAME=TEXT, from the first),
# then the file that must hold the output, or "refused: REASON".
links=(
  "out.pbm=missing.pbm|missing.pbm|a link to a missing file"
  "out.pbm=sub/../made.pbm|made.pbm|a link through a folder"
  "out.pbm=$PWD/case/abs.pbm|abs.pbm|an absolute link"
  "out.pbm=l2.pbm l2.pbm=l3.pbm l3.pbm=end.pbm|end.pbm|a chain of links"
  "out.pbm=real.pbm|real.pbm|a link to a file there before"
  "out.pbm=out.pbm|refused: Too many levels of symbolic links|a link to itself"
  "out.pbm=l2.pbm l2.pbm=out.pbm|refused: Too many levels of symbolic links|a loop"
  "out.pbm=nofolder/x.pbm|refused: No such file or directory|a link into a missing folder"
  "out.pbm=sub|refused: it is a folder|a link to a folder"
)
for row in "${links[@]}"; do
  IFS='|' read -r made expected why <<< "$row"
  rm -rf case; mkdir -p case/sub; printf 'old\n' > case/real.pbm
  ( cd case
    for pair in $made; do ln -s "${pair#*=}" "${pair%%=*}"; done
    status=0; "$host" load ../icon.xbm out.pbm 2> ../stderr.txt || status=$?
    case "$expected" in
      refused:*)
        [ $status -eq 1 ] || fail "$why: answered $status"
        grep -q "^out.pbm: cannot create the file (${expected#refused: })$" ../stderr.txt ||
          fail "$why: $(cat ../stderr.txt)" ;;
      *)
        [ $status -eq 0 ] || fail "$why: answered $status: $(cat ../stderr.txt)"
        cmp -s "$expected" ../icon.pbm || fail "$why: $expected does not hold the output"
        [ -L out.pbm ] || fail "$why: the link was replaced" ;;
    esac
    [ -z "$(find . -name '.*.xbmhost-tmp-*')" ] || fail "$why: a temporary was left" )
  echo "link: $why: ${expected}"
done

# --- A read or write that waits on a pipe, a terminal or a FIFO ends at the
# first SIGTERM: the process ends promptly by the signal and leaves no output.
# Each row: what is set up (a writer that never writes to in.fifo, or a
# reader of out.fifo that never reads), the command, the name that must not
# appear.
waits=(
  "writer|save - out.xbm < in.fifo|out.xbm|save from a pipe that stays silent"
  "writer|save --format pbm in.fifo out.xbm|out.xbm|save from a FIFO that stays silent"
  "writer|load in.fifo out.pbm|out.pbm|load from an XBM FIFO that stays silent"
  "none|load --format pbm big.xbm out.fifo|-|load into a FIFO no one opens"
  "reader|load --format pbm big.xbm out.fifo|-|load into a FIFO no one reads"
  "reader|load big.xbm - > out.fifo|-|load to standard output no one reads"
  "none|save icon.pbm out.fifo|-|save into a FIFO no one opens"
)
for row in "${waits[@]}"; do
  IFS='|' read -r setup command absent why <<< "$row"
  rm -f in.fifo out.fifo; mkfifo in.fifo out.fifo
  helper=""
  case $setup in
    writer) sleep 60 > in.fifo & helper=$! ;;
    reader) sleep 60 < out.fifo & helper=$! ;;
  esac
  eval "exec \"\$host\" $command" 2> stderr.txt & pid=$!
  sleep 0.5
  kill -0 $pid 2>/dev/null || fail "$why: ended before the signal: $(cat stderr.txt)"
  sent=$(date +%s%N)
  kill -TERM $pid
  status=0; wait $pid || status=$?
  took=$(( ($(date +%s%N) - sent) / 1000000 ))
  [ -z "$helper" ] || { kill $helper 2>/dev/null || true; wait $helper 2>/dev/null || true; }
  [ $status -eq 143 ] || fail "$why: answered $status: $(cat stderr.txt)"
  [ $took -lt 2000 ] || fail "$why: ended $took ms after the signal"
  [ "$absent" = - ] || [ ! -e "$absent" ] || fail "$why: $absent was made"
  [ -z "$(leftovers)" ] || fail "$why: left $(leftovers)"
  grep -q "interrupted; the output was not written" stderr.txt || fail "$why: $(cat stderr.txt)"
  echo "wait: $why: ended by SIGTERM"
done
rm -f in.fifo out.fifo

# --- Why an input cannot be used, and which folder a save could not stage in.
# Each row: how the case is made, the command, the line expected on stderr.
mkdir folder.xbm; ln -s self.xbm self.xbm; cp icon.xbm locked.xbm; chmod 000 locked.xbm
reasons=(
  "load missing.xbm x.pbm|missing.xbm: cannot open the file (No such file or directory)"
  "load folder.xbm x.pbm|folder.xbm: cannot open the file (it is a folder)"
  "load self.xbm x.pbm|self.xbm: cannot open the file (Too many levels of symbolic links)"
  "info missing.xbm|missing.xbm: cannot open the file (No such file or directory)"
  "show folder.xbm|folder.xbm: cannot open the file (it is a folder)"
  "save missing.pbm x.xbm|missing.pbm: cannot open the file (No such file or directory)"
)
if [ "$(id -u)" -ne 0 ]; then
  reasons+=("load locked.xbm x.pbm|locked.xbm: cannot open the file (Permission denied)")
fi
for row in "${reasons[@]}"; do
  IFS='|' read -r command expected <<< "$row"
  status=0; $host $command > stdout.txt 2> stderr.txt || status=$?
  [ $status -eq 1 ] || fail "$command: answered $status"
  grep -qxF "$expected" stderr.txt stdout.txt || fail "$command: $(cat stderr.txt stdout.txt)"
  [ ! -e x.pbm ] && [ ! -e x.xbm ] || fail "$command: an output was made"
  echo "reason: $command: $expected"
done
if [ "$(id -u)" -eq 0 ] && command -v setpriv > /dev/null; then
  chmod 755 .; chmod 644 icon.xbm
  status=0; setpriv --reuid=65534 --regid=65534 --clear-groups "$host" load locked.xbm /tmp/x.pbm \
    2> stderr.txt || status=$?
  grep -qxF "locked.xbm: cannot open the file (Permission denied)" stderr.txt ||
    fail "a file denied to the user: $status $(cat stderr.txt)"
  echo "reason: load locked.xbm (as nobody): locked.xbm: cannot open the file (Permission denied)"
fi

status=0; TMPDIR="$PWD/no-such-folder" "$host" save icon.pbm - > /dev/null 2> stderr.txt ||
  status=$?
[ $status -eq 1 ] || fail "save to - with a missing TMPDIR answered $status"
grep -qE "^-: cannot create the staging folder $PWD/no-such-folder/\.icon\.xbmhost-tmp-[0-9]+ \(No such file or directory\)$" \
  stderr.txt || fail "save to - with a missing TMPDIR: $(cat stderr.txt)"
echo "staging: a missing TMPDIR is named"
# --- A replaced output keeps its permissions, whatever it is written as; a
# replacement whose permissions cannot be set leaves the old file and says
# why. Each row: the command's words (OUT the output), the output's mode.
"$host" load icon.xbm icon.pbm
modes=(
  "load icon.xbm OUT.pbm|600"
  "load --format png icon.xbm OUT.png|640"
  "convert icon.xbm OUT.png|604"
  "save icon.pbm OUT.xbm|660"
  "convert icon.pbm OUT.pbm|606"
)
for row in "${modes[@]}"; do
  IFS='|' read -r words mode <<< "$row"
  out=$(grep -o 'OUT\.[a-z]*' <<< "$words"); out="kept${out#OUT}"
  printf 'old\n' > "$out"; chmod "$mode" "$out"
  # shellcheck disable=SC2086
  "$host" ${words//OUT/kept} 2> stderr.txt || fail "$words: $(cat stderr.txt)"
  [ "$(stat -c %a "$out")" = "$mode" ] || fail "$words: the mode became $(stat -c %a "$out")"
  echo "mode: $words keeps $mode"
done
# chmod made to fail by a library put before the C library's.
cat > chmod_fails.c <<'C'
#include <errno.h>
#include <sys/types.h>
int chmod(const char* path, mode_t mode) { (void)path; (void)mode; errno = EPERM; return -1; }
C
if cc -m32 -shared -fPIC -o chmod_fails.so chmod_fails.c 2> /dev/null; then
  for out in kept.pbm kept.xbm; do
    printf 'old\n' > "$out"; chmod 600 "$out"
    case $out in *.pbm) words="load icon.xbm $out" ;; *) words="save icon.pbm $out" ;; esac
    status=0
    # shellcheck disable=SC2086
    # (A sanitizer's runtime, which wants to come first, is told to let it be.)
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
      LD_PRELOAD="$PWD/chmod_fails.so" "$host" $words 2> stderr.txt || status=$?
    [ $status -eq 1 ] || fail "$words with chmod failing answered $status"
    grep -qx "$out: cannot give the new file the permissions of the old (Operation not permitted)" \
      stderr.txt || fail "$words with chmod failing: $(cat stderr.txt)"
    [ "$(cat "$out")" = old ] || fail "$words with chmod failing: the old file was replaced"
    [ -z "$(leftovers)" ] || fail "$words with chmod failing: left $(leftovers)"
    echo "mode: $words with chmod failing: refused, the old file kept"
  done
fi

# A full disk: a 64 KiB one of our own, in a private mount namespace. A full
# TMPDIR is named; a link to a missing file on the full disk leaves nothing
# there (written in place it would leave a partial file under that name).
if unshare -rm true 2> /dev/null; then
  rm -rf disk; mkdir disk; ln -s disk/new.pbm dangling.pbm
  unshare -rm bash -c '
    mount -t tmpfs -o size=64k tmpfs disk || exit 9
    head -c 1000000 /dev/zero > disk/fill 2> /dev/null
    status=0; TMPDIR="$PWD/disk" "$1" save big.pbm - > /dev/null 2> stderr-tmpdir.txt || status=$?
    echo "$status" > status-tmpdir.txt
    rm disk/fill
    status=0; "$1" load big.xbm dangling.pbm 2> stderr-link.txt || status=$?
    echo "$status" > status-link.txt
    ls -A disk > disk-listing.txt' _ "$host"
  [ "$(cat status-tmpdir.txt)" -eq 1 ] || fail "save to - with a full TMPDIR answered $(cat status-tmpdir.txt)"
  grep -qE "^-: cannot (create|write) the file in the staging folder $PWD/disk/\.big\.xbmhost-tmp-[0-9]+ \(No space left on device\)$" \
    stderr-tmpdir.txt || fail "save to - with a full TMPDIR: $(cat stderr-tmpdir.txt)"
  echo "staging: a full TMPDIR is named"
  [ "$(cat status-link.txt)" -eq 1 ] || fail "a load through a link onto a full disk answered $(cat status-link.txt)"
  grep -q "^dangling.pbm: cannot write the file (No space left on device)$" stderr-link.txt ||
    fail "a load through a link onto a full disk: $(cat stderr-link.txt)"
  [ ! -s disk-listing.txt ] || fail "a load through a link onto a full disk left: $(cat disk-listing.txt)"
  echo "link: a link to a missing file on a full disk: nothing left there"
elif [ "${CI:-}" = true ]; then
  fail "no private mount namespace for the full disk"
else
  echo "no private mount namespace here: the full disk is skipped"
  exit 77
fi
echo "host edges: all checks passed"
