#!/usr/bin/env bash
# Tests of the accuracy benchmark's conversion of elastix's transformation into the tool's convention, against
# transformix and against elastix registering a small moved copy with a known answer. Needs Debian's elastix.
set -euo pipefail
source_dir="${TESSALOID_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
exec "$python" "$source_dir/tests/accuracy/test_elastix_transform.py" -v
