#!/usr/bin/env bash
# The per-volume command and the BIDS app on output folders that fill up, are read-only or vanish
# (tests/cohort/cohort_disk_faults.py); mounting the small file systems needs root, elsewhere the test
# is skipped.
set -euo pipefail
: "${TESSALOID_SOURCE_DIR:?}" "${TESSALOID_BINARY_DIR:?}"
if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: mounting a small tmpfs needs root"
  exit 77
fi
exec /usr/bin/python3 "$TESSALOID_SOURCE_DIR/tests/cohort/cohort_disk_faults.py" -v
