#!/usr/bin/env bash
# Accuracy of tessaloid (and, with --elastix, of elastix beside it) on seeded moved copies of the open heads:
# installs what it needs from Debian, builds tessaloid (Release) in build-bench/, and writes
# bench/accuracy/report-SET.md, .png and .json. Options are passed on to accuracy_benchmark.py (--set, --cases,
# --heads, --behaviours, --elastix, --conditions ...).
set -euo pipefail
repository="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$repository"
bash scripts/install-dependencies.sh --tests
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTESSALOID_BENCH=ON >/dev/null
cmake --build build-bench -j2 --target tessaloid
model="${TESSALOID_MODEL:-$repository/models/T1acpc.mdl}"
[[ -f "$model" ]] || { echo "no landmark model at $model (set TESSALOID_MODEL)"; exit 1; }
# Debian's python3 packages belong to the system interpreter, which a python3 earlier on PATH may not see.
exec /usr/bin/python3 bench/accuracy/accuracy_benchmark.py --program build-bench/tessaloid --model "$model" "$@"
