#!/bin/bash
# For autopkgtest: the sources built for i386 as the packages are (with the
# multilib compilers on amd64), then check_installed.sh on that build. Skipped
# (77) where the i386 libraries the build needs are not installed, as on an
# amd64 test bed whose test dependencies apt resolved for amd64.
# usage: check_installed_build.sh WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/common.sh"
fresh_work "$1"
for f in /usr/lib/i386-linux-gnu/libspng.so /usr/lib/i386-linux-gnu/libgif.so \
         /usr/lib/i386-linux-gnu/libjpeg.so /usr/include/stb/stb_image_resize.h; do
  [ -e "$f" ] || { echo "SKIP: $f is not installed; the i386 build needs it"; exit 77; }
done
cmake -S "$root" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-linux-i386.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXBM_TESTS=OFF -DXBM_WERROR=OFF >"$work/configure.log" \
  || { cat "$work/configure.log"; fail "configure"; }
cmake --build "$work/build" -j "$(nproc)" >"$work/build.log" || { tail -30 "$work/build.log"; fail "build"; }
bash "$here/check_installed.sh" "$work/build" "$work/installed"
