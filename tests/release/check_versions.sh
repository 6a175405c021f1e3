#!/bin/bash
# Versions that hold in any clone, in a scratch clone of this one: the same
# commit gives byte-identical source archives whatever refs the clone has; an
# untagged commit builds X.Y.Z+gitDATE.TIME.HASH with the commit's own date
# and hash, and a later one sorts after it; a git archive export gives the
# same version from its stamp. A release made as the README says builds its
# version, from git and from its archive, and sorts after the snapshots before
# it; no second commit can build it again (a later commit still opening with
# its section, another commit listed for it, a tag elsewhere), and a tag on a
# snapshot stops the build. Needs git: skipped in an unpacked source archive.
# usage: check_versions.sh WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/common.sh"
needs_git
fresh_work "$1"
refused() { # DIR TEXT: the version of DIR is refused with a message holding TEXT
  local out
  if out=$(version_of "$1"); then fail "not refused: $out"; fi
  out=$(tr -s ' \n' '  ' <<<"$out")   # CMake wraps its messages
  grep -qF -- "$2" <<<"$out" || fail "refused for another reason: $out"
}
base=$(sed -n 's/^project(xbmfilter VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
next=${base%.*}.$(( ${base##*.} + 1 ))
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.invalid
export GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@example.invalid

git clone -q --no-local "$root" "$work/repo"
repo="$work/repo"
# The same commit from the checkout and from a clone with more refs.
git -C "$repo" branch -q another
git -C "$repo" tag -a -m tag "v$base-elsewhere"
archive_sum() { git -C "$1" archive --format=tar --prefix=x/ HEAD | gzip -9n | sha256sum | cut -c1-64; }
[ "$(archive_sum "$root")" = "$(archive_sum "$repo")" ] || fail "the clone archives the same commit differently"
git -C "$repo" archive --format=tar HEAD cmake/source-commit.txt | tar -xOf - \
  | grep -qx "$(git -C "$root" log -1 --format='%H %ct %P')" \
  || fail "the stamp holds more than the commit, its time and its parents"
echo "the same commit, the same source archive from a clone with other refs: $(archive_sum "$root")"
git -C "$repo" tag -l | xargs -r git -C "$repo" tag -d >/dev/null

GIT_COMMITTER_DATE="2026-03-04T05:06:07Z" git -C "$repo" commit -q --allow-empty -m first
first=$(version_of "$repo")
hash=$(git -C "$repo" rev-parse --short=7 HEAD)
[ "$first" = "$base+git20260304.050607.$hash" ] || fail "untagged commit: $first"
GIT_COMMITTER_DATE="2026-03-04T05:06:08Z" git -C "$repo" commit -q --allow-empty -m second
second=$(version_of "$repo")
dpkg --compare-versions "$base" lt "$first" && dpkg --compare-versions "$first" lt "$second" \
  || fail "$base, $first and $second do not sort in order"
echo "snapshots: $first, then $second"
git -C "$repo" archive --format=tar --prefix=export/ HEAD | tar -xmf - -C "$work"
[ "$(version_of "$work/export")" = "$second" ] || fail "archive export: $(version_of "$work/export")"
echo "git archive export: $second, from its stamp"
git -C "$repo" tag -a "v$base" -m wrong
refused "$repo" "is tagged v$base but CHANGELOG.md opens with Unreleased"
git -C "$repo" tag -d "v$base" >/dev/null
echo "a tag on a snapshot stops the build"

# A release, as the README says: project()'s version, the section dated, a
# Debian changelog entry and the commit it follows, in one commit.
echo "$next follows $(git -C "$repo" rev-parse HEAD)" >> "$repo/cmake/releases.txt"
sed -i "s/^project(xbmfilter VERSION $base /project(xbmfilter VERSION $next /" "$repo/CMakeLists.txt"
sed -i "0,/^## Unreleased\$/s//## $next (2026-03-05)/" "$repo/CHANGELOG.md"
{ printf 'xbmfilter (%s-1) unstable; urgency=medium\n\n  * A release.\n\n' "$next"
  printf ' -- test <test@example.invalid>  Thu, 05 Mar 2026 00:00:00 +0000\n\n'
  cat "$repo/debian/changelog"; } > "$work/changelog" && mv "$work/changelog" "$repo/debian/changelog"
GIT_COMMITTER_DATE="2026-03-05T00:00:00Z" git -C "$repo" commit -q -am "release $next"
release=$(git -C "$repo" rev-parse HEAD)
[ "$(version_of "$repo")" = "$next" ] || fail "the release commit: $(version_of "$repo")"
dpkg --compare-versions "$second" lt "$next" || fail "$second does not sort before $next"
git -C "$repo" archive --format=tar --prefix=released/ HEAD | tar -xmf - -C "$work"
[ "$(version_of "$work/released")" = "$next" ] || fail "the release's archive: $(version_of "$work/released")"
echo "the release commit builds $next, so does its archive; $second sorts before it"

# A shallow clone of the release and its archive build it too.
git clone -q --depth 1 "file://$repo" "$work/shallow-release"
[ "$(version_of "$work/shallow-release")" = "$next" ] || fail "a shallow clone of the release: $(version_of "$work/shallow-release")"

# No second $next: a later commit that leaves the section on top, in the
# clone, in a shallow clone of it and in its archive ...
GIT_COMMITTER_DATE="2026-03-05T00:00:01Z" git -C "$repo" commit -q --allow-empty -m "after"
refused "$repo" "$next is the commit made on"
git clone -q --depth 1 "file://$repo" "$work/shallow-after"
refused "$work/shallow-after" "this commit follows $release, so it is a later one"
git -C "$repo" archive --format=tar --prefix=after/ HEAD | tar -xmf - -C "$work"
refused "$work/after" "this commit follows $release, so it is a later one"
# ... one that drops the line naming the parent ...
sed -i "/^$next follows /d" "$work/after/cmake/releases.txt"
refused "$work/after" "names no commit it follows"
# ... an archive of a tree that lists another commit for it ...
echo "$next 0123456789abcdef0123456789abcdef01234567" >> "$work/released/cmake/releases.txt"
refused "$work/released" "$next was released from commit 0123456789abcdef"
# ... the release commit itself with the tag on another ...
git -C "$repo" tag -a "v$next" -m elsewhere HEAD
git -C "$repo" checkout -q "$release"
refused "$repo" "$next was released from commit $(git -C "$repo" rev-parse "v$next^{commit}") (tag v$next)"
git -C "$repo" tag -d "v$next" >/dev/null
# ... while the release tagged where it is builds.
git -C "$repo" tag -a "v$next" -m release
[ "$(version_of "$repo")" = "$next" ] || fail "the tagged release: $(version_of "$repo")"
# The commit after it records it and opens Unreleased: a snapshot again.
git -C "$repo" checkout -q -
git -C "$repo" reset -q --hard "$release"
sed -i "0,/^## $next/s//## Unreleased\n\n## $next/" "$repo/CHANGELOG.md"
echo "$next $release" >> "$repo/cmake/releases.txt"
GIT_COMMITTER_DATE="2026-03-06T00:00:00Z" git -C "$repo" commit -q -am "after the release"
after=$(version_of "$repo")
[ "$after" = "$next+git20260306.000000.$(git -C "$repo" rev-parse --short=7 HEAD)" ] || fail "after the release: $after"
dpkg --compare-versions "$next" lt "$after" || fail "$after does not sort after $next"
echo "shallow clone of the release: $next; no second $next: refused after it (full and shallow clone,"
echo "  archive, without the line naming its parent), with another commit listed, with the tag elsewhere; then $after"
