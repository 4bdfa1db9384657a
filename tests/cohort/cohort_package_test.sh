#!/usr/bin/env bash
# The BIDS app's pieces that need no estimation (tests/cohort/cohort_package.py).
set -euo pipefail
: "${TESSALOID_SOURCE_DIR:?}"
exec /usr/bin/python3 "$TESSALOID_SOURCE_DIR/tests/cohort/cohort_package.py" -v
