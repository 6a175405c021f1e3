#!/bin/bash
# The usage texts, the manual page and the bash completion against the option
# table they describe, command by command: each option a command's usage lists
# is one the command takes and every other option is refused as not applying
# to it; the manual page renders without a warning and names each of them
# under the command; the completion offers exactly them, option values, and
# file names by the extensions a command reads. Convert takes the options of
# save and of load. Without bash-completion the test is skipped (exit 77),
# unless CI=true, where nothing may be skipped.
# usage: man_and_completion.sh XBMHOST MAN-PAGE COMPLETION WORK-DIR
set -euo pipefail
xbmhost="$1"; page="$2"; work="$4"
completion="$(cd "$(dirname "$3")" && pwd)/$(basename "$3")"
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"; mkdir -p "$work"

MANWIDTH=100 man --warnings -l "$page" > "$work/page.txt" 2> "$work/warnings.txt" \
  || fail "man -l: $(cat "$work/warnings.txt")"
[ ! -s "$work/warnings.txt" ] || fail "man -l warns: $(cat "$work/warnings.txt")"
# The options a usage text names ("--opt VALUE" there is how values are written).
options_in() { grep -o -- '--[a-z][a-z-]*\|-[jqh]\b' | grep -vx -- '--opt' | sort -u; }
"$xbmhost" --help | options_in > "$work/program.opts"
for command in convert save load show info help; do
  grep -q "^       $command\b" "$work/page.txt" || fail "the manual page has no entry for $command"
  "$xbmhost" help "$command" | options_in | grep -vx -- '--help\|-h' > "$work/$command.opts" || true
done
sort -u "$work/save.opts" "$work/load.opts" "$work/convert.opts" -o "$work/convert.opts"
sort -u "$work"/*.opts -o "$work/all-options" 2>/dev/null
grep -vx -- '--module\|--version\|--help\|-h' "$work/all-options" > "$work/command-options" || true

# The usage against the option table, through the parser: an option listed is
# taken (at worst it wants a value or a file), one not listed is refused as
# not applying to the command.
for command in convert save load show info; do
  for option in $(cat "$work/command-options"); do
    said=$("$xbmhost" "$command" "$option" 2>&1 >/dev/null || true)
    if grep -qx -- "$option" "$work/$command.opts"; then
      case $said in *"applies"*|*"unknown option"*) fail "$command refuses $option its usage lists: $said" ;; esac
    else
      case $said in *"$option applies"*) ;; *) fail "$command takes $option its usage does not list: $said" ;; esac
    fi
  done
done

# Each command's options in the manual page, in the command's own section or
# one that names it ("convert, save and load in batches").
awk '/^OPTIONS/ {on = 1; next} /^[A-Z]/ {on = 0} on' "$work/page.txt" > "$work/options-section.txt"
for command in convert save load show info; do
  awk -v c="$command" '/^   [a-z]/ {on = index($0, c) > 0} on' "$work/options-section.txt" > "$work/man-$command.txt"
  for option in $(cat "$work/$command.opts"); do
    grep -q -- "$option\b" "$work/man-$command.txt" ||
      fail "the manual page does not name $option under $command"
  done
done
for option in $(cat "$work/program.opts"); do
  grep -q -- "$option" "$work/page.txt" || fail "the manual page does not name $option"
done
echo "manual page: renders clean, names 6 commands and each command's $(wc -l < "$work/all-options") options"

if [ ! -f /usr/share/bash-completion/bash_completion ]; then
  [ "${CI:-}" != true ] || fail "bash-completion is not installed (CI=true: nothing is skipped)"
  echo "bash-completion is not installed: completion not tried"; exit 77
fi
mkdir -p "$work/files/sub"
touch "$work/files/a.xbm" "$work/files/b.png" "$work/files/c.pgm" "$work/files/d.txt" \
  "$work/files/e.jpg" "$work/files/f.JPEG" "$work/files/g.gif" "$work/files/h.bmp"
complete_line() { # WORDS...: what the completion offers for the last word
  (cd "$work/files" && bash -c '
    . /usr/share/bash-completion/bash_completion
    . "$0"
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _xbmhost xbmhost "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' "$completion" "$@")
}
check() { # EXPECTED WORDS...
  local expected="$1"; shift
  local got; got=$(complete_line "$@")
  [ "$got" = "$expected" ] || fail "completing '$*': '$got', expected '$expected'"
}
check "convert " xbmhost con
check "--descending --dither " xbmhost save --d
check "atkinson floyd-steinberg none ordered " xbmhost convert --dither ""
# Every kind a picture is read as, whatever the case of its extension.
for command in show convert save info; do
  check "a.xbm b.png c.pgm e.jpg f.JPEG g.gif h.bmp sub " xbmhost $command ""
done
check "a.xbm b.png sub " xbmhost load ""
check "pbm png xbm " xbmhost convert --format ""
check "sub " xbmhost load --out-dir ""
check "--ascii --background --columns --dither --flip --gamma --help --invert --keep-orientation --quiet --resize --rotate --threshold -q " xbmhost show -
# Each command's options, as its usage lists them.
for command in convert save load show info; do
  expected=$( (cat "$work/$command.opts"; echo --help) | sort | tr '\n' ' ')
  got=$(complete_line xbmhost "$command" - | tr ' ' '\n' | grep -vx -- '--' | sort | tr '\n' ' ')
  [ "$got" = "$expected" ] || fail "completing 'xbmhost $command -': '$got', expected '$expected'"
done
echo "bash completion: commands, options, values and file names by extension"
