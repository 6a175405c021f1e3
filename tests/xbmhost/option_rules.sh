#!/bin/bash
# One set of option rules for every command: each row is a command line, the
# exit status it must end with and a piece of what it must say on standard
# error ("" when it must say nothing there). Both builds, the same answers.
# usage: option_rules.sh XBMHOST WORK-DIR [RUNNER...]
set -euo pipefail
export LC_ALL=C
host="$1"; work="$2"; shift 2
runner=("$@")
root="$(cd "$(dirname "$0")/../.." && pwd)"
rm -rf "$work"; mkdir -p "$work"; cd "$work"
cp "$root/samples/icon.xbm" a.xbm
printf 'P4\n8 2\n\x0f\xf0' > a.pbm

failures=0
while IFS='|' read -r status said args; do
  [ -n "$status" ] || continue
  rm -rf out.xbm out.pbm out.h dir
  got=0
  # shellcheck disable=SC2086
  err=$("${runner[@]}" "$host" $args 2>&1 >/dev/null) || got=$?
  if [ "$got" != "$status" ] || { [ -n "$said" ] && [[ $err != *"$said"* ]]; } ||
     { [ -z "$said" ] && [ -n "$err" ]; }; then
    echo "FAIL: xbmhost $args: status $got, said '$err'; expected $status and '$said'" >&2
    failures=$((failures + 1))
  fi
done <<'ROWS'
0||load --rotate=90 --help
0||show a.xbm --columns 40
0||show --columns=40 a.xbm
0||info a.xbm --json
0||save a.pbm out.xbm --rotate 90
0||save --rotate=90 a.pbm out.xbm
0||save --dither none --threshold 100 a.pbm out.xbm
0||save -q --threshold=auto a.pbm out.xbm
0||save -- a.pbm out.xbm
0|1 converted|load -j2 --out-dir dir a.xbm
0|1 converted|load -j=2 --out-dir=dir a.xbm
0|1 converted|load a.xbm --out-dir dir -j 2
2|--rotate applies when writing XBM|load --rotate 90 a.xbm out.pbm
2|--invert applies when writing XBM|load a.xbm out.pbm --invert
2|--rotate applies when writing XBM|convert --rotate 90 a.xbm out.pbm
2|--json applies to info|show --json a.xbm
2|--columns applies to show|info --columns 40 a.xbm
2|--out-dir applies to load, save and convert|info --out-dir dir a.xbm
2|--rotate goes after the command|--rotate 90 save a.pbm out.xbm
2|--version takes no command|--version info a.xbm
2|info: unknown option --colour|info --colour a.xbm
2|save: unknown option --rotate-by=90|save --rotate-by=90 a.pbm out.xbm
2|unknown command 'frobnicate'|frobnicate a.xbm
2|--invert takes no value|save --invert=yes a.pbm out.xbm
2|--rotate needs a value|save a.pbm out.xbm --rotate
2|--rotate is 90, 180 or 270|save --rotate 45 a.pbm out.xbm
2|--flip is h (left for right) or v|save --flip=x a.pbm out.xbm
2|--columns needs a positive number|show --columns 0 a.xbm
2|-j needs a number of threads from 1 to 1024|load -j0 --out-dir dir a.xbm
2|--format is pbm or png|load --format pgm a.xbm out.pbm
2|--threshold and --dither go apart|save --threshold 100 --dither floyd-steinberg a.pbm out.xbm
2|--threshold and --dither go apart|save --dither atkinson --threshold auto a.pbm out.xbm
2|--flip is given twice|save --flip h --flip v a.pbm out.xbm
2|--rotate is given twice|save --rotate 90 a.pbm out.xbm --rotate=180
2|--quiet is given twice|save -q --quiet a.pbm out.xbm
2|show needs one XBM file|show a.xbm a.xbm
2|save needs one picture and one output XBM file|save a.pbm --rotate 90
2|-j applies to a batch|load -j 2 a.xbm out.pbm
2|save needs one picture|save a.pbm -- --rotate 90 out.xbm
0||show -q a.xbm
0||load -q a.xbm out.pbm
0||info -q a.xbm
0||convert -q a.pbm out.xbm
0||convert --format xbm a.pbm out.h
0||convert --format png a.pbm -
0||convert --format=pbm a.xbm -
0|1 converted|convert --format png --out-dir dir a.pbm
2|--quiet goes after the command|-q info a.xbm
2|out.jpg: the output must be .xbm, .pbm or .png (or name its format with --format xbm, pbm or png)|convert a.pbm out.jpg
2|out: the output must be .xbm, .pbm or .png|convert a.pbm out
2|out.h: the output must be .xbm, .pbm or .png|convert - out.h
2|out.jpg: the output must be .pbm or .png (or name its format with --format pbm or png)|convert a.xbm out.jpg
2|out.jpg: the output must be .pbm or .png|load a.xbm out.jpg
2|--format is xbm, pbm or png: the output's format|convert --format pgm a.pbm out.pgm
1|.png is another format's extension, and this writes XBM|convert --format xbm a.pbm out.png
2|standard input ('-') has no name: convert it alone|convert --out-dir dir -
2|standard input ('-') has no name: convert it alone|save --out-dir dir a.pbm -
2|--format xbm makes other pictures into XBM files, and these are XBM files already|convert --format xbm --out-dir dir a.xbm
2|--progmem applies when writing XBM|load --progmem a.xbm out.pbm
2|--progmem applies when writing XBM, and a.xbm is an XBM file|convert --progmem a.xbm out.pbm
ROWS
# --module=PATH as well as --module PATH: a module that is not there is
# exit 3, named either way.
for form in "--module=missing-module" "--module missing-module"; do
  got=0
  # shellcheck disable=SC2086
  err=$("${runner[@]}" "$host" $form info a.xbm 2>&1 >/dev/null) || got=$?
  if [ "$got" != 3 ] || [[ $err != *missing-module* ]]; then
    echo "FAIL: xbmhost $form info: status $got, said '$err'" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "option rules: every row answered as expected"
