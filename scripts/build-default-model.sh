#!/usr/bin/env bash
# Builds the default landmark model models/T1acpc.mdl from the accepted heads of
# models/training-landmarks.tsv: the templates Colin27 (Debian's mricron-data) and ICBM152 2009 (npm
# @niivue/niivue 0.21.1) with their AFIDs consensus landmarks, and the real IXI heads of data/ixi with
# their reviewed landmarks. The model is written in its one-view form (the mean patterns, all that
# detection uses). Deterministic: the same heads, list and options give the same bytes.
# Usage: bash scripts/build-default-model.sh [OUTPUT [HEAD ...]]   (default models/T1acpc.mdl)
# Heads named after OUTPUT are left out, which makes a model for testing on them: the tests' model
# without Colin27 is `bash scripts/build-default-model.sh tests/models/without-colin27.mdl Colin27`.
set -euo pipefail
cd "$(dirname "$0")/.."
output="${1:-models/T1acpc.mdl}"
left_out=("${@:2}")
bash scripts/install-dependencies.sh --tests
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j"$(nproc)" --target tessaloid-train

data=work-data/default-model
mkdir -p "$data"
# Each template is listed four times: two of them among 29 real heads would otherwise weigh too little
# to keep template-like heads found (models/README.md).
python3 scripts/training_list.py "$data" --exclude "${left_out[@]}" --weight Colin27=4 ICBM152_2009=4

# The options are the measured choices of models/README.md; the grid and template defaults of
# tessaloid-train are written out so that the model does not change when a default does.
./build/tessaloid-train -list "$data/training-list.tsv" -o "$output" -oneview \
  -nxhr 256 -nzhr 21 -dxhr 1 \
  -rpradius 12 -rpheight 3 -acradius 9 -acheight 11 -pcradius 9 -pcheight 11 \
  -maxpitch 30 -pitchstep 5 -rpalong 0.5 -rpacross 0 \
  -copies 2 -seed 1 -moverot 10 -moveshift 10 -bias 0.15 -gamma 0.15 -noise 0.02 -mirror
sha256sum "$output"
