#!/usr/bin/env bash
# Every command of `cmake --install`, run from a moved install (tests/install/installed_commands.py).
set -euo pipefail
: "${TESSALOID_SOURCE_DIR:?}" "${TESSALOID_BINARY_DIR:?}" "${TESSALOID_CMAKE:?}"
exec /usr/bin/python3 -B "$TESSALOID_SOURCE_DIR/tests/install/installed_commands.py" -v
