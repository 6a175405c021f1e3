#!/bin/bash
# The module as an npm package: xbmfilter-VERSION.tgz in OUT-DIR, made by
# `npm pack` from the single-file module of a wasm build, the declarations,
# the README, the licence and the notices of the code of others compiled
# into the WebAssembly (XBM_WEB_SOURCES: the fetched sources it was built
# from, by default beside the module's build). npm dates every member alike and sorts them,
# so the same files give the same tarball.
# usage: pack.sh MODULE OUT-DIR VERSION
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: pack.sh MODULE OUT-DIR VERSION" >&2; exit 2; }
module="$1"
out="$2"
version="$3"
here="$(cd "$(dirname "$0")" && pwd)"
[ -f "$module" ] || { echo "pack: $module is missing: build the wasm preset first" >&2; exit 1; }
command -v npm >/dev/null || { echo "pack: npm is missing (it comes with node's own packages, or Debian's npm)" >&2; exit 1; }
mkdir -p "$out"
out="$(cd "$out" && pwd)"
stage=$(mktemp -d "${TMPDIR:-/tmp}/xbmfilter-package.XXXXXX")
trap 'rm -rf -- "$stage"' EXIT
sed "s/@VERSION@/$version/" "$here/package.json" > "$stage/package.json"
cp "$module" "$stage/xbmfilter.mjs"
cp "$here/xbmfilter.d.ts" "$here/README.md" "$here/../../LICENSE" "$stage/"
bash "$here/../../cmake/release/notices.sh" web "$stage/THIRD-PARTY-NOTICES.txt" \
  "${XBM_WEB_SOURCES:-$(dirname "$(dirname "$module")")/thirdparty-sources}"
# npm's cache and logs in the stage, not in the user's home; nothing is fetched.
tarball=$(cd "$stage" && npm pack --silent --offline --cache "$stage/.npm" --pack-destination "$out")
echo "pack: $out/$tarball"
