#!/bin/bash
# dist removes nothing it did not make: a folder holding other files, as the
# output or as the work folder, stops it before anything is built or removed.
# A tree with no git history and no archive stamp is not dated by guesswork:
# dist asks for SOURCE_DATE_EPOCH. A tree that would be a second release of a
# version is refused before anything is built.
# usage: check_dist_refuses.sh WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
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

# A copy of the tree with neither history nor stamp.
mkdir "$work/plain"
tar -cf - --exclude=./build --exclude=./out --exclude=./.git -C "$root" . | tar -xmf - -C "$work/plain"
printf '$Format:%%H %%ct %%P$\n' > "$work/plain/cmake/source-commit.txt"
status=0; bash "$work/plain/cmake/release/dist.sh" "$work/plain-out" "$work/plain-work" \
  >/dev/null 2>"$work/plain.txt" || status=$?
[ $status -eq 2 ] && grep -q "set SOURCE_DATE_EPOCH" "$work/plain.txt" \
  || fail "a tree without history or stamp: status $status, $(cat "$work/plain.txt")"
[ ! -e "$work/plain-out" ] || fail "a refused run made its output folder"
# The same copy opening CHANGELOG.md with the last release's section again:
# that release was made from the commit cmake/releases.txt lists, not this tree.
base=$(sed -n 's/^project(xbmfilter VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
sed -i '/^## Unreleased$/d' "$work/plain/CHANGELOG.md"
status=0; SOURCE_DATE_EPOCH=0 bash "$work/plain/cmake/release/dist.sh" "$work/plain-out" "$work/plain-work" \
  >/dev/null 2>"$work/again.txt" || status=$?
[ $status -eq 2 ] && tr -s ' \n' '  ' < "$work/again.txt" | grep -q "$base was released from commit" \
  || fail "a second release of $base: status $status, $(cat "$work/again.txt")"
[ ! -e "$work/plain-out" ] || fail "a refused run made its output folder"
echo "dist: folders holding other files refused, nothing removed; an undated tree asks for SOURCE_DATE_EPOCH;"
echo "  a second release of $base refused"
