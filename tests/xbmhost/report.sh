# Shared by the host checks: compares report.txt with its expected copy
# (XBM_UPDATE_EXPECTED=1 writes the copy instead).
# check_report EXPECTED LABEL WORK-DIR
check_report() {
  if [ "${XBM_UPDATE_EXPECTED:-}" = 1 ]; then cp report.txt "$1"; fi
  if ! diff -u "$1" report.txt; then
    echo "$2 report differs from $1 (see $3/report.txt)" >&2
    exit 1
  fi
  echo "$2 report matches $1"
}
