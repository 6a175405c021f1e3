#!/bin/sh
# Makes a fresh Wine prefix for one test run. Failing to start Wine fails the run.
set -e
prefix="$1"
rm -rf "$prefix"
mkdir -p "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot --init >/dev/null 2>&1 || { echo "wineboot failed" >&2; exit 1; }
wineserver -w
test -d "$prefix/drive_c" || { echo "Wine made no prefix at $prefix" >&2; exit 1; }
# One server for the whole run, kept a minute past its last program, so that
# each test program does not pay for starting it.
wineserver -p60 </dev/null >/dev/null 2>&1
echo "Wine prefix ready: $prefix"
