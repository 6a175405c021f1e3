#!/bin/bash
# The source archive as a user unpacks it, into a folder whose name holds a
# plus, blanks and a tilde: the linux preset configures, builds and passes
# its tests there, the release checks included (bar this one, and bar
# installing the Debian packages, which the outer run does). The archive is
# this checkout's git archive (committed files only); a tree with no git is
# copied as it is. The tree goes to a folder of its own in TMPDIR, so that
# its paths stay short wherever this runs (Wine knows no path over 260
# characters); the logs stay in WORK-DIR.
# usage: check_unpacked_tree.sh WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/common.sh"
fresh_work "$1"
version=$(version_of "$root")
top_folder=$(mktemp -d "${TMPDIR:-/tmp}/xbm+ ~XXXXXX")
trap 'rm -rf "$top_folder"' EXIT
# Open to others, as an unpacked tree is: the checks run some steps as nobody.
chmod 755 "$top_folder"
folder="$top_folder/xbmfilter-$version"
mkdir -p "$folder"
top=$(git -C "$root" rev-parse --show-toplevel 2>/dev/null) || top=""
if [ -n "$top" ] && [ "$(cd "$top" && pwd -P)" = "$(cd "$root" && pwd -P)" ]; then
  git -C "$root" archive --format=tar HEAD | tar -xf - -C "$folder"
else
  tar -cf - --exclude=./build --exclude=./out -C "$root" . | tar -xf - -C "$folder"
fi
[ ! -e "$folder/.git" ] || fail "the unpacked tree holds .git"
cd "$folder"
start=$(date +%s)
cmake --preset linux > "$work/configure.log" 2>&1 || { tail -20 "$work/configure.log"; fail "configure in $folder"; }
cmake --build --preset linux -j "$(nproc)" > "$work/build.log" 2>&1 || { tail -30 "$work/build.log"; fail "build in $folder"; }
built=$(date +%s)
XBM_TEST_DEB_INSTALL=0 ctest --preset linux -j "$(nproc)" -E '^release_unpacked_tree$' > "$work/ctest.log" 2>&1 \
  || { grep -E 'FAIL|Failed|\*\*\*' "$work/ctest.log" | tail -30; fail "tests in $folder: $work/ctest.log"; }
grep -E 'tests passed|Total Test time' "$work/ctest.log"
echo "unpacked into \"$folder\": built in $((built - start)) s, tested in $(( $(date +%s) - built )) s"
