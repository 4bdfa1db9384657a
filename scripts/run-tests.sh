#!/usr/bin/env bash
# Installs the dependencies, builds tessaloid (Release) and runs the whole test suite.
# With --sanitize: builds with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/ and
# runs every test except the slow whole-volume ones.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-dependencies.sh --tests
if [[ "${1:-}" == "--sanitize" ]]; then
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTESSALOID_SANITIZE=ON -DTESSALOID_BENCH=OFF
  cmake --build build-sanitize -j"$(nproc)"
  cd build-sanitize && ctest --output-on-failure -j"$(nproc)" -LE slow
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
  cmake --build build -j"$(nproc)"
  cd build && ctest --output-on-failure -j"$(nproc)"
fi
