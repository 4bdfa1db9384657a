#!/usr/bin/env bash
# Installs the dependencies, builds tessaloid and shows it on the bundled sample data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-dependencies.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTESSALOID_BENCH=OFF
cmake --build build -j"$(nproc)" --target tessaloid
./build/tessaloid || true
