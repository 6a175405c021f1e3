#!/bin/bash
# dist removes nothing it did not make: a folder holding other files, as the
# output or as the work folder, stops it before anything is built or removed.
# usage: check_dist_refuses.sh WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
. "$here/common.sh"
work="$1"
rm -rf "$work"; mkdir -p "$work/out" "$work/build"
echo "the user's notes" > "$work/out/notes"
echo "the user's notes" > "$work/build/notes"
status=0; bash "$root/cmake/release/dist.sh" "$work/out" "$work/w" >/dev/null 2>&1 || status=$?
[ $status -eq 2 ] || fail "an output folder with other files: status $status"
status=0; bash "$root/cmake/release/dist.sh" "$work/o2" "$work/build" >/dev/null 2>&1 || status=$?
[ $status -eq 2 ] || fail "a work folder with other files: status $status"
[ "$(cat "$work/out/notes")" = "the user's notes" ] && [ -f "$work/build/notes" ] ||
  fail "the user's files changed"
[ ! -e "$work/w" ] && [ ! -e "$work/o2" ] || fail "a refused run made folders"
echo "dist: folders holding other files refused, nothing removed"
