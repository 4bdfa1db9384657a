#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang in build-fuzz/ and runs each once over its
# committed corpus (seeds and the inputs of every defect found so far): a regression check of a few
# seconds, not a fuzzing campaign. A campaign is run by hand, as tests/fuzz/CMakeLists.txt shows.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-dependencies.sh --tests
packages=(clang libclang-rt-dev)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALOID_FUZZ=ON -DTESSALOID_BENCH=OFF
cmake --build build-fuzz -j"$(nproc)" --target fuzz_harnesses
cd build-fuzz && ctest --output-on-failure --no-tests=error -L fuzz
