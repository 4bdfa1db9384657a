#!/usr/bin/env bash
# Golden check: every byte the programs produce stays as a given commit produced it.
#
#   scripts/golden-check.sh [BASE_COMMIT]      (default: the merge-base of HEAD and main)
#
# Builds the programs from BASE_COMMIT (exported with git archive into the work folder) and from the
# current tree (its build/ folder, or GOLDEN_BUILD), runs both over the fixed cases below, and compares
# every byte of each case: standard output, standard error and exit status of each command the case
# runs, and every file the case leaves in its folder and the folders below. The cases cover every
# command, each with good runs of every output option and failing runs:
#   tessaloid          the pair tool: ANALYZE and NIfTI inputs in several orientation codes and voxel
#                      sizes; missing file, model cut short, bad code, unwritable output, bad options
#   tessaloid-acpc     the per-volume command: the same inputs, given landmarks (-fix), -refine,
#                      -levelled, -strict, -gzlevel, the model from VELHOME, search radii out of range;
#                      missing volume, model or fix file, unwritable output, bad code, radius, grid,
#                      origin, compression level or option
#   tessaloid-compose  fixed result files and results of tessaloid-acpc composed; a missing, a cut
#                      short result, an unwritable output, bad options
#   tessaloid-bids     the BIDS app on a small dataset (scripts/golden_inputs.py): the participant level
#                      with each option, a rerun that finds the scans complete, a fix folder, the group
#                      level (table and report); a truncated scan, a missing dataset or model, an
#                      unwritable output folder, bad levels, options and numbers
# Only the programs the selected cases need are built (the BIDS app needs tessaloid-acpc).
#
# Both builds read the same model: the current tree's models/T1acpc.mdl, or GOLDEN_MODEL. A change of
# the model elsewhere therefore never shows as a difference of the code.
#
# Both builds run each case in the same folder (WORK/running/NAME, moved to WORK/runs/base/NAME or
# WORK/runs/current/NAME afterwards) and reach the programs by name through the same folder WORK/tools,
# set up for each build in turn: links to its programs, and the BIDS app's launcher made from the
# build's own src/cohort/tessaloid-bids.in as CMake makes it, but with the version "golden" and the
# shared model as its default (a build names the `git describe` of the tree it was configured in,
# which says which commit it is, not what it does). So the absolute paths the BIDS app writes (the
# model, the dataset, the output folder, a fix file) are the same for both builds. The runs get no
# VELHOME from the caller (a case that wants one sets it), so that no model outside the work folder is read.
#
# Masked, after each command of a case, and nothing else:
# - in every JSON file, the values of "reading", "planeSearch", "detection", "writing" (the stage
#   times of a landmark report and of a BIDS app's run record), "outputs", "placing" and "wallSeconds"
#   (the rest of a run record's times) become 0: they are clock readings of the run. They stay numbers
#   because a later command of the case (the BIDS app's group level) reads the run records back, and
#   from them its table's seconds_* columns and the report page;
# - on standard error, the duration ending the BIDS app's line of a scan done, "ok FILE (1/3): 4.2 s",
#   becomes "0 s", the scan's wall time.
#
# Environment:
#   GOLDEN_WORK         work folder (default: work-data/golden in this tree, which git ignores)
#   GOLDEN_MODEL        model file both builds use (default: models/T1acpc.mdl of the current tree)
#   GOLDEN_BUILD        build folder of the current tree (default: build)
#   GOLDEN_ENV          extra VAR=value words set for the runs of both builds
#   GOLDEN_CURRENT_ENV  extra VAR=value words set for the current tree's runs only (for example to
#                       force one instruction set and compare it with the base's default)
#   GOLDEN_CASES        a space-separated subset of case names to run (default: all)
# Exits 0 when every case is identical, 1 when any differs (the differing files are listed), 2 when it
# cannot compare: an unknown case name in GOLDEN_CASES, or a command that the selected cases need and
# the base or the current tree does not have.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cd "$repo"

# One case per line: name, then the command lines it runs, separated by " ; ". A command line may
# start with VAR=value words, set for that command. Inputs (scripts/golden_inputs.py) and the model
# (model.mdl) are linked into the case's folder, which is the working folder of its commands, so every
# file lands there. The pair tool's cases give only its arguments.
pair_cases=(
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
cases=()
for entry in "${pair_cases[@]}"; do
  cases+=("${entry%%|*}|tessaloid ${entry#*|}")
done
cases+=(
  "acpc_all_default_grid|tessaloid-acpc -v -m model.mdl colin.nii.gz -o colin -all"
  "acpc_each_output_analyze|tessaloid-acpc moved_asr.hdr -orient ASR -m model.mdl -o asr -landmarks -markups -qc -acpcimage -acpcres -oitk -oflirt -acpcgrid 80x2.5 -acpcorigin mid -interp nearest -rrp 40 -rac 12 -rpc 0"
  "acpc_levelled_strict_float|tessaloid-acpc moved_pil_float.nii.gz -m model.mdl -o float -levelled -strict -landmarks -acpcres -oitk -oflirt -acpcgrid 64x3 -gzlevel 12"
  "acpc_refine_plain_nifti|tessaloid-acpc -refine demo_subject.nii -m model.mdl -o demo -acpcimage -markups -qc"
  "acpc_fix_velhome|VELHOME=. tessaloid-acpc -v colin_pair.hdr -o fixed -fix colin_fix.fcsv -all -acpcgrid 96x2"
  "acpc_missing_volume|tessaloid-acpc -v -m model.mdl nowhere.nii.gz -o none"
  "acpc_not_a_volume|tessaloid-acpc -m model.mdl not_a_volume.hdr -orient RAS -o none"
  "acpc_model_cut_short|tessaloid-acpc -v -m short_model.mdl colin.hdr -orient RAS -o none"
  "acpc_no_model|tessaloid-acpc colin.nii.gz -o none"
  "acpc_missing_fix|tessaloid-acpc -m model.mdl colin.nii.gz -o none -fix nowhere.fcsv"
  "acpc_unwritable_output|tessaloid-acpc -v -m model.mdl colin.nii.gz -o nofolder/colin -landmarks"
  "acpc_no_code_analyze|tessaloid-acpc -m model.mdl colin.hdr -o none"
  "acpc_bad_code|tessaloid-acpc -m model.mdl colin.hdr -orient RAX -o none"
  "acpc_bad_grid|tessaloid-acpc -m model.mdl colin.nii.gz -o none -acpcgrid 96xtwo"
  "acpc_bad_level|tessaloid-acpc -m model.mdl colin.nii.gz -o none -acpcimage -gzlevel 13 ; tessaloid-acpc -m model.mdl colin.nii.gz -o none -acpcimage -gzlevel 6x"
  "acpc_bad_origin_interp|tessaloid-acpc -m model.mdl colin.nii.gz -o none -acpcorigin top ; tessaloid-acpc -m model.mdl colin.nii.gz -o none -interp cubic"
  "acpc_radii_out_of_range|tessaloid-acpc -m model.mdl colin.nii.gz -o radii -landmarks -rrp -5 -rac 0 -rpc 1000"
  "acpc_bad_radius|tessaloid-acpc -m model.mdl colin.nii.gz -o none -rac abc ; tessaloid-acpc -m model.mdl colin.nii.gz -o none -rpc 12mm"
  "acpc_bad_options|tessaloid-acpc -m model.mdl colin.nii.gz -o none -frobnicate ; tessaloid-acpc -m model.mdl colin.nii.gz -o ; tessaloid-acpc -m model.mdl colin.nii.gz demo_subject.nii -o none ; tessaloid-acpc -m model.mdl colin.nii.gz"
  "acpc_help|tessaloid-acpc ; tessaloid-acpc -h"
  "compose_results|tessaloid-compose -v -trg target_acpc.txt -sub subject_acpc.txt -o out.txt"
  "compose_after_acpc|tessaloid-acpc colin.nii.gz -m model.mdl -o trg -levelled ; tessaloid-acpc demo_subject.hdr -orient LPI -m model.mdl -o sub -levelled ; tessaloid-compose -trg trg_acpc.txt -sub sub_acpc.txt -o out.txt"
  "compose_bad_results|tessaloid-compose -trg target_acpc.txt -sub nowhere_acpc.txt -o out.txt ; tessaloid-compose -trg target_acpc.txt -sub cut_acpc.txt -o out.txt ; tessaloid-compose -trg model.mdl -sub subject_acpc.txt -o out.txt"
  "compose_unwritable_output|tessaloid-compose -v -trg target_acpc.txt -sub subject_acpc.txt -o nofolder/out.txt"
  "compose_bad_options|tessaloid-compose -trg target_acpc.txt -sub subject_acpc.txt -o out.txt -frobnicate ; tessaloid-compose -trg target_acpc.txt -sub ; tessaloid-compose -trg target_acpc.txt -o out.txt"
  "compose_help|tessaloid-compose ; tessaloid-compose -h"
  "bids_participant_rerun_group|tessaloid-bids bids out participant -j 1 --model model.mdl --participant-label 01 sub-02 --acpc-grid 96x2 ; tessaloid-bids bids out participant -j 1 --model model.mdl --participant-label 01 sub-02 --acpc-grid 96x2 ; tessaloid-bids bids out group"
  "bids_fix_strict_mid|tessaloid-bids bids out participant --participant-label 01 --fix fixes --acpc-grid 64x3 --acpc-origin mid --strict ; tessaloid-bids bids out group --strict"
  "bids_session_label|tessaloid-bids bids out participant -j 1 --model model.mdl --participant-label 02 --session-label ses-1 --acpc-grid 64x3 --compression-level 9"
  "bids_scan_default_grid|tessaloid-bids bids out participant --model model.mdl --scan sub-01/anat/sub-01_T1w.nii.gz"
  "bids_truncated_scan|tessaloid-bids bids out participant -j 1 --model model.mdl --participant-label 03 --acpc-grid 64x3"
  "bids_missing_inputs|tessaloid-bids nowhere out participant ; tessaloid-bids bids out participant --model nowhere.mdl ; tessaloid-bids bids out participant --participant-label 99 ; tessaloid-bids bids out participant --scan sub-01/anat/nowhere_T1w.nii.gz"
  "bids_unwritable_output|tessaloid-bids bids model.mdl/out participant -j 1"
  "bids_bad_options|tessaloid-bids bids out participant --frobnicate ; tessaloid-bids bids out everything ; tessaloid-bids bids out participant --acpc-origin top ; tessaloid-bids bids out participant --model"
  "bids_bad_numbers|tessaloid-bids bids out participant -j two ; tessaloid-bids bids out participant --acpc-grid 0x1 ; tessaloid-bids bids out participant --acpc-grid 96xtwo ; tessaloid-bids bids out participant --compression-level 0"
  "bids_help|tessaloid-bids ; tessaloid-bids -h"
)

# The commands a case runs: the first word of each of its command lines after the VAR=value words.
case_commands() {  # ENTRY
  local rest="${1#*|}" line word
  while [[ -n "$rest" ]]; do
    line="${rest%% ; *}"
    [[ "$rest" == *" ; "* ]] && rest="${rest#* ; }" || rest=""
    for word in $line; do
      [[ "$word" == *=* ]] && continue
      echo "$word"
      break
    done
  done
}

selected=()
declare -A known=()
for entry in "${cases[@]}"; do
  known["${entry%%|*}"]=1
done
for name in ${GOLDEN_CASES:-}; do
  if [[ -z "${known[$name]:-}" ]]; then
    echo "golden check: GOLDEN_CASES names the unknown case '$name'; the cases are listed in $0" >&2
    exit 2
  fi
done
declare -A needed=()  # command -> the selected cases that run it
for entry in "${cases[@]}"; do
  name="${entry%%|*}"
  if [[ -n "${GOLDEN_CASES:-}" && " $GOLDEN_CASES " != *" $name "* ]]; then
    continue
  fi
  selected+=("$entry")
  for command in $(case_commands "$entry" | sort -u); do
    needed[$command]="${needed[$command]:-}${needed[$command]:+ }$name"
  done
done

base_commit="$(git rev-parse --verify "${1:-$(git merge-base HEAD main)}^{commit}")"
work="$(mkdir -p "${GOLDEN_WORK:-$repo/work-data/golden}" && cd "${GOLDEN_WORK:-$repo/work-data/golden}" && pwd)"
model="$(realpath "${GOLDEN_MODEL:-$repo/models/T1acpc.mdl}")"
current_build="${GOLDEN_BUILD:-$repo/build}"
read -r -a shared_env <<< "${GOLDEN_ENV:-}"
read -r -a current_env <<< "${GOLDEN_CURRENT_ENV:-}"

# Whether a tree has a command: a compiled one is an executable of its CMakeLists.txt; the BIDS app
# is its launcher's template.
has_command() {  # TREE_FILE_READER COMMAND, where TREE_FILE_READER PATH prints the tree's file
  case "$2" in
    tessaloid-bids) "$1" src/cohort/tessaloid-bids.in > /dev/null 2>&1 ;;
    *) "$1" CMakeLists.txt 2> /dev/null | grep -Eq "add_executable\($2[ )]" ;;
  esac
}
base_file() { git show "$base_commit:$1"; }
current_file() { cat "$repo/$1"; }
targets=()
missing=0
for command in $(printf '%s\n' "${!needed[@]}" | sort); do
  for side in base current; do
    if ! has_command "${side}_file" "$command"; then
      tree="the current tree"
      [[ $side == base ]] && tree="the base ${base_commit:0:7}"
      echo "golden check: $tree has no $command, which these cases run: ${needed[$command]}." >&2
      missing=1
    fi
  done
  case "$command" in
    tessaloid-bids) targets+=(tessaloid-acpc) ;;
    *) targets+=("$command") ;;
  esac
done
if ((missing)); then
  echo "golden check: choose another base, or leave those cases out with GOLDEN_CASES." >&2
  exit 2
fi
mapfile -t targets < <(printf '%s\n' "${targets[@]}" | sort -u)

build_programs() {  # SOURCE BUILD: configures when needed and builds the programs the cases need only
  if [[ ! -f "$2/CMakeCache.txt" ]]; then
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DTESSALOID_BENCH=OFF > /dev/null
  fi
  nice -n 10 cmake --build "$2" -j2 --target "${targets[@]}" > "$2/golden-build.log" 2>&1 ||
    { cat "$2/golden-build.log"; exit 1; }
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
echo "Building ${targets[*]} of the base ($(git log -1 --format='%h %s' "$base_commit" | cut -c1-80)) ..."
CCACHE_BASEDIR="$work/base" build_programs "$work/base/src" "$work/base/build"
echo "Building them in the current tree's $current_build ..."
build_programs "$repo" "$current_build"

# Inputs are made once per version of their maker and of the model.
inputs="$work/inputs"
stamp="$(cat scripts/golden_inputs.py scripts/sample_heads.py scripts/sampleheads/*.py "$model" | sha256sum | cut -c1-16)"
if [[ "$(cat "$inputs/stamp" 2>/dev/null)" != "$stamp" ]]; then
  echo "Making the inputs in $inputs ..."
  rm -rf "$inputs" && mkdir -p "$inputs"
  cp "$model" "$inputs/model.mdl"
  ln -s model.mdl "$inputs/T1acpc.mdl"  # the model a command finds in VELHOME=.
  /usr/bin/python3 scripts/golden_inputs.py "$inputs"
  echo "$stamp" > "$inputs/stamp"
fi

set_up_tools() {  # SOURCE BUILD: WORK/tools for one build (see the header)
  local tools="$work/tools"
  rm -rf "$tools" && mkdir -p "$tools/bin" "$tools/source/models"
  ln -s "$1/src" "$tools/source/src"
  ln -s "$inputs/model.mdl" "$tools/source/models/T1acpc.mdl"
  for target in "${targets[@]}"; do
    ln -s "$2/$target" "$tools/bin/$target"
  done
  if [[ -n "${needed[tessaloid-bids]:-}" ]]; then
    # Older templates name the sources' root, newer ones the Python sources and the model's folder.
    sed -e "s|@TESSALOID_COHORT_SOURCES@|$tools/source/src/cohort|g" -e "s|@PROJECT_SOURCE_DIR@|$tools/source|g" \
      -e "s|@TESSALOID_PYTHON_SOURCES@|$tools/source/src|g" -e "s|@TESSALOID_MODEL_FOLDER@|$tools/source/models|g" \
      -e "s|@TESSALOID_VERSION@|golden|g" "$1/src/cohort/tessaloid-bids.in" > "$tools/bin/tessaloid-bids"
    if grep -Eq '@[A-Za-z_]+@' "$tools/bin/tessaloid-bids"; then
      echo "golden check: $1/src/cohort/tessaloid-bids.in names a setting this script does not fill in:" >&2
      grep -Eo '@[A-Za-z_]+@' "$tools/bin/tessaloid-bids" | sort -u >&2
      exit 2
    fi
    chmod 755 "$tools/bin/tessaloid-bids"
  fi
}

mask_times() {  # FOLDER STDERR: the clock readings of a command's output become 0 (see the header)
  find "$1" -type f -name '*.json' -print0 |
    xargs -0 -r sed -E -i 's/("(reading|planeSearch|detection|writing|outputs|placing|wallSeconds)": )-?[0-9][0-9.eE+-]*/\10/g'
  sed -E -i 's/^(ok [^ ]+ \([0-9]+\/[0-9]+\): )[0-9.]+ s$/\10 s/' "$2"
}

run_cases() {  # SIDE SOURCE BUILD ENV...: runs every selected case into $work/runs/SIDE
  local side="$1" source="$2" build="$3"
  shift 3
  set_up_tools "$source" "$build"
  rm -rf "$work/runs/$side" "$work/running"
  mkdir -p "$work/runs/$side"
  for entry in "${selected[@]}"; do
    local name="${entry%%|*}" rest="${entry#*|}" lines=()
    while [[ -n "$rest" ]]; do
      lines+=("${rest%% ; *}")
      [[ "$rest" == *" ; "* ]] && rest="${rest#* ; }" || rest=""
    done
    local folder="$work/running/$name"
    mkdir -p "$folder/files"
    find "$inputs" -mindepth 1 -maxdepth 1 ! -name stamp -exec ln -s {} "$folder/files/" \;
    local step=0
    for line in "${lines[@]}"; do
      step=$((step + 1))
      local suffix=""
      ((${#lines[@]} > 1)) && suffix=".$step"
      local status=0
      # shellcheck disable=SC2086  # the command line is words by design
      (cd "$folder/files" && env "$@" PATH="$work/tools/bin:$PATH" $line > "../stdout$suffix" 2> "../stderr$suffix") ||
        status=$?
      echo "$status" > "$folder/status$suffix"
      mask_times "$folder/files" "$folder/stderr$suffix"
    done
    find "$folder/files" -maxdepth 1 -type l -delete
    mv "$folder" "$work/runs/$side/$name"
  done
}

echo "Running ${#selected[@]} cases with the base build ..."
run_cases base "$work/base/src" "$work/base/build" -u VELHOME "${shared_env[@]}"
echo "Running them with the current build ..."
run_cases current "$repo" "$current_build" -u VELHOME "${shared_env[@]}" "${current_env[@]}"

identical=0
differing=0
for entry in "${selected[@]}"; do
  name="${entry%%|*}"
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
