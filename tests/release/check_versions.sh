#!/bin/bash
# Versions that mean something: in a scratch clone, an untagged commit builds
# X.Y.Z+gitDATE.TIME.HASH with the commit's own date and hash, a later commit
# sorts after it and both after X.Y.Z; a commit tagged vX.Y.Z builds X.Y.Z; a
# tag that disagrees with project() stops the build; a git archive export gives
# the same version from its stamp; a tree with neither says so. The CHANGELOG's
# released sections and the Debian changelog's entries match the tags.
# usage: check_versions.sh WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
. "$here/common.sh"
work="$1"
rm -rf "$work"; mkdir -p "$work"
version_of() { cmake -DSOURCE_DIR="$1" -P "$root/cmake/Version.cmake" 2>&1; }
base=$(sed -n 's/^project(xbmfilter VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")

git clone -q --no-local "$root" "$work/repo"
repo="$work/repo"
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.invalid
export GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@example.invalid
git -C "$repo" tag -l | xargs -r git -C "$repo" tag -d >/dev/null
GIT_COMMITTER_DATE="2026-03-04T05:06:07Z" git -C "$repo" commit -q --allow-empty -m first
first=$(version_of "$repo")
hash=$(git -C "$repo" rev-parse --short=7 HEAD)
[ "$first" = "$base+git20260304.050607.$hash" ] || fail "untagged commit: $first"
GIT_COMMITTER_DATE="2026-03-04T05:06:08Z" git -C "$repo" commit -q --allow-empty -m second
second=$(version_of "$repo")
dpkg --compare-versions "$base" lt "$first" && dpkg --compare-versions "$first" lt "$second" \
  || fail "$base, $first and $second do not sort in order"
echo "untagged: $first, then $second"

git -C "$repo" archive --format=tar --prefix=export/ HEAD | tar -xmf - -C "$work"
[ "$(version_of "$work/export")" = "$second" ] || fail "archive export: $(version_of "$work/export")"
echo "git archive export: $second, from its stamp"

git -C "$repo" tag -a "v$base" -m release
[ "$(version_of "$repo")" = "$base" ] || fail "tagged v$base: $(version_of "$repo")"
echo "tagged v$base: $base"
git -C "$repo" archive --format=tar --prefix=tagged/ HEAD | tar -xmf - -C "$work"
[ "$(version_of "$work/tagged")" = "$base" ] || fail "tagged export: $(version_of "$work/tagged")"
git -C "$repo" tag -a v99.0.0 -m wrong
if cmake -DSOURCE_DIR="$repo" -P "$root/cmake/Version.cmake" >"$work/wrong.txt" 2>&1; then
  fail "a tag that disagrees with project(): $(cat "$work/wrong.txt")"
fi
echo "a tag v99.0.0 on a $base tree stops the build"

mkdir "$work/plain"
cp -r "$repo/CMakeLists.txt" "$repo/cmake" "$work/plain/"
[ "$(version_of "$work/plain")" = "$base+unknown" ] || fail "no history: $(version_of "$work/plain")"
echo "no history, no stamp: $base+unknown"

# Releases: every "## X.Y.Z" section of CHANGELOG.md is a Debian changelog
# entry, and, where this checkout has its tags, a tag vX.Y.Z, and the other way round.
sections=$(sed -n 's/^## \([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' "$root/CHANGELOG.md" | sort -V)
entries=$(sed -n 's/^xbmfilter (\([0-9.]*\)) .*/\1/p' "$root/packaging/debian/changelog" | sort -V)
[ "$sections" = "$entries" ] || fail "CHANGELOG.md releases $sections, Debian changelog $entries"
tags=$(git -C "$root" tag -l 'v[0-9]*' 2>/dev/null | sed 's/^v//' | sort -V)
if [ -n "$tags" ]; then
  [ "$sections" = "$tags" ] || fail "CHANGELOG.md releases $(echo $sections), tags $(echo $tags)"
  echo "released sections match the tags: $(echo $tags)"
else
  echo "this checkout has no tags; released sections: $(echo $sections)"
fi
