#!/usr/bin/env python3
"""Makes the input volumes of the golden check (scripts/golden-check.sh) in one folder.

  golden_inputs.py FOLDER

ANALYZE pairs from scripts/sample_heads.py (Colin27 in code RAS and moved copies in other codes and
voxel sizes), NIfTI copies of them in the forms the reader treats apart (gzipped with sform and qform,
plain with the qform alone, a NIfTI .hdr/.img pair, float intensities with scaling), a model file cut
short and a file that is no volume at all. The same seeds give the same bytes on every run.
"""
import os
import subprocess
import sys

from system_python import SYSTEM_PYTHON, run_under_system_python  # noqa: E402

run_under_system_python()

import nibabel as nib  # noqa: E402
import numpy as np  # noqa: E402

SAMPLE_HEADS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sample_heads.py")

# stem -> arguments of sample_heads.py move (the demo's subject first)
MOVED = {
    "demo_subject": ["--seed", "7", "--rotate", "8", "-6", "12", "--shift", "6", "-4", "5", "--code", "LPI",
                     "--noise", "0.02", "--bias", "0.1"],
    "moved_pil": ["--seed", "3", "--rotate", "-5", "4", "3", "--shift", "-3", "2", "1", "--code", "PIL",
                  "--voxel", "1.2", "1.2", "1.2", "--noise", "0.01"],
    "moved_asr": ["--seed", "5", "--rotate", "3", "7", "-4", "--shift", "2", "5", "-6", "--code", "ASR",
                  "--voxel", "0.9", "1.1", "1.3", "--bias", "0.05"],
}

LETTER_AXIS = {"R": (0, 1.0), "L": (0, -1.0), "A": (1, 1.0), "P": (1, -1.0), "S": (2, 1.0), "I": (2, -1.0)}


def sample_heads(*arguments):
    subprocess.run([SYSTEM_PYTHON, SAMPLE_HEADS, *arguments], check=True, stdout=subprocess.DEVNULL)


def world_affine(code, shape, zooms, shift):
    """Voxel -> RAS mm: voxel axis a runs toward letter code[a]; the grid centre sits at shift."""
    affine = np.zeros((4, 4))
    for axis, letter in enumerate(code):
        world, sign = LETTER_AXIS[letter]
        affine[world, axis] = sign * zooms[axis]
    centre = (np.array(shape[:3]) - 1) / 2.0
    affine[:3, 3] = np.array(shift) - affine[:3, :3] @ centre
    affine[3, 3] = 1.0
    return affine


def analyze_voxels(stem):
    image = nib.load(stem + ".hdr")
    return np.asanyarray(image.dataobj).astype(np.int16), image.header.get_zooms()[:3]


def write_nifti(path, voxels, affine, sform=True, pair=False, slope=None):
    kind = nib.Nifti1Pair if pair else nib.Nifti1Image
    image = kind(voxels, affine)
    image.set_qform(affine, code=1)
    image.set_sform(affine if sform else None, code=1 if sform else 0)
    if slope is not None:
        image.header.set_slope_inter(*slope)
    nib.save(image, path)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    sample_heads("colin", os.path.join(folder, "colin"))
    for stem, arguments in MOVED.items():
        sample_heads("move", "--source", "colin", *arguments, os.path.join(folder, stem))

    colin, colin_zooms = analyze_voxels(os.path.join(folder, "colin"))
    write_nifti(os.path.join(folder, "colin.nii.gz"), colin, world_affine("RAS", colin.shape, colin_zooms, (1.5, -2, 3)))
    write_nifti(os.path.join(folder, "colin_pair.hdr"), colin,
                world_affine("RAS", colin.shape, colin_zooms, (0, 0, 0)), pair=True)
    demo, demo_zooms = analyze_voxels(os.path.join(folder, "demo_subject"))
    write_nifti(os.path.join(folder, "demo_subject.nii"), demo,
                world_affine("LPI", demo.shape, demo_zooms, (-4, 6, 2)), sform=False)
    moved, moved_zooms = analyze_voxels(os.path.join(folder, "moved_pil"))
    intensities = moved.astype(np.float32) * np.float32(0.37) + np.float32(0.125)
    write_nifti(os.path.join(folder, "moved_pil_float.nii.gz"), intensities,
                world_affine("PIL", moved.shape, moved_zooms, (0, 10, -5)), slope=(2.0, 0.0))

    with open(os.path.join(folder, "model.mdl"), "rb") as model:
        content = model.read()
    with open(os.path.join(folder, "short_model.mdl"), "wb") as short:
        short.write(content[: len(content) // 3])
    with open(os.path.join(folder, "not_a_volume.hdr"), "wb") as garbage:
        garbage.write(bytes(range(256)) * 2)
    with open(os.path.join(folder, "not_a_volume.img"), "wb") as garbage:
        garbage.write(bytes(1000))


if __name__ == "__main__":
    main(sys.argv[1])
