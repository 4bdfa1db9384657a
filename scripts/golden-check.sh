#!/usr/bin/env bash
# Golden check: every byte the tool produces stays as a given commit produced it.
#
#   scripts/golden-check.sh [BASE_COMMIT]      (default: the merge-base of HEAD and main)
#
# Builds tessaloid from BASE_COMMIT (exported with git archive into the work folder) and from the
# current tree (its build/ folder, or GOLDEN_BUILD), runs both over the fixed cases below, and compares
# every byte of each case: standard output, standard error, exit status and every file the run leaves
# in its folder ("-D" images, -landmarks, -qc, -markups, the NIfTI outputs, the transformation file).
# Cases cover ANALYZE and NIfTI inputs in several orientation codes and voxel sizes, every output
# option, and failing runs (missing file, model cut short, bad code, unwritable output, bad options).
#
# Both builds read the same model: the current tree's models/T1acpc.mdl, or GOLDEN_MODEL. A change of
# the model elsewhere therefore never shows as a difference of the code.
#
# Masked before comparing: the stage times of the landmark report ("stageSeconds": reading,
# planeSearch, detection, writing) differ from run to run, so their values are replaced by "masked".
# Nothing else is masked.
#
# Environment:
#   GOLDEN_WORK         work folder (default: work-data/golden in this tree, which git ignores)
#   GOLDEN_MODEL        model file both builds use (default: models/T1acpc.mdl of the current tree)
#   GOLDEN_BUILD        build folder of the current tree (default: build)
#   GOLDEN_ENV          extra VAR=value words set for the runs of both builds
#   GOLDEN_CURRENT_ENV  extra VAR=value words set for the current tree's runs only (for example to
#                       force one instruction set and compare it with the base's default)
#   GOLDEN_CASES        a space-separated subset of case names to run (default: all)
# Exits 0 when every case is identical, 1 when any differs (the differing files are listed).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cd "$repo"
base_commit="$(git rev-parse --verify "${1:-$(git merge-base HEAD main)}^{commit}")"
work="$(mkdir -p "${GOLDEN_WORK:-$repo/work-data/golden}" && cd "${GOLDEN_WORK:-$repo/work-data/golden}" && pwd)"
model="$(realpath "${GOLDEN_MODEL:-$repo/models/T1acpc.mdl}")"
current_build="${GOLDEN_BUILD:-$repo/build}"
read -r -a shared_env <<< "${GOLDEN_ENV:-}"
read -r -a current_env <<< "${GOLDEN_CURRENT_ENV:-}"

# One case per line: name, then the arguments. Inputs and the model (model.mdl) are linked into the
# case's folder, which is the working folder of the run, so every file lands there.
cases=(
  "demo_v_D_reports|-v -D -m model.mdl -trg colin.hdr -trgorient RAS -sub demo_subject.hdr -suborient LPI -o out.txt -landmarks landmarks.json -qc qc.png -markups landmarks.mrk.json"
  "codes_radii|-v -m model.mdl -trg colin.hdr -trgorient RAS -sub moved_pil.hdr -suborient PIL -o out.txt -rrp 40 -rac 12 -rpc 0"
  "anisotropic_quiet_D|-D -mdl model.mdl -trg moved_asr.hdr -trgorient ASR -sub demo_subject.hdr -suborient LPI -o out.txt -landmarks landmarks.json"
  "nifti_every_output|-v -D -m model.mdl -trg colin.nii.gz -sub demo_subject.nii -o out.txt -oworld world.txt -oitk itk.txt -oflirt flirt.mat -trgacpc trg_acpc.nii.gz -subacpc sub_acpc.nii -trgacpcres trg_res.nii.gz -subacpcres sub_res.nii -osubtrg sub_in_trg.nii.gz -acpcgrid 96x2 -landmarks landmarks.json -qc qc.png -markups landmarks.mrk.json"
  "nifti_pair_float_mid_nearest|-v -m model.mdl -trg colin_pair.hdr -sub moved_pil_float.nii.gz -o out.txt -acpcorigin mid -interp nearest -acpcgrid 64x3 -trgacpcres trg_res.nii -osubtrg sub_in_trg.nii -oworld world.txt -oitk itk.txt -oflirt flirt.mat"
  "nifti_and_analyze|-v -m model.mdl -trg colin.nii.gz -trgorient RAS -sub moved_asr.hdr -suborient ASR -o out.txt -oworld world.txt -oflirt flirt.mat -subacpc sub_acpc.nii.gz -osubtrg sub_in_trg.nii.gz -acpcgrid 80x2.5"
  "missing_target|-v -m model.mdl -trg nowhere.hdr -trgorient RAS -sub demo_subject.hdr -suborient LPI -o out.txt"
  "model_cut_short|-v -m short_model.mdl -trg colin.hdr -trgorient RAS -sub demo_subject.hdr -suborient LPI -o out.txt"
  "missing_model|-m nowhere.mdl -trg colin.hdr -trgorient RAS -sub demo_subject.hdr -suborient LPI -o out.txt"
  "bad_code|-v -m model.mdl -trg colin.hdr -trgorient RAX -sub demo_subject.hdr -suborient LPI -o out.txt"
  "not_a_volume|-v -m model.mdl -trg colin.hdr -trgorient RAS -sub not_a_volume.hdr -suborient LPI -o out.txt"
  "unwritable_output|-v -m model.mdl -trg colin.hdr -trgorient RAS -sub demo_subject.hdr -suborient LPI -o nofolder/out.txt -landmarks landmarks.json"
  "no_arguments|"
  "help|-h"
  "unknown_option|-v -m model.mdl -trg colin.hdr -frobnicate"
  "missing_argument|-m model.mdl -trg colin.hdr -trgorient RAS -sub demo_subject.hdr -suborient LPI -o"
  "missing_output|-v -m model.mdl -trg colin.hdr -trgorient RAS -sub demo_subject.hdr -suborient LPI"
  "bad_grid|-m model.mdl -trg colin.nii.gz -sub demo_subject.nii -o out.txt -acpcgrid 0x1"
  "analyze_image_name|-m model.mdl -trg colin.nii.gz -sub demo_subject.nii -o out.txt -subacpc sub_acpc.hdr"
  "no_code_analyze|-m model.mdl -trg colin.hdr -sub demo_subject.hdr -suborient LPI -o out.txt"
)

build_tool() {  # SOURCE BUILD: configures when needed and builds the tool only
  if [[ ! -f "$2/CMakeCache.txt" ]]; then
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DTESSALOID_BENCH=OFF > /dev/null
  fi
  nice -n 10 cmake --build "$2" -j2 --target tessaloid > "$2/golden-build.log" 2>&1 || { cat "$2/golden-build.log"; exit 1; }
}

# The base's sources sit at a fixed place in the work folder, so that ccache (with its base folder
# set there) finds the objects of an earlier base build whichever tree runs the check. Another base
# gets a new build folder too: git archive dates every file at its commit, so after a newer base's
# build an older base's sources look older than the objects, and make would keep the newer ones.
if [[ "$(cat "$work/base/commit" 2>/dev/null)" != "$base_commit" ]]; then
  rm -rf "$work/base/src" "$work/base/build" && mkdir -p "$work/base/src"
  git archive "$base_commit" | tar -x -C "$work/base/src"
  echo "$base_commit" > "$work/base/commit"
fi
echo "Building the base ($(git log -1 --format='%h %s' "$base_commit" | cut -c1-80)) ..."
CCACHE_BASEDIR="$work/base" build_tool "$work/base/src" "$work/base/build"
echo "Building the current tree in $current_build ..."
build_tool "$repo" "$current_build"

# Inputs are made once per version of their maker and of the model.
inputs="$work/inputs"
stamp="$(cat scripts/golden_inputs.py scripts/sample_heads.py scripts/sampleheads/*.py "$model" | sha256sum | cut -c1-16)"
if [[ "$(cat "$inputs/stamp" 2>/dev/null)" != "$stamp" ]]; then
  echo "Making the inputs in $inputs ..."
  rm -rf "$inputs" && mkdir -p "$inputs"
  cp "$model" "$inputs/model.mdl"
  /usr/bin/python3 scripts/golden_inputs.py "$inputs"
  echo "$stamp" > "$inputs/stamp"
fi

mask_stage_seconds() {  # FOLDER: the values of the stage times in every JSON file become "masked"
  find "$1" -maxdepth 1 -type f -name '*.json' -print0 |
    xargs -0 -r sed -E -i 's/("(reading|planeSearch|detection|writing)": )-?[0-9][0-9.eE+-]*/\1"masked"/'
}

run_cases() {  # SIDE TOOL ENV...: runs every case with the tool into $work/runs/SIDE
  local side="$1" tool="$2"
  shift 2
  rm -rf "$work/runs/$side"
  for entry in "${cases[@]}"; do
    local name="${entry%%|*}" arguments="${entry#*|}"
    if [[ -n "${GOLDEN_CASES:-}" && " $GOLDEN_CASES " != *" $name "* ]]; then
      continue
    fi
    local folder="$work/runs/$side/$name"
    mkdir -p "$folder/files"
    find "$inputs" -maxdepth 1 -type f ! -name stamp -exec ln -s {} "$folder/files/" \;
    local status=0
    # shellcheck disable=SC2086  # the arguments are words by design
    (cd "$folder/files" && env "$@" "$tool" $arguments > ../stdout 2> ../stderr) || status=$?
    echo "$status" > "$folder/status"
    find "$folder/files" -maxdepth 1 -type l -delete
    mask_stage_seconds "$folder/files"
  done
}

echo "Running the cases with the base build ..."
run_cases base "$work/base/build/tessaloid" "${shared_env[@]}"
echo "Running the cases with the current build ..."
run_cases current "$current_build/tessaloid" "${shared_env[@]}" "${current_env[@]}"

identical=0
differing=0
for folder in "$work/runs/base"/*/; do
  name="$(basename "$folder")"
  if diff -r -q "$work/runs/base/$name" "$work/runs/current/$name" > "$work/runs/$name.diff" 2>&1; then
    identical=$((identical + 1))
    rm "$work/runs/$name.diff"
  else
    differing=$((differing + 1))
    echo "DIFFERS: $name"
    sed 's/^/  /' "$work/runs/$name.diff"
  fi
done
echo "golden check against ${base_commit:0:7}: $identical cases identical, $differing differing (runs in $work/runs)"
[[ $differing -eq 0 ]]
