# Shared by the release checks: failing, and the round trip every unpacked or
# installed example host must pass on the samples.
fail() { echo "FAIL: $*" >&2; exit 1; }

# The tree the checks belong to: two folders above this one.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# fresh_work WORK-DIR: the checks' work folder, emptied, as $work.
fresh_work() {
  work="$1"
  rm -rf "$work"; mkdir -p "$work"
}

# round_trip LABEL SAMPLES-DIR WORK-DIR HOST-COMMAND...: info, load and save of
# every sample with the given host, and the pixels equal after XBM -> PBM -> XBM -> PBM.
round_trip() {
  local label="$1" samples="$2" work="$3"; shift 3
  mkdir -p "$work"
  local sample name
  for sample in "$samples"/*.xbm; do
    name="$(basename "$sample" .xbm)"
    cp "$sample" "$work/$name.xbm"
    (cd "$work" && "$@" info "$name.xbm") | grep -q "^$name.xbm: [0-9]* x [0-9]*" \
      || fail "$label: info $name.xbm"
    (cd "$work" && "$@" load "$name.xbm" "$name.pbm") || fail "$label: load $name.xbm"
    (cd "$work" && "$@" save "$name.pbm" "${name}_again.xbm") || fail "$label: save $name.pbm"
    (cd "$work" && "$@" load "${name}_again.xbm" "${name}_again.pbm") || fail "$label: load back"
    cmp -s "$work/$name.pbm" "$work/${name}_again.pbm" || fail "$label: $name round trip differs"
  done
  echo "$label: info, load and save round trip exact on $(ls "$samples"/*.xbm | wc -l) samples"
}

# version_of DIR: the version cmake/Version.cmake gives the source tree DIR, or
# its message when it refuses it.
version_of() { cmake -DSOURCE_DIR="$1" -P "$root/cmake/Version.cmake" 2>&1; }

# needs_git: the caller goes on only in a git checkout of this tree with git
# at hand; a tree unpacked from the source archive skips it (exit 77), and so
# does a checkout without git, except under CI.
needs_git() {
  local top
  top=$(git -C "$root" rev-parse --show-toplevel 2>/dev/null) || top=""
  if [ -n "$top" ] && [ "$(cd "$top" && pwd -P)" = "$(cd "$root" && pwd -P)" ]; then
    return 0
  fi
  if [ -e "$root/.git" ] && [ "${CI:-}" = true ]; then
    fail "$root is a git checkout, but git cannot read it"
  fi
  echo "SKIP: $root is not a git checkout; this check needs its history"
  exit 77
}
