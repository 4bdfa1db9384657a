"""Writes a volume as an int16 ANALYZE 7.5 pair (OUTSTEM.hdr/.img) and its truth as OUTSTEM.json.

Every file is written under a temporary name in the same folder and renamed into place when complete.
The header is renamed last, so a present OUTSTEM.hdr means the whole set (.json, .img, .hdr) is complete.
"""
import json
import os
import pathlib
import secrets

import nibabel
import numpy


def _temporary_stem(stem):
    # Process id and a random token: distinct for every writer, even across machines sharing the folder.
    return stem.with_name(f".{stem.name}.partial-{os.getpid()}-{secrets.token_hex(4)}")


def truth_as_json(truth):
    """One top-level field a line, so that a 4x4 reads as one line in a diff or a test log."""
    fields = (f"  {json.dumps(key)}: {json.dumps(value)}" for key, value in truth.items())
    return "{\n" + ",\n".join(fields) + "\n}\n"


def write_analyze_pair(stem, voxels, voxel_size, truth):
    """Writes voxels (int16, indexed [i, j, k]) with the voxel size in mm, and the truth record as JSON."""
    stem = pathlib.Path(stem)
    stem.parent.mkdir(parents=True, exist_ok=True)
    partial = _temporary_stem(stem)
    # ANALYZE keeps no orientation; the affine only carries the voxel size into pixdim.
    affine = numpy.diag([*voxel_size, 1.0])
    nibabel.AnalyzeImage(numpy.asarray(voxels, dtype=numpy.int16), affine).to_filename(f"{partial}.hdr")
    with open(f"{partial}.json", "w") as out:
        out.write(truth_as_json(truth))
    for suffix in (".json", ".img", ".hdr"):
        os.replace(f"{partial}{suffix}", f"{stem}{suffix}")
