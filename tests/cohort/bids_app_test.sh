#!/usr/bin/env bash
# The BIDS app on the sample BIDS dataset (tests/cohort/bids_app.py).
set -euo pipefail
: "${TESSALOID_SOURCE_DIR:?}" "${TESSALOID_BINARY_DIR:?}"
exec /usr/bin/python3 "$TESSALOID_SOURCE_DIR/tests/cohort/bids_app.py" -v
