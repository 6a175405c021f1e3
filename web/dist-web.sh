#!/bin/bash
# The web release: xbmfilter-VERSION-web.zip in OUT-DIR, holding the page,
# the single-file module, a README, our licence and the notices of the
# libraries compiled in under one folder, from a build of the wasm preset
# (XBM_WEB_BUILD, by default build/wasm; the libraries' sources in
# XBM_WEB_SOURCES, by default its thirdparty-sources). The same files give the
# same zip: members sorted, each dated SOURCE_DATE_EPOCH (by default the
# commit's time), with fixed modes and no owners.
# usage: dist-web.sh OUT-DIR VERSION
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: dist-web.sh OUT-DIR VERSION" >&2; exit 2; }
out="$1"
version="$2"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${XBM_WEB_BUILD:-$root/build/wasm}"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) ||
    { echo "dist-web: no git history to date the zip by; set SOURCE_DATE_EPOCH" >&2; exit 2; }
fi
module="$build/web/xbmfilter.mjs"
page="$build/web/xbmfilter.html"
[ -f "$module" ] || { echo "dist-web: $module is missing: build the wasm preset first" >&2; exit 1; }
files=("$module")
if [ -f "$page" ]; then
  files+=("$page")
else
  echo "dist-web: no page in $build (web/page/ is not in this tree); the zip holds the module alone"
fi
mkdir -p "$out"
notices=$(mktemp)
trap 'rm -f "$notices"' EXIT
bash "$root/cmake/release/notices.sh" web "$notices" "${XBM_WEB_SOURCES:-$build/thirdparty-sources}"
python3 - "$out/xbmfilter-$version-web.zip" "xbmfilter-$version-web" "$version" "$SOURCE_DATE_EPOCH" \
  "$root/web/zip-readme.txt" "$root/LICENSE" "$notices" "${files[@]}" <<'PY'
import os, sys, time, zipfile
target, folder, version, epoch, readme, licence, notices, *files = sys.argv[1:]
# Zip dates are local times of two-second steps from 1980: the epoch's UTC
# time, rounded down, whatever the machine's zone.
stamp = time.gmtime(max(int(epoch), 315532800))
date = (stamp.tm_year, stamp.tm_mon, stamp.tm_mday, stamp.tm_hour, stamp.tm_min, stamp.tm_sec - stamp.tm_sec % 2)
members = {"README.txt": open(readme, encoding="utf-8").read().replace("@VERSION@", version).encode(),
           "LICENSE.txt": open(licence, "rb").read(),
           "THIRD-PARTY-NOTICES.txt": open(notices, "rb").read()}
for path in files:
    members[os.path.basename(path)] = open(path, "rb").read()
temporary = target + ".tmp"
with zipfile.ZipFile(temporary, "w") as z:
    for name in sorted(members):
        info = zipfile.ZipInfo(f"{folder}/{name}", date)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.create_system = 3  # Unix, so that the mode below is read
        info.external_attr = 0o100644 << 16
        z.writestr(info, members[name], compresslevel=9)
os.replace(temporary, target)
PY
echo "dist-web: $out/xbmfilter-$version-web.zip"
