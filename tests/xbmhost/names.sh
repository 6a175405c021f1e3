#!/bin/bash
# The names an XBM is given compile: for each awkward file name, the saved file
# is included and used by a C program built with -Wall -Wextra -Werror, and it
# reads back as it was through xbmhost and netpbm's xbmtopbm. The module takes
# an array whose declaration line holds "short" (small letters, anywhere) for
# 16-bit values: a default name never holds it, and --name holding it is refused.
# usage: names.sh XBMHOST WORK-DIR
set -euo pipefail
host="$1"; work="$2"
rm -rf "$work"; mkdir -p "$work"; cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
printf 'P1\n10 3\n1 0 1 1 0 0 1 0 1 1\n0 1 1 0 1 0 0 1 1 0\n1 1 1 1 0 0 0 0 1 1\n' > in.pbm
"$host" load "$("$host" save in.pbm ref.xbm >/dev/null 2>&1; echo ref.xbm)" ref.pbm

long="$(printf 'x%.0s' $(seq 251))"
names=("my-icon" "a+b" "9lives" "two words" "v1.2.final" "über-ñ" "$long" "_" "UPPER"
       "keyboard-shortcuts" "short" "shortshort" "shshortort" "x.short" "SHORT" "Short"
       "unsigned" "char" "static" "bits" "define" "$(printf 'short%.0s' $(seq 50))")
for base in "${names[@]}"; do
  file="$base.xbm"
  "$host" save in.pbm "$file" 2>warnings.txt || fail "save $file: $(cat warnings.txt)"
  [ ! -s warnings.txt ] || fail "$file: unexpected warning: $(cat warnings.txt)"
  id=$(sed -n 's/^#define \(.*\)_width .*/\1/p' "$file")
  printf '#include "%s"\nint main(void) { return %s_width + %s_height + %s_bits[0] - 48; }\n' \
    "$file" "$id" "$id" "$id" > use.c
  gcc -std=c99 -Wall -Wextra -Werror -c use.c -o use.o || fail "$file ($id) does not compile"
  "$host" load "$file" back.pbm
  cmp -s back.pbm ref.pbm || fail "$file does not load back through xbmhost"
  xbmtopbm "$file" > netpbm.pbm 2>/dev/null || fail "xbmtopbm refuses $file"
  cmp -s netpbm.pbm ref.pbm || fail "$file does not load back through xbmtopbm"
  echo "${base:0:40}: $id compiles and reads back"
done

# The names made of names holding "short": the "o" of each is left out; other
# cases are the module's to read as they are.
while IFS='|' read -r base id; do
  "$host" save in.pbm "$base.xbm"
  got=$(sed -n 's/^#define \(.*\)_width .*/\1/p' "$base.xbm")
  [ "$got" = "$id" ] || fail "$base.xbm is named $got, expected $id"
done <<'TABLE'
keyboard-shortcuts|keyboard_shrtcuts
short|shrt
shortshort|shrtshrt
shshortort|shshrtort
x.short|x_shrt
SHORT|SHORT
Short|Short
TABLE
# Written from standard input, to standard output, in a batch: the same.
"$host" save - keyboard-shortcuts.xbm < in.pbm
cp in.pbm short-cut.pbm
"$host" save short-cut.pbm - > stdout.xbm
"$host" save --out-dir batch short-cut.pbm
for file in keyboard-shortcuts.xbm stdout.xbm batch/short-cut.xbm; do
  ! grep -q short "$file" || fail "$file holds short: $(head -1 "$file")"
  "$host" load "$file" back.pbm && cmp -s back.pbm ref.pbm || fail "$file does not load back"
done
echo "names holding short: the o left out, and each reads back"

# --name holding "short" is refused with the reason; other cases are taken.
for bad in short keyboard_shortcuts xshort; do
  status=0; "$host" save --name "$bad" in.pbm named.xbm 2>err.txt || status=$?
  [ $status -eq 2 ] && grep -q 'must not hold "short".*16-bit' err.txt ||
    fail "--name $bad: $status $(cat err.txt)"
done
[ ! -e named.xbm ] || fail "a refused --name made an output"
"$host" save --name=SHORT_cut in.pbm named.xbm
"$host" load named.xbm back.pbm && cmp -s back.pbm ref.pbm || fail "--name SHORT_cut does not load back"
grep -q '^#define SHORT_cut_width 10 $' named.xbm || fail "--name did not name the file's names"
echo "--name: short refused with the reason; SHORT_cut reads back"

# --name is a C identifier, and one name cannot serve a batch.
for bad in "my-icon" "9lives" "" "$(printf 'y%.0s' $(seq 201))"; do
  status=0; "$host" save --name "$bad" in.pbm bad.xbm 2>/dev/null || status=$?
  [ $status -eq 2 ] || fail "--name '$bad' answered $status"
done
status=0; "$host" save --name x --out-dir out in.pbm ref.pbm 2>/dev/null || status=$?
[ $status -eq 2 ] || fail "--name for a batch of two answered $status"
[ ! -e bad.xbm ] && [ ! -e out ] || fail "a refused --name made an output"
echo "--name: refused unless a C identifier for one output"

# An answer that cannot be written is a failure, not a success.
status=0; "$host" --version > /dev/full 2>/dev/null || status=$?
[ $status -eq 1 ] || fail "--version into a full disk answered $status"
status=0; "$host" frobnicate 2>err.txt || status=$?
[ $status -eq 2 ] && grep -q "unknown command 'frobnicate'" err.txt || fail "an unknown command: $status $(cat err.txt)"
# A module that cannot be loaded is no usage problem: its own status, and why.
status=0; "$host" --module "$PWD/no-such-module.so" info in.pbm 2>err.txt || status=$?
[ $status -eq 3 ] && grep -q "no-such-module.so" err.txt || fail "a missing module: $status $(cat err.txt)"
echo "--version into a full disk: 1; an unknown command named: 2; a missing module: 3"

# --progmem compiles as a sketch includes it: PROGMEM as avr-libc defines it
# (a section attribute), the bits read through a pointer to const as
# pgm_read_byte is handed one, and the file loads back.
"$host" save --progmem in.pbm logo.h
printf '%s\n' '#define PROGMEM __attribute__((section(".progmem.data")))' '#include "logo.h"' \
  'static unsigned char readByte(const unsigned char *at) { return *at; }' \
  'int main(void) { return logo_width + logo_height + readByte(&logo_bits[0]) - 48; }' > sketch.c
gcc -std=c99 -Wall -Wextra -Werror -c sketch.c -o sketch.o || fail "the --progmem text does not compile"
"$host" load logo.h back.pbm && cmp -s back.pbm ref.pbm || fail "the --progmem text does not load back"
echo "--progmem: compiles with PROGMEM as a section, and loads back"
