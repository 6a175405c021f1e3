#!/bin/sh
# The Linux stand-in kernel: the six operations the module imports, and
# nothing needed but libc (it uses none of the C++ runtime).
# usage: check_kernel_elf.sh LIBRARY
set -eu
lib="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }

ops=$(nm -D --defined-only "$lib" | awk '{print $3}' | grep '^krn' | sort | tr '\n' ' ')
[ "$ops" = "krnClose krnMakeColourTable krnOpen krnRead krnSeek krnWrite " ] || fail "kernel operations: $ops"
needed=$(readelf -d "$lib" | awk '/NEEDED/ {print $5}' | tr '\n' ' ')
[ "$needed" = "[libc.so.6] " ] || fail "$lib needs $needed"
echo "stand-in kernel: 6 operations, needs libc alone"
