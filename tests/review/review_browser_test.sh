#!/usr/bin/env bash
# The review loop in headless Chromium on the two-scan sample cohort (tests/review/review_browser.py).
set -euo pipefail
: "${TESSALOID_SOURCE_DIR:?}" "${TESSALOID_BINARY_DIR:?}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 -B "$TESSALOID_SOURCE_DIR/tests/review/review_browser.py" "$work" "$TESSALOID_BINARY_DIR/review-screenshot.png"
