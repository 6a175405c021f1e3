#!/bin/bash
# Builds the release from clean build folders: the source archive (git archive),
# the Debian source package made from it and its binary packages
# (dpkg-buildpackage), the Linux i386 and Windows archives with their debug
# companions (CPack), and SHA256SUMS. Times inside come from SOURCE_DATE_EPOCH,
# by default the commit's time (from git, or from the stamp a git archive
# export carries), so the same commit gives the same bytes in any folder. A
# tree with neither needs SOURCE_DATE_EPOCH set. cmake/Version.cmake refuses a
# second release of a version.
# usage: dist.sh OUT-DIR [WORK-DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$1"
work="${2:-$root/build/dist-work}"
commit_time=$(cmake -DSOURCE_DIR="$root" -DEPOCH=ON -P "$root/cmake/Version.cmake" 2>&1) ||
  { echo "dist: $commit_time" >&2; exit 2; }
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
  echo "dist: warning: the work tree has uncommitted changes; they are in the CPack archives, not in the source archive or the Debian packages" >&2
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
  stray=$(only_ours "$out" 'xbmfilter*.tar.gz' 'xbmfilter*.tgz' 'xbmfilter*.zip' 'xbmfilter_*.debian.tar.xz' \
    'xbmfilter_*.dsc' 'xbmfilter*.deb' 'xbmhost_*.deb' 'xbmhost-dbgsym_*.deb' SHA256SUMS) ||
    refuse "$out holds $stray, which dist did not make"
  rm -f -- "$out"/xbmfilter*.tar.gz "$out"/xbmfilter*.tgz "$out"/xbmfilter*.zip "$out"/xbmfilter_*.debian.tar.xz \
    "$out"/xbmfilter_*.dsc "$out"/xbmfilter*.deb "$out"/xbmhost_*.deb "$out"/xbmhost-dbgsym_*.deb \
    "$out"/SHA256SUMS
fi
if [ -e "$work" ] || [ -L "$work" ]; then
  [ -d "$work" ] && [ ! -L "$work" ] || refuse "$work is not a folder"
  stray=$(only_ours "$work" linux mingw debian wasm '*.log' SHA256SUMS) ||
    refuse "$work holds $stray, which dist did not make"
  rm -rf -- "$work/linux" "$work/mingw" "$work/debian" "$work/wasm" "$work"/*.log "$work/SHA256SUMS"
fi
mkdir -p "$work" "$out"
jobs="$(nproc)"
echo "dist: xbmfilter $version"
source="$out/xbmfilter-$version.tar.gz"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1 &&
   [ "$(cd "$(git -C "$root" rev-parse --show-toplevel)" && pwd -P)" = "$(cd "$root" && pwd -P)" ]; then
  # The committed tree; git dates every member with the commit's time, gzip -n
  # leaves out its own name and time.
  git -C "$root" archive --format=tar --prefix="xbmfilter-$version/" HEAD | gzip -9n > "$source"
else
  # A tree unpacked from a source archive: the same files again, in git's
  # order of names, with the same times and owners (not git's bytes, though).
  echo "dist: not a git checkout; the source archive is made from the tree"
  tar --create --format=ustar --sort=name --owner=0 --group=0 --numeric-owner \
    --mtime="@$SOURCE_DATE_EPOCH" --mode=u+rw,go+r,go-w --exclude=./build --exclude=./out \
    --transform="s,^\.,xbmfilter-$version," -C "$root" . | gzip -9n > "$source"
fi

# The Debian source package, the source archive being its .orig.tar.gz, and
# its binary packages, cross-built for i386 with the multilib compilers. A
# snapshot gets an entry of its own at the top of debian/changelog.
debian="$work/debian"
mkdir "$debian"
cp "$source" "$debian/xbmfilter_$version.orig.tar.gz"
tar -xzf "$source" -C "$debian"
unpacked="$debian/xbmfilter-$version"
# Modes as the archive gives them to root (git's are 0664 and 0775, which
# another user's umask would narrow), less group write: the .debian.tar.xz
# and the .dsc are the same whoever builds.
chmod -R u+rw,go+r,go-w "$unpacked"
if ! head -1 "$unpacked/debian/changelog" | grep -q "^xbmfilter ($version-"; then
  maintainer=$(sed -n 's/^Maintainer: //p' "$unpacked/debian/control")
  { echo "xbmfilter ($version-1) UNRELEASED; urgency=medium"
    echo
    echo "  * A snapshot after the last release; CHANGELOG.md says what it holds"
    echo "    under Unreleased."
    echo
    echo " -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
    echo
    cat "$unpacked/debian/changelog"
  } > "$debian/changelog" && mv "$debian/changelog" "$unpacked/debian/changelog"
fi
echo "dist: building the Debian packages in $debian"
(cd "$unpacked" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -ai386 -Pcross \
  >"$work/debian-build.log" 2>&1) || { tail -20 "$work/debian-build.log" >&2; exit 1; }
cp "$debian"/*.orig.tar.gz "$debian"/*.dsc "$debian"/*.debian.tar.xz "$debian"/*.deb "$out"/

# The archives, with CPack.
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
  cp "$build"/dist/*.tar.gz "$build"/dist/*.zip "$out"/ 2>/dev/null || true
done
# The web page and its module (web/dist-web.sh), from a clean wasm build. The
# Debian sources of its picture libraries are the wasm preset's, fetched there
# first when missing (the wasm preset's tests hold their versions to the
# installed packages').
web_build="$work/wasm"
web_sources="$root/build/wasm/thirdparty-sources"
[ -f "$web_sources/sources.txt" ] || "$root/web/thirdparty/fetch-sources.sh" "$web_sources"
echo "dist: building wasm in $web_build"
cmake -S "$root" -B "$web_build" -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
  -DCMAKE_BUILD_TYPE=Release -DXBM_HARDEN=OFF -DXBM_TESTS=OFF -DXBM_WEB_SOURCES="$web_sources" \
  -DXBM_WEB_FETCH=OFF >"$work/wasm-configure.log"
cmake --build "$web_build" -j "$jobs" >"$work/wasm-build.log"
XBM_WEB_BUILD="$web_build" XBM_WEB_SOURCES="$web_sources" "$root/web/dist-web.sh" "$out" "$version"
XBM_WEB_SOURCES="$web_sources" "$root/web/package/pack.sh" "$web_build/web/xbmfilter.mjs" "$out" "$version"

# Last, the checksums of everything above: the names are listed before the
# list's own file exists, which is made beside the folder and moved in.
(cd "$out" && names=(*) && sha256sum -- "${names[@]}") | LC_ALL=C sort -k2 > "$work/SHA256SUMS"
mv "$work/SHA256SUMS" "$out/SHA256SUMS"
echo "dist: packages in $out"
(cd "$out" && ls -l -- * | awk '{print "  " $5 "\t" $9}')
