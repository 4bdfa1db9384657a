#!/usr/bin/env python3
"""Makes a small BIDS dataset from the sample heads, for trying and testing the cohort path.

  sample_bids.py OUTPUT_DIR [--cache DIR] [--copies N]

Two subjects made from the open heads (Colin27 from Debian's mricron-data, ICBM152 from the npm registry), with
and without sessions, acq/rec/run entities, five orientation codes (RAS, LPI, PIL, ASR) and voxel sizes of 1,
1.2 and 0.9 x 1.1 x 1.4 mm, stored as NIfTI whose headers state each code. --copies N adds N more subjects
(sub-copy1 ...), each with one copy of the scans in turn, for measuring a larger cohort. The moved heads are cached
as ANALYZE pairs in --cache (default: OUTPUT_DIR/../sample-heads).
"""
import argparse
import json
import os
import subprocess

from system_python import SYSTEM_PYTHON, run_under_system_python  # noqa: E402

run_under_system_python()

import nibabel  # noqa: E402
import numpy  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# BIDS path -> (sample head, its orientation code)
SCANS = {
    "sub-colin/ses-1/anat/sub-colin_ses-1_T1w.nii.gz": ("colin", "RAS"),
    "sub-colin/ses-2/anat/sub-colin_ses-2_acq-lowres_T1w.nii.gz": ("colin-lpi-noisy", "LPI"),
    "sub-colin/ses-2/anat/sub-colin_ses-2_acq-aniso_run-1_T1w.nii.gz": ("colin-pil-cut", "PIL"),
    "sub-icbm/anat/sub-icbm_T1w.nii.gz": ("icbm-tilted", "RAS"),
    "sub-icbm/anat/sub-icbm_rec-asr_T1w.nii.gz": ("icbm-asr-cut", "ASR"),
}
AXES = {"R": (0, 1), "L": (0, -1), "A": (1, 1), "P": (1, -1), "S": (2, 1), "I": (2, -1)}


def sample_head(name, cache):
    stem = os.path.join(cache, name)
    if not os.path.exists(stem + ".hdr"):
        os.makedirs(cache, exist_ok=True)
        subprocess.run([SYSTEM_PYTHON, os.path.join(HERE, "sample_heads.py"), "named", name, stem], check=True,
                       stdout=subprocess.DEVNULL)
    return stem + ".hdr"


def nifti_of_code(analyze_path, code):
    """The head as NIfTI with a header that states its code, the grid's centre at the world origin."""
    image = nibabel.load(analyze_path)
    voxels = numpy.asarray(image.dataobj)
    zooms = image.header.get_zooms()[:3]
    affine = numpy.eye(4)
    affine[:3, :3] = 0
    for voxel_axis, letter in enumerate(code):
        world_axis, sign = AXES[letter]
        affine[world_axis, voxel_axis] = sign * zooms[voxel_axis]
    affine[:3, 3] = -affine[:3, :3] @ ((numpy.array(voxels.shape[:3]) - 1) / 2)
    nifti = nibabel.Nifti1Image(voxels, affine)
    nifti.set_qform(affine, code=1)
    nifti.set_sform(affine, code=1)
    return nifti


def write_dataset(output_dir, cache, copies):
    scans = dict(SCANS)
    originals = list(SCANS.items())
    for n in range(copies):
        scans[f"sub-copy{n + 1}/anat/sub-copy{n + 1}_T1w.nii.gz"] = originals[n % len(originals)][1]
    for path, (head, code) in scans.items():
        target = os.path.join(output_dir, path)
        if os.path.exists(target):
            continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        nibabel.save(nifti_of_code(sample_head(head, cache), code), target + ".part.nii.gz")
        os.replace(target + ".part.nii.gz", target)
    with open(os.path.join(output_dir, "dataset_description.json"), "w") as stream:
        json.dump({"Name": "tessaloid sample heads", "BIDSVersion": "1.8.0", "DatasetType": "raw"}, stream, indent=2)
    subjects = sorted({path.split("/")[0] for path in scans})
    with open(os.path.join(output_dir, "participants.tsv"), "w") as stream:
        stream.write("participant_id\n" + "".join(subject + "\n" for subject in subjects))
    with open(os.path.join(output_dir, "README"), "w") as stream:
        stream.write("Sample heads for the tessaloid cohort path, made by scripts/sample_bids.py.\n")
    return sorted(scans)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output_dir")
    parser.add_argument("--cache", help="folder of the sample heads (ANALYZE pairs)")
    parser.add_argument("--copies", type=int, default=0)
    arguments = parser.parse_args()
    cache = arguments.cache or os.path.join(os.path.dirname(os.path.abspath(arguments.output_dir)), "sample-heads")
    for path in write_dataset(arguments.output_dir, cache, arguments.copies):
        print(path)


if __name__ == "__main__":
    main()
