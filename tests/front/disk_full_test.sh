#!/usr/bin/env bash
# Whole runs whose outputs meet a full disk (tests/front/disk_full.py). Mounting the small file system needs
# root: elsewhere the script exits with 77 (skipped); as root a mount that fails fails the test.
set -euo pipefail
source_dir="${TESSALOID_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
exec /usr/bin/python3 "$source_dir/tests/front/disk_full.py" -v
