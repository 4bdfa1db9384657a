#!/usr/bin/env bash
# Tests of the training-head annotation: mirror-symmetry plane, mid-sagittal frame, neighbourhood matching,
# the landmark table's uncertainty and the real-head loader's voxel order, on small synthetic volumes.
set -euo pipefail
source_dir="${TESSALOID_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
exec "$python" "$source_dir/tests/annotation/test_annotation.py" -v
