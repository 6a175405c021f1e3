#!/bin/sh
# Runs a program on one processor: the first this process may use.
set -eu
first=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*\([0-9]*\).*/\1/p' /proc/self/status)
exec taskset -c "$first" "$@"
