#!/usr/bin/env python3
"""Makes the input volumes of the golden check (scripts/golden-check.sh) in one folder.

  golden_inputs.py FOLDER

ANALYZE pairs from scripts/sample_heads.py (Colin27 in code RAS and moved copies in other codes and
voxel sizes), NIfTI copies of them in the forms the reader treats apart (gzipped with sform and qform,
plain with the qform alone, a NIfTI .hdr/.img pair, float intensities with scaling), a model file cut
short and a file that is no volume at all; for the cohort commands, two AC-PC result files and one cut
short, corrected landmarks of Colin27 as a Slicer fiducial table, and a small BIDS dataset of those
heads with a truncated scan, beside a fix folder for its first subject. The same seeds give the same
bytes on every run.
"""
import os
import shutil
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
    write_results(folder)
    write_fix(os.path.join(folder, "colin_fix.fcsv"))
    write_bids_dataset(folder)


# tessaloid-acpc result files of a target and a subject, as tessaloid-compose reads them: the subject
# turned about every axis and shifted, and marked for review.
TARGET_RESULT = """# tessaloid AC-PC result
volume\tcolin.nii.gz
orientation\tRAS
model\tmodel.mdl
acpcDistanceMm\t26.512345678901234
acpc\t0.0123456789\t-0.99980003\t0.0156\t-1.25
acpc\t-0.0521\t-0.0162\t-0.998510003\t17.5
acpc\t-0.998566\t-0.0115\t0.0523\t2.0625
acpc\t0\t0\t0\t1
confidence\t0.912
needsReview\tno
"""
SUBJECT_RESULT = """# tessaloid AC-PC result
volume\tdemo_subject.nii
orientation\tLPI
model\tmodel.mdl
acpcDistanceMm\t25.75
acpc\t0.1736482\t0.9848078\t0\t4.5
acpc\t0.1710101\t-0.0301537\t0.9848078\t-6.25
acpc\t0.9698463\t-0.1710101\t-0.1736482\t-3.125
acpc\t0\t0\t0\t1
confidence\t0.412
needsReview\tyes
reviewReasons\tthe AC-PC distance lies outside the model's range; low PC score
"""


def write_results(folder):
    for name, text in [("target_acpc.txt", TARGET_RESULT), ("subject_acpc.txt", SUBJECT_RESULT)]:
        with open(os.path.join(folder, name), "w") as result:
            result.write(text)
    with open(os.path.join(folder, "cut_acpc.txt"), "w") as cut:
        cut.write(SUBJECT_RESULT[: SUBJECT_RESULT.index("acpc\t0\t0")])


# Colin27's landmarks in colin.nii.gz's world RAS mm, a millimetre or so from where the detectors put them.
FIX_AC = (2.5, 20.5, -19.5)
FIX_PC = (1.75, -7.25, -19.0)
FIX_RP = (2.0, 3.5, -21.5)


def write_fix(path):
    """The fix above in LPS, as Slicer saves a fiducial table by default."""
    with open(path, "w") as table:
        table.write("# Markups fiducial file version = 4.11\n# CoordinateSystem = LPS\n"
                    "# columns = id,x,y,z,ow,ox,oy,oz,vis,sel,lock,label,desc,associatedNodeID\n")
        for number, (label, (r, a, s)) in enumerate([("AC", FIX_AC), ("PC", FIX_PC), ("RP", FIX_RP)]):
            table.write(f"vtkMRMLMarkupsFiducialNode_{number},{-r},{-a},{s},0,0,0,1,1,1,0,{label},,\n")


def write_bids_dataset(folder):
    """bids/: sub-01 (colin.nii.gz), sub-02 in two sessions (the scaled float head, and the plain NIfTI
    subject) and sub-03, whose scan is cut to a third; fixes/ holds sub-01's corrected landmarks."""
    bids = os.path.join(folder, "bids")
    scans = {
        "sub-01/anat/sub-01_T1w.nii.gz": "colin.nii.gz",
        "sub-02/ses-1/anat/sub-02_ses-1_acq-float_T1w.nii.gz": "moved_pil_float.nii.gz",
        "sub-02/ses-2/anat/sub-02_ses-2_T1w.nii": "demo_subject.nii",
    }
    for path, source in scans.items():
        os.makedirs(os.path.dirname(os.path.join(bids, path)), exist_ok=True)
        shutil.copyfile(os.path.join(folder, source), os.path.join(bids, path))
    truncated = os.path.join(bids, "sub-03/anat/sub-03_T1w.nii.gz")
    os.makedirs(os.path.dirname(truncated))
    with open(os.path.join(folder, "colin.nii.gz"), "rb") as whole:
        content = whole.read()
    with open(truncated, "wb") as cut:
        cut.write(content[: len(content) // 3])
    with open(os.path.join(bids, "dataset_description.json"), "w") as description:
        description.write('{"Name": "golden heads", "BIDSVersion": "1.8.0", "DatasetType": "raw"}\n')
    os.makedirs(os.path.join(folder, "fixes"))
    write_fix(os.path.join(folder, "fixes", "sub-01_landmarks.fcsv"))


if __name__ == "__main__":
    main(sys.argv[1])
