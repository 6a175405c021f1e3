#!/bin/sh
# Runs a Windows program under Wine in the build's own prefix, quietly.
# XBM_WINEPREFIX is set by the test fixture that makes the prefix afresh.
: "${XBM_WINEPREFIX:?XBM_WINEPREFIX names the Wine prefix of this build}"
export WINEPREFIX="$XBM_WINEPREFIX"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
exec wine "$@"
