#!/usr/bin/env bash
# Whole runs whose outputs meet a full disk (tests/front/disk_full.py); mounting the small file system
# needs root, elsewhere the test is skipped.
set -euo pipefail
source_dir="${TESSALOID_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: mounting a small tmpfs needs root"
  exit 77
fi
exec /usr/bin/python3 "$source_dir/tests/front/disk_full.py" -v
