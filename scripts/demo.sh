#!/usr/bin/env bash
# The main job on a fresh machine: installs the packages, builds tessaloid, makes a sample subject (a
# rigidly moved, noisy, bias-shaded copy of the Colin27 head stored in another orientation code, whose
# true transformation is known), finds the subject-to-target transformation with the default model,
# prints it, and prints its error against the truth in millimetres.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-dependencies.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTESSALOID_TESTS=OFF -DTESSALOID_BENCH=OFF > /dev/null
cmake --build build -j"$(nproc)" --target tessaloid

demo=work-data/demo
mkdir -p "$demo"
echo "Making the sample target (Colin27, code RAS) and subject (moved copy, code LPI) in $demo/ ..."
python3 scripts/sample_heads.py colin "$demo/target"
python3 scripts/sample_heads.py move --source colin --seed 7 --rotate 8 -6 12 --shift 6 -4 5 --code LPI \
  --noise 0.02 --bias 0.1 "$demo/subject"

./build/tessaloid -v -m models/T1acpc.mdl -trg "$demo/target.hdr" -trgorient RAS \
  -sub "$demo/subject.hdr" -suborient LPI -o "$demo/subject_to_target.txt" \
  -landmarks "$demo/landmarks.json" -qc "$demo/qc.png"
echo
echo "Result ($demo/subject_to_target.txt):"
cat "$demo/subject_to_target.txt"
echo
echo "Landmarks and stage times: $demo/landmarks.json; QC picture: $demo/qc.png"
echo
echo "Error against the known transformation ($demo/subject.json):"
python3 scripts/sample_heads.py compare-transform --truth "$demo/subject.json" \
  --result "$demo/subject_to_target.txt" --tolerance 1.5
