#!/bin/bash
# The manual page and the bash completion against the program they describe:
# man renders the page without a warning, and it names every command and every
# option that 'xbmhost help' lists; the completion offers commands, a command's
# options and option values, and file names by the extensions a command reads.
# usage: man_and_completion.sh XBMHOST MAN-PAGE COMPLETION WORK-DIR
set -euo pipefail
xbmhost="$1"; page="$2"; work="$4"
completion="$(cd "$(dirname "$3")" && pwd)/$(basename "$3")"
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"; mkdir -p "$work"

MANWIDTH=100 man --warnings -l "$page" > "$work/page.txt" 2> "$work/warnings.txt" \
  || fail "man -l: $(cat "$work/warnings.txt")"
[ ! -s "$work/warnings.txt" ] || fail "man -l warns: $(cat "$work/warnings.txt")"
for command in convert save load show info help; do
  grep -q "^       $command\b" "$work/page.txt" || fail "the manual page has no entry for $command"
  "$xbmhost" help "$command" >> "$work/usage.txt"
done
"$xbmhost" --help >> "$work/usage.txt"
options=$(grep -o -- '--[a-z][a-z-]*\|-[jqh]\b' "$work/usage.txt" | sort -u)
for option in $options; do
  grep -q -- "$option" "$work/page.txt" || fail "the manual page does not name $option"
done
echo "manual page: renders clean, names 6 commands and $(wc -w <<<"$options") options"

if [ ! -f /usr/share/bash-completion/bash_completion ]; then
  echo "bash-completion is not installed: completion not tried"; exit 0
fi
mkdir -p "$work/files/sub"
touch "$work/files/a.xbm" "$work/files/b.png" "$work/files/c.pgm" "$work/files/d.txt"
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
check "a.xbm sub " xbmhost show ""
check "a.xbm b.png c.pgm sub " xbmhost convert ""
check "sub " xbmhost load --out-dir ""
check "--ascii --columns --help " xbmhost show -
echo "bash completion: commands, options, values and file names by extension"
