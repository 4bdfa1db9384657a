#!/usr/bin/env bash
# Whole runs on Colin27 as NIfTI (tests/front/nifti_whole_run.py): the derived code against ANALYZE with
# the code given, every file written read by nibabel, and Colin27 re-stored in eight orientation codes
# that cover every axis permutation and both handednesses. All 48 codes: scripts/check-nifti-orientations.sh.
set -euo pipefail
: "${TESSALOID_SOURCE_DIR:?}" "${TESSALOID_BINARY_DIR:?}"
if [[ ! -e /usr/share/mricron/templates/ch2.nii.gz ]] || ! /usr/bin/python3 -c 'import nibabel' 2>/dev/null; then
  echo "mricron-data or python3-nibabel missing: install them with scripts/install-dependencies.sh" >&2
  exit 1
fi
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
# RAS LPI: identity permutation, both handednesses; the other five permutations, mixed handedness.
/usr/bin/python3 "$TESSALOID_SOURCE_DIR/tests/front/nifti_whole_run.py" "$TESSALOID_BINARY_DIR/tessaloid" \
  "$TESSALOID_SOURCE_DIR/models/T1acpc.mdl" "$folder" RAS LPI RSA ARS PSL SRP IPR LIA
