#!/bin/bash
# Builds the release from clean build folders: the source archive (git archive),
# the Linux i386 archive and Debian packages, the Windows archive, each binary
# archive's debug companion, and SHA256SUMS. Times inside come from
# SOURCE_DATE_EPOCH, by default the commit's time (from git, or from the stamp a
# git archive export carries), so the same commit gives the same bytes in any
# folder. A tree with neither needs SOURCE_DATE_EPOCH set.
# usage: dist.sh OUT-DIR [WORK-DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$1"
work="${2:-$root/build/dist-work}"
commit_time=$(cmake -DSOURCE_DIR="$root" -DEPOCH=ON -P "$root/cmake/Version.cmake" 2>&1)
version=$(cmake -DSOURCE_DIR="$root" -P "$root/cmake/Version.cmake" 2>&1)
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  echo "dist: times from SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH, as set"
elif [ -n "$commit_time" ]; then
  SOURCE_DATE_EPOCH=$commit_time
  echo "dist: times from SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH, the commit's"
else
  echo "dist: no git history and no archive stamp to date the packages by; set SOURCE_DATE_EPOCH" >&2
  exit 2
fi
export SOURCE_DATE_EPOCH
# Zip archives keep local times, and the Debian package's members the modes
# they were made with: one zone and one umask for every build.
export TZ=UTC
umask 022
if [ -n "$(git -C "$root" status --porcelain 2>/dev/null)" ]; then
  echo "dist: warning: the work tree has uncommitted changes; they are in the packages" >&2
fi
# Nothing is removed that this script did not make. OUT-DIR may hold only the
# packages of an earlier run, which are replaced; WORK-DIR only the build
# folders and logs of one. Anything else there stops the run.
refuse() { echo "dist: $1; name a new or empty folder" >&2; exit 2; }
only_ours() { # FOLDER PATTERN...: true when every entry of FOLDER matches a pattern
  local folder="$1" entry name pattern ok
  shift
  for entry in "$folder"/* "$folder"/.[!.]* "$folder"/..?*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    name="$(basename "$entry")"; ok=no
    for pattern in "$@"; do
      # shellcheck disable=SC2053
      [[ "$name" == $pattern ]] && ok=yes
    done
    [ "$ok" = yes ] || { echo "$name"; return 1; }
  done
}
if [ -e "$out" ] || [ -L "$out" ]; then
  [ -d "$out" ] && [ ! -L "$out" ] || refuse "$out is not a folder"
  stray=$(only_ours "$out" 'xbmfilter*.tar.gz' 'xbmfilter*.zip' 'xbmfilter*.deb' 'xbmhost_*.deb' SHA256SUMS) ||
    refuse "$out holds $stray, which dist did not make"
  rm -f -- "$out"/xbmfilter*.tar.gz "$out"/xbmfilter*.zip "$out"/xbmfilter*.deb "$out"/xbmhost_*.deb \
    "$out"/SHA256SUMS
fi
if [ -e "$work" ] || [ -L "$work" ]; then
  [ -d "$work" ] && [ ! -L "$work" ] || refuse "$work is not a folder"
  stray=$(only_ours "$work" linux mingw '*.log') || refuse "$work holds $stray, which dist did not make"
  rm -rf -- "$work/linux" "$work/mingw" "$work"/*.log
fi
mkdir -p "$work" "$out"
jobs="$(nproc)"
echo "dist: xbmfilter $version"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1 &&
   [ "$(cd "$(git -C "$root" rev-parse --show-toplevel)" && pwd -P)" = "$(cd "$root" && pwd -P)" ]; then
  # The committed tree; git dates every member with the commit's time, gzip -n
  # leaves out its own name and time.
  git -C "$root" archive --format=tar --prefix="xbmfilter-$version/" HEAD |
    gzip -9n > "$out/xbmfilter-$version.tar.gz"
else
  echo "dist: not a git checkout; no source archive"
fi
for system in linux mingw; do
  case $system in
    linux) toolchain=toolchain-linux-i386 ;;
    mingw) toolchain=toolchain-mingw-i686 ;;
  esac
  build="$work/$system"
  echo "dist: building $system in $build"
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXBM_TESTS=OFF >"$work/$system-configure.log"
  cmake --build "$build" -j "$jobs" >"$work/$system-build.log"
  (cd "$build" && cpack --config CPackConfig.cmake >"$work/$system-cpack.log")
  cp "$build"/dist/*.tar.gz "$build"/dist/*.zip "$build"/dist/*.deb "$out"/ 2>/dev/null || true
done
# The web page and its module (web/dist-web.sh), from a clean wasm build. The
# Debian sources of its picture libraries are the wasm preset's, fetched there
# first when missing (the wasm preset's tests hold their versions to the
# installed packages').
web_build=$(mktemp -d "${TMPDIR:-/tmp}/xbmfilter-dist-wasm.XXXXXX")
web_sources="$root/build/wasm/thirdparty-sources"
[ -f "$web_sources/sources.txt" ] || "$root/web/thirdparty/fetch-sources.sh" "$web_sources"
echo "dist: building wasm in $web_build"
cmake -S "$root" -B "$web_build" -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
  -DCMAKE_BUILD_TYPE=Release -DXBM_HARDEN=OFF -DXBM_TESTS=OFF -DXBM_WEB_SOURCES="$web_sources" \
  -DXBM_WEB_FETCH=OFF >"$work/wasm-configure.log"
cmake --build "$web_build" -j "$jobs" >"$work/wasm-build.log"
XBM_WEB_BUILD="$web_build" "$root/web/dist-web.sh" "$out" "$version"
rm -rf -- "$web_build"
(cd "$out" && sha256sum -- *.tar.gz *.zip *.deb | LC_ALL=C sort -k2 > SHA256SUMS)
echo "dist: packages in $out"
(cd "$out" && ls -l -- *.tar.gz *.zip *.deb | awk '{print "  " $5 "\t" $9}')
