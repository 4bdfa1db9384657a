#!/usr/bin/env bash
# Installs the dependencies, builds tessaloid (Release) and runs the whole test suite.
# With --sanitize: builds with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/ and
# runs every test except the slow whole-volume ones.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-dependencies.sh --tests
if [[ "${1:-}" == "--sanitize" ]]; then
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTESSALOID_SANITIZE=ON -DTESSALOID_TESTS=ON -DTESSALOID_BENCH=OFF
  cmake --build build-sanitize -j"$(nproc)"
  cd build-sanitize && ctest --output-on-failure --no-tests=error -j"$(nproc)" -LE slow
else
  # The options are given, not left to the cache: the demo configures the same folder without tests.
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTESSALOID_TESTS=ON -DTESSALOID_BENCH=ON
  cmake --build build -j"$(nproc)"
  cd build && ctest --output-on-failure --no-tests=error -j"$(nproc)"
fi
