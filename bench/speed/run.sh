#!/usr/bin/env bash
# Speed of tessaloid beside plastimatch and elastix on the same pairs: installs what it needs from
# Debian, builds tessaloid (Release) in build-bench/, and writes bench/speed/report.md and .json.
# Options are passed on to side_by_side.py (--pairs, --rounds, --seed, --report). Run it on a quiet
# machine: the report records the load average before and after.
set -euo pipefail
repository="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$repository"
bash scripts/install-dependencies.sh --tests
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTESSALOID_BENCH=ON >/dev/null
cmake --build build-bench -j2 --target tessaloid tessaloid-acpc
# Debian's python3 packages belong to the system interpreter, which a python3 earlier on PATH may not see.
exec /usr/bin/python3 bench/speed/side_by_side.py --bin build-bench "$@"
