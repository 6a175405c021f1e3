#!/bin/bash
# The version written in the tree and the files that name releases agree:
# project()'s version is the newest dated section of CHANGELOG.md, which opens
# with that section (a release) or with "## Unreleased"; the dated sections
# are the Debian changelog's entries; every release before this tree's own is
# listed in cmake/releases.txt with its commit. Snapshot names sort between
# their release and the next in dpkg's order. Needs no git.
# usage: check_version_files.sh WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/common.sh"
fresh_work "$1"
base=$(sed -n 's/^project(xbmfilter VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")

first=$(grep -m1 '^## ' "$root/CHANGELOG.md")
dated=$(sed -n 's/^## \([0-9]*\.[0-9]*\.[0-9]*\) ([0-9-]*)$/\1/p' "$root/CHANGELOG.md")
newest=$(head -1 <<<"$dated")
[ "$newest" = "$base" ] || fail "project() says $base, CHANGELOG.md's newest release is $newest"
case "$first" in
  "## Unreleased") own="" ;;
  "## $base ("*) own=$base ;;
  *) fail "CHANGELOG.md opens with $first" ;;
esac
entries=$(sed -n 's/^xbmfilter (\([0-9.]*\)-[0-9]*) \([a-z-]*\);.*/\1/p' "$root/debian/changelog")
[ "$(sort -V <<<"$dated")" = "$(sort -V <<<"$entries")" ] \
  || fail "CHANGELOG.md releases $(echo $dated), debian/changelog $(echo $entries)"
if grep -q '^xbmfilter .* UNRELEASED;' "$root/debian/changelog"; then
  fail "debian/changelog has an UNRELEASED entry: dist writes a snapshot's"
fi
recorded=$(sed -n 's/^\([0-9][0-9.]*\) [0-9a-f]\{40\}$/\1/p' "$root/cmake/releases.txt")
[ "$(grep -vx -e "$own" <<<"$dated" | sort -V)" = "$(sort -V <<<"$recorded")" ] \
  || fail "released $(echo $dated) (this tree ${own:-none}), cmake/releases.txt lists $(echo $recorded)"
echo "project() $base, CHANGELOG.md, debian/changelog and cmake/releases.txt agree: released $(echo $dated)"

# dpkg's order: the release, its snapshots by time, the next release.
next=${base%.*}.$(( ${base##*.} + 1 ))
order=("$base-1" "$base+git20261226.093000.0123abc-1" "$base+git20261226.093001.fedc987-1"
       "$base+git20270101.000000.0123abc-1" "$next-1")
for (( i = 1; i < ${#order[@]}; i++ )); do
  dpkg --compare-versions "${order[i-1]}" lt "${order[i]}" || fail "${order[i-1]} does not sort before ${order[i]}"
done
this=$(version_of "$root")
dpkg --compare-versions "$base-1" le "$this-1" && dpkg --compare-versions "$this-1" lt "$next-1" \
  || fail "this tree's $this does not sort between $base and $next"
echo "dpkg's order: $(echo "${order[@]}" | sed 's/ / < /g'); this tree: $this"

# Without history or stamp a snapshot is X.Y.Z+git0.unknown, which sorts after
# the release and before its every snapshot; a section that is neither dated
# nor Unreleased stops the build.
mkdir "$work/plain"
cp -r "$root/CMakeLists.txt" "$root/CHANGELOG.md" "$root/cmake" "$root/debian" "$work/plain/"
printf '$Format:%%H %%ct %%P$\n' > "$work/plain/cmake/source-commit.txt"
sed -i '0,/^## .*/s//## Unreleased/' "$work/plain/CHANGELOG.md"
unknown=$(version_of "$work/plain")
[ "$unknown" = "$base+git0.unknown" ] || fail "no history: $unknown"
dpkg --compare-versions "$base-1" lt "$unknown-1" && dpkg --compare-versions "$unknown-1" lt "${order[1]}" \
  || fail "$unknown does not sort between $base and ${order[1]}"
sed -i "0,/^## .*/s//## $next/" "$work/plain/CHANGELOG.md"
if version_of "$work/plain" > "$work/undated.txt"; then fail "an undated section: $(cat "$work/undated.txt")"; fi
grep -q "CHANGELOG.md opens with \"## $next\"" "$work/undated.txt" || fail "undated: $(cat "$work/undated.txt")"
echo "no history, no stamp: $unknown (after $base-1, before ${order[1]}); an undated \"## $next\" stops the build"
