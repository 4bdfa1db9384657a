#!/usr/bin/env bash
# Unit tests of the sample-head script: moved copies of small synthetic volumes, one moved copy of Colin27, and the
# transformation comparison.
set -euo pipefail
source_dir="${TESSALOID_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
# Debian's python3-numpy, -scipy and -nibabel belong to the system interpreter, which a python3 earlier on PATH
# (pyenv, a virtual environment) may not see.
python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
exec "$python" "$source_dir/tests/data/test_sample_heads.py" -v
