#!/bin/bash
# A full disk during a conversion leaves the existing output exactly as it
# was, and no temporary file or folder behind. The disk is a 64 KiB tmpfs,
# filled up: in a private mount namespace (unshare) for the Linux build, and,
# for the Windows build under Wine (whose server opens the files, outside any
# namespace of ours), mounted for the run when running as root.
# usage: full_disk.sh XBMHOST WORK-DIR [RUNNER...]
set -euo pipefail
host="$1"; work="$2"; shift 2
root="$(cd "$(dirname "$0")/../.." && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }
if [ -z "${XBM_FULL_DISK_INNER:-}" ]; then
  rm -rf "$work"; mkdir -p "$work/disk"
  cp "$root/samples/picture.xbm" "$work/"
  if [ $# -eq 0 ] && unshare -rm true 2>/dev/null; then
    exec env XBM_FULL_DISK_INNER=1 unshare -rm bash "$0" "$host" "$work" "$@"
  elif [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=64k tmpfs "$work/disk" 2>/dev/null; then
    trap 'umount "$work/disk"' EXIT
    XBM_FULL_DISK_INNER=mounted bash "$0" "$host" "$work" "$@"
    exit $?
  elif [ "${CI:-}" = true ]; then
    fail "no small disk can be mounted here (needs unshare or root), and CI must check"
  else
    echo "no small disk can be mounted here (needs unshare or root): skipped"
    exit 77
  fi
fi
[ "${XBM_FULL_DISK_INNER}" = mounted ] || mount -t tmpfs -o size=64k tmpfs "$work/disk"
runner=("$@")
cd "$work"
"$@" "$host" load picture.xbm picture.pbm
# A picture whose PBM is larger than the disk: its output meets the full disk
# part-way, after many writes have succeeded.
{ printf 'P4\n4096 4096\n'; head -c $((4096 / 8 * 4096)) /dev/zero | tr '\0' '\125'; } > large.pbm
"$@" "$host" save large.pbm large.xbm
"$@" "$host" save picture.pbm disk/out.xbm
"$@" "$host" load disk/out.xbm disk/out.pbm
before=$(cd disk && sha256sum out.pbm out.xbm)
# Fills what is left of the disk, again before each case: a failed case frees
# what its temporary file took.
fills=0
fill() {
  fills=$((fills + 1))
  dd if=/dev/zero of="disk/filler$fills" bs=4096 2>/dev/null || true
  dd if=/dev/zero of="disk/filler$fills.tail" bs=1 2>/dev/null || true
}
# refused LABEL ARGS...: on a freshly filled disk the command must fail with status 1.
refused() {
  local label="$1" status=0 out
  shift
  fill
  out=$("${runner[@]}" "$host" "$@" 2>&1) || status=$?
  [ $status -eq 1 ] || fail "$label answered $status: $out"
  echo "$label: $out"
}
refused "load onto a full disk" load picture.xbm disk/out.pbm
refused "save onto a full disk" save picture.pbm disk/out.xbm
refused "PNG load onto a full disk" load --format png picture.xbm disk/out.pbm
refused "save of a new file onto a full disk" save picture.pbm disk/new.xbm
refused "large load onto a full disk" load large.xbm disk/out.pbm
refused "large PNG load onto a full disk" load large.xbm disk/out.png
refused "large load of a new file onto a full disk" load large.xbm disk/new.pbm
# A device that takes no byte: the copy from the staging folder fails.
[ ${#runner[@]} -eq 0 ] && refused "large save into /dev/full" save large.pbm /dev/full

after=$(cd disk && sha256sum out.pbm out.xbm)
[ "$before" = "$after" ] || fail "the existing outputs changed"
left=$(cd disk && ls -A | grep -v '^filler' | tr '\n' ' ')
[ "$left" = "out.pbm out.xbm " ] || fail "left behind: $left"
echo "full disk: existing outputs unchanged, nothing left behind"
