#!/usr/bin/env bash
# Two per-volume results composed give the pair tool's transformation file byte for byte
# (tests/cohort/composition_identity.py).
set -euo pipefail
: "${TESSALOID_SOURCE_DIR:?}" "${TESSALOID_BINARY_DIR:?}"
exec /usr/bin/python3 "$TESSALOID_SOURCE_DIR/tests/cohort/composition_identity.py" -v
