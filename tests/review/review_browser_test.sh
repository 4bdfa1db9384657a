#!/usr/bin/env bash
# The review loop in headless Chromium on the two-scan sample cohort (tests/review/review_browser.py).
# Without Chromium, its driver or Debian's Selenium the test cannot run here: 77, which ctest counts as skipped.
set -euo pipefail
: "${TESSALOID_SOURCE_DIR:?}" "${TESSALOID_BINARY_DIR:?}"
for program in /usr/bin/chromium /usr/bin/chromedriver; do  # the paths review_browser.py starts
  if [ ! -x "$program" ]; then
    echo "review_browser_test: skipped, there is no $program (apt-get install chromium chromium-driver)" >&2
    exit 77
  fi
done
if ! /usr/bin/python3 -c "import selenium" 2>/dev/null; then
  echo "review_browser_test: skipped, /usr/bin/python3 has no selenium (apt-get install python3-selenium)" >&2
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 -B "$TESSALOID_SOURCE_DIR/tests/review/review_browser.py" "$work" "$TESSALOID_BINARY_DIR/review-screenshot.png"
