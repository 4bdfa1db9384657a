#!/usr/bin/env bash
# The report of a small cohort driven in headless Chromium: summary, sorting, filtering, the picture
# viewer, keyboard ratings, the exported ratings and their survival of a reload.
set -euo pipefail
source_dir=${TESSALOID_SOURCE_DIR:?}
binary_dir=${TESSALOID_BINARY_DIR:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 -B "$source_dir/tests/report/report_browser.py" "$binary_dir/tessaloid-report" "$work" \
  "$binary_dir/report-screenshot.png"
