#!/usr/bin/env bash
# By hand: Colin27 re-stored as NIfTI in all 48 orientation codes, each run as subject against the native
# file, must give a world-space transformation within 0.5 mm of the identity (a few minutes).
#   bash scripts/check-nifti-orientations.sh [BUILD_DIR]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$source_dir/build}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
codes=(PIL PIR PSL PSR PLI PLS PRI PRS AIL AIR ASL ASR ALI ALS ARI ARS IPL IPR IAL IAR ILP ILA IRP IRA
       SPL SPR SAL SAR SLP SLA SRP SRA LPI LPS LAI LAS LIP LIA LSP LSA RPI RPS RAI RAS RIP RIA RSP RSA)
/usr/bin/python3 "$source_dir/tests/front/nifti_whole_run.py" "$build_dir/tessaloid" \
  "$source_dir/models/T1acpc.mdl" "$folder" "${codes[@]}"
