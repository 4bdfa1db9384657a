#!/usr/bin/env bash
# Whole runs under address-space limits (tests/front/memory_limit.py).
set -euo pipefail
source_dir="${TESSALOID_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
exec /usr/bin/python3 "$source_dir/tests/front/memory_limit.py" -v
