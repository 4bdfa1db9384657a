#!/usr/bin/env bash
# A whole run on Colin27 and a moved copy with the landmark report, the QC picture and the markups,
# checked by tests/front/check_run_reports.py with independent readers (jsonschema, PIL).
set -euo pipefail
source_dir=${TESSALOID_SOURCE_DIR:?}
binary_dir=${TESSALOID_BINARY_DIR:?}
heads="$binary_dir/sample-data"
mkdir -p "$heads"
for head in colin colin-tilted; do
  [[ -e "$heads/$head.hdr" ]] || /usr/bin/python3 "$source_dir/scripts/sample_heads.py" named "$head" "$heads/$head"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$binary_dir/tessaloid" -m "$source_dir/models/T1acpc.mdl" -trg "$heads/colin.hdr" -sub "$heads/colin-tilted.hdr" \
  -trgorient RAS -suborient RAS -o "$work/out.txt" \
  -landmarks "$work/run.json" -qc "$work/run.png" -markups "$work/run.mrk.json" > "$work/printed"
# The report options print nothing of their own.
[[ ! -s "$work/printed" ]]
/usr/bin/python3 "$source_dir/tests/front/check_run_reports.py" "$source_dir/docs/landmarks.schema.json" \
  "$work/out.txt" "$work/run.json" "$work/run.png" "$work/run.mrk.json" "$heads/colin.json" "$heads/colin-tilted.json"
