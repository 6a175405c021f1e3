#!/bin/bash
# THIRD-PARTY-NOTICES.txt for one binary archive: who wrote the code of others
# compiled into its binaries, under which licence, and that licence's text,
# taken from the very sources or Debian packages the build used.
#   linux   xbmhost: stb_image and stb_image_resize (libstb-dev)
#   win32   xbmhost.exe: the same, and winpthreads (mingw-w64), linked in
#   web     xbmfilter.mjs: the same stb headers, and zlib, libspng,
#           libjpeg-turbo and giflib, compiled from the Debian sources in
#           WEB-SOURCES (web/thirdparty/fetch-sources.sh)
# usage: notices.sh linux|win32|web OUT-FILE [WEB-SOURCES]
set -euo pipefail
system="$1"; out="$2"; sources="${3:-}"
fail() { echo "notices: $*" >&2; exit 1; }
version_of() { dpkg-query -W -f='${Version}\n' "$1" 2>/dev/null | head -1; }

# dep5_licence FILE NAME: the text of the stand-alone "License: NAME"
# paragraph of a Debian copyright file, as plain text.
dep5_licence() {
  awk -v name="License: $2" '
    !inside && $0 == name { inside = 1; next }
    inside && /^$/ { if (found) exit; inside = 0; next }
    inside && /^ / { found = 1; line = substr($0, 2); if (line == ".") line = ""; print line }
    inside && !/^ / { inside = 0 }' "$1"
}
# stb_licence: the licence at the end of stb_image.h (the same in stb_image_resize.h).
stb_licence() {
  local header=/usr/include/stb/stb_image.h
  [ -f "$header" ] || fail "$header is missing (libstb-dev)"
  sed -n '/^This software is available under 2 licenses/,$p' "$header" | grep -vx -e '\*/' -e '---*' || true
}
# from_file PATH: a licence file of the sources, which must be there.
from_file() { [ -f "$1" ] || fail "$1 is missing"; cat "$1"; }
source_dir() { # NAME: the unpacked Debian source of NAME in WEB-SOURCES
  local dir
  dir=$(awk -v n="$1" '$1 == n {print $4}' "$sources/sources.txt")
  [ -n "$dir" ] && [ -d "$sources/$dir" ] || fail "no $1 source in $sources"
  echo "$sources/$dir"
}
source_version() { awk -v n="$1" '$1 == n {print $3}' "$sources/sources.txt"; }

section() { # TITLE: a heading of its own
  printf '\n%s\n%s\n\n' "$1" "$(printf '%s' "$1" | tr -c '\n' '=')"
}

tmp="$out.tmp"
{
  case "$system" in
    linux) echo "xbmfilter for Linux (i386): code of others compiled into bin/xbmhost" ;;
    win32) echo "xbmfilter for Windows (win32): code of others compiled into example/xbmhost.exe" ;;
    web) echo "xbmfilter for the web browser: code of others compiled into xbmfilter.mjs (and the page)" ;;
    *) fail "no such system: $system" ;;
  esac
  echo
  echo "xbmfilter itself is under the MIT (Expat) licence, in LICENSE beside this file."
  echo "The libraries below keep their own licences; each text follows."
  echo
  stb="stb_image and stb_image_resize, from Debian's libstb-dev $(version_of libstb-dev)"
  echo "- $stb: MIT or public domain (the user's choice)"
  case "$system" in
    linux)
      echo
      echo "bin/xbmhost also loads, as shared libraries of the system, libspng, zlib,"
      echo "libjpeg-turbo and giflib; their licences come with those libraries." ;;
    win32)
      echo "- winpthreads, from Debian's mingw-w64-i686-dev $(version_of mingw-w64-i686-dev): MIT (Expat),"
      echo "  its header pthread.h BSD-3-Clause (Lockless Inc.)"
      echo
      echo "The GCC runtime (libgcc, libstdc++) linked into the DLLs and the program is"
      echo "under the GPL with the GCC Runtime Library Exception, which asks nothing of"
      echo "programs compiled with it." ;;
    web)
      [ -f "$sources/sources.txt" ] || fail "$sources/sources.txt is missing: run web/thirdparty/fetch-sources.sh"
      echo "- zlib $(source_version zlib): the zlib licence"
      echo "- libspng $(source_version libspng): BSD-2-Clause"
      echo "- libjpeg-turbo $(source_version libjpeg-turbo): the IJG licence and BSD-3-Clause"
      echo "- giflib $(source_version giflib): MIT"
      echo "(each from its Debian source package, with Debian's patches)"
      echo
      echo "The WebAssembly runtime emscripten $(version_of emscripten) adds is under its own"
      echo "MIT-style licences; /usr/share/doc/emscripten/copyright on Debian lists them." ;;
  esac
  section "$stb"
  stb_licence
  case "$system" in
    win32)
      copyright=/usr/share/doc/mingw-w64-i686-dev/copyright
      [ -f "$copyright" ] || fail "$copyright is missing"
      section "winpthreads (mingw-w64 $(version_of mingw-w64-i686-dev))"
      echo "Copyright 2011-2016 mingw-w64 project"
      echo
      dep5_licence "$copyright" expat
      echo
      echo "include/pthread.h and pthread_compat.h: Copyright 2010 Lockless Inc."
      echo
      dep5_licence "$copyright" BSD-3-clause-Lockless ;;
    web)
      section "zlib $(source_version zlib)"
      from_file "$(source_dir zlib)/LICENSE"
      section "libspng $(source_version libspng)"
      from_file "$(source_dir libspng)/LICENSE"
      section "libjpeg-turbo $(source_version libjpeg-turbo)"
      from_file "$(source_dir libjpeg-turbo)/LICENSE.md"
      echo
      echo "The IJG licence, from README.ijg:"
      echo
      sed -n '/^LEGAL ISSUES/,/^REFERENCES/p' "$(source_dir libjpeg-turbo)/README.ijg" | sed '$d'
      section "giflib $(source_version giflib)"
      from_file "$(source_dir giflib)/COPYING" ;;
  esac
} > "$tmp"
[ "$(grep -c . "$tmp")" -gt 20 ] || fail "$out came out nearly empty"
mv "$tmp" "$out"
