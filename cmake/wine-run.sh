#!/bin/sh
# Runs a Windows program under Wine in the build's own prefix, quietly.
# XBM_WINEPREFIX is set by the test fixture that makes the prefix afresh.
: "${XBM_WINEPREFIX:?XBM_WINEPREFIX names the Wine prefix of this build}"
export WINEPREFIX="$XBM_WINEPREFIX"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# One server for the many short programs of a test run; when one already runs,
# this returns at once.
wineserver -p30 </dev/null >/dev/null 2>&1 || true
# Wine's own background services inherit the program's output files. Through
# files of our own, the test's pipes close when the program ends.
out=$(mktemp)
err=$(mktemp)
status=0
wine "$@" >"$out" 2>"$err" || status=$?
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit $status
