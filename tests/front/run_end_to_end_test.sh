#!/usr/bin/env bash
# The whole tool on a real head: Colin27 as target and rigidly moved copies with a known answer as subjects.
set -euo pipefail
source_dir="${TESSALOID_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
# Debian's python3-numpy and -nibabel belong to the system interpreter.
python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
exec "$python" "$source_dir/tests/front/run_end_to_end.py" -v
