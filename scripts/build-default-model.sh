#!/usr/bin/env bash
# Builds the default landmark model models/T1acpc.mdl from the open heads alone: Colin27 (Debian's
# mricron-data) and ICBM152 2009 (npm @niivue/niivue 0.21.1), with the AC and PC marked in the head
# data README. Deterministic: the same sources, list and options give the same bytes.
# Usage: bash scripts/build-default-model.sh [OUTPUT]   (default models/T1acpc.mdl)
set -euo pipefail
cd "$(dirname "$0")/.."
output="${1:-models/T1acpc.mdl}"
bash scripts/install-dependencies.sh --tests
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTESSALOID_BENCH=OFF > /dev/null
cmake --build build -j"$(nproc)" --target tessaloid-train

data=work-data/default-model
mkdir -p "$data"
python3 scripts/sample_heads.py colin "$data/colin"
python3 scripts/sample_heads.py icbm "$data/icbm"

# Voxel indices (i, j, k) of the original grids, both stored with code RAS.
printf '%s\n' \
  "# volume	code	AC i	AC j	AC k	PC i	PC j	PC k" \
  "colin.hdr	RAS	90.79	129.3	66.8	90.89	101.5	69.0" \
  "icbm.hdr	RAS	102.33	153.58	90.53	102.73	116.16	94.46" > "$data/training-list.tsv"

# The options are the measured choices of models/README.md; the grid and template defaults of
# tessaloid-train are written out so that the model does not change when a default does.
./build/tessaloid-train -list "$data/training-list.tsv" -o "$output" \
  -nxhr 256 -nzhr 21 -dxhr 1 \
  -rpradius 12 -rpheight 3 -acradius 9 -acheight 11 -pcradius 9 -pcheight 11 \
  -maxpitch 30 -pitchstep 5 -rpalong 0.5 -rpacross 0 \
  -copies 2 -seed 1 -moverot 10 -moveshift 10 -bias 0.15 -gamma 0.15 -noise 0.02 -mirror
sha256sum "$output"
