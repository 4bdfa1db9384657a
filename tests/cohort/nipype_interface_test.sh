#!/usr/bin/env bash
# The nipype interface of the per-volume command in a small nipype workflow (tests/cohort/nipype_interface.py).
set -euo pipefail
: "${TESSALOID_SOURCE_DIR:?}" "${TESSALOID_BINARY_DIR:?}"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# nipype keeps its configuration and logs under HOME: a folder of the test's own.
HOME="$home" exec /usr/bin/python3 "$TESSALOID_SOURCE_DIR/tests/cohort/nipype_interface.py" -v
