#!/usr/bin/env bash
# Measures what a set of trainer options is worth on heads the model never saw: 12 moved copies (6 of
# each open head, with pitch, roll, yaw, shifts, orientation codes, voxel sizes, noise and bias of
# their own), checked with a model trained on both heads (same-head unseen copies) and with models
# trained on one head and checked on the other head's copies (leave-one-head-out, which predicts a
# new person's scan). These are the figures of models/README.md.
# Usage: bash scripts/measure-model.sh [TRAINER OPTIONS ...]   (e.g. the options of build-default-model.sh)
# The trainer is $TRAINER (default ./build/tessaloid-train); models, copies and lists go to $MEASURE_DIR
# (default work-data/model-measure).
set -euo pipefail
cd "$(dirname "$0")/.."
trainer="${TRAINER:-./build/tessaloid-train}"
dir="${MEASURE_DIR:-work-data/model-measure}"
mkdir -p "$dir/heads"

# Seed | motion, code, voxel size, noise and bias of a copy; each case is made from both heads.
cases=(
  "11|--rotate 20 5 -8 --shift 5 -3 2 --code LPI --voxel 1 1 1 --noise 0.02 --bias 0.1"
  "12|--rotate -15 -12 6 --shift -8 4 6 --code PIL --voxel 1.2 1.2 1.5 --noise 0.03 --bias 0.15"
  "13|--rotate 10 8 12 --shift 2 10 -5 --code RAS --voxel 0.9 0.9 0.9 --noise 0.02 --bias 0.05"
  "14|--rotate -20 3 -12 --shift -4 -6 -10 --code ASL --voxel 1 1 2 --noise 0.03 --bias 0.1"
  "15|--rotate 5 -8 4 --shift 10 2 -3 --code RPI --voxel 1 1 1 --noise 0.02 --bias 0.15"
  "16|--rotate -8 12 -5 --shift -2 -9 8 --code LAS --voxel 1.2 1.2 1.5 --noise 0.025 --bias 0.1"
)
# Copies are made once; their file names carry head and seed.
for head in colin icbm; do
  [ -f "$dir/heads/$head.json" ] || python3 scripts/sample_heads.py "$head" "$dir/heads/$head"
  for case in "${cases[@]}"; do
    seed="${case%%|*}"
    # shellcheck disable=SC2086  # the case's options are meant to split into words
    [ -f "$dir/heads/$head-$seed.json" ] ||
      python3 scripts/sample_heads.py move --source "$head" --seed "$seed" ${case#*|} "$dir/heads/$head-$seed"
  done
done

# A training list line per stem, from the truth record the sample maker wrote beside the volume.
list_of() {
  python3 - "$@" <<'EOF'
import json, sys
for stem in sys.argv[1:]:
    truth = json.load(open(stem + ".json"))
    voxel = truth["landmarks_voxel"]
    print("\t".join([stem.split("/")[-1] + ".hdr", truth["orientation_code"]] +
                    ["%.6f" % v for v in voxel["AC"] + voxel["PC"]]))
EOF
}
copies_of() {
  for case in "${cases[@]}"; do echo "$dir/heads/$1-${case%%|*}"; done
}
list_of "$dir/heads/colin" > "$dir/heads/train-colin.tsv"
list_of "$dir/heads/icbm" > "$dir/heads/train-icbm.tsv"
cat "$dir/heads/train-colin.tsv" "$dir/heads/train-icbm.tsv" > "$dir/heads/train-both.tsv"
mapfile -t colin_copies < <(copies_of colin)
mapfile -t icbm_copies < <(copies_of icbm)
list_of "${colin_copies[@]}" > "$dir/heads/test-colin.tsv"
list_of "${icbm_copies[@]}" > "$dir/heads/test-icbm.tsv"
cat "$dir/heads/test-colin.tsv" "$dir/heads/test-icbm.tsv" > "$dir/heads/test-both.tsv"

echo "trainer options: $*"
for run in "both both" "colin icbm" "icbm colin"; do
  read -r trained tested <<< "$run"
  "$trainer" -list "$dir/heads/train-$trained.tsv" -o "$dir/$trained.mdl" "$@" > /dev/null
  echo "trained on $trained, checked on the $tested copies:"
  "$trainer" -check "$dir/heads/test-$tested.tsv" -m "$dir/$trained.mdl" | grep -E '^(median|max):'
done
