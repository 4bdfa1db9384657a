#!/usr/bin/env bash
# The per-volume command and the BIDS app on output folders that fill up, are read-only or vanish
# (tests/cohort/cohort_disk_faults.py). Mounting the small file systems needs root: elsewhere the script exits
# with 77 (skipped); as root a mount that fails fails the test.
set -euo pipefail
: "${TESSALOID_SOURCE_DIR:?}" "${TESSALOID_BINARY_DIR:?}"
exec /usr/bin/python3 "$TESSALOID_SOURCE_DIR/tests/cohort/cohort_disk_faults.py" -v
