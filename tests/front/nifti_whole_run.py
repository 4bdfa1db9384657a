"""Whole runs of tessaloid on Colin27 as NIfTI (Debian mricron-data), checked with nibabel.

  nifti_whole_run.py TOOL MODEL WORKDIR [CODE ...]

1. The NIfTI file with its code derived from the header gives the same transformations as the same
   voxels stored as an int16 ANALYZE pair by nibabel with the code RAS given on the command line.
2. Colin27 re-stored in each CODE (axes permuted and flipped, header updated, no interpolation), run as
   subject against the native file as target, gives a world-space subject-to-target transformation
   within 0.5 mm of the identity over a 120 mm cube about the head's centre.
3. nibabel reads every file a run writes, and the header-only AC-PC image puts the AC and PC (voxel
   positions from the landmark report) at their AC-PC places in RAS.
Prints one line per check and exits 1 on the first failure.
"""
import itertools
import json
import os
import subprocess
import sys

import nibabel as nib
import numpy as np

COLIN = "/usr/share/mricron/templates/ch2.nii.gz"
TOLERANCE_MM = 0.5


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def run(tool, model, arguments):
    result = subprocess.run([tool, "-m", model] + arguments, capture_output=True, text=True)
    if result.returncode != 0:
        fail("tessaloid %s exited %d: %s" % (" ".join(arguments), result.returncode, result.stdout))
    return result.stdout


def transformation_blocks(path):
    """The three 4x4 blocks of an output file: target AC-PC, subject AC-PC, subject to target."""
    rows = []
    for line in open(path):
        words = line.lstrip("# ").split()
        if len(words) == 4:
            try:
                rows.append([float(w) for w in words])
            except ValueError:
                pass
    return np.array(rows).reshape(3, 4, 4)


def restored_in_code(source, code, path):
    """The source's voxels re-stored so that its axes run toward the code's letters; no interpolation."""
    image = nib.load(source)
    start = nib.orientations.io_orientation(image.affine)
    end = nib.orientations.axcodes2ornt(tuple(code))
    change = nib.orientations.ornt_transform(start, end)
    data = nib.orientations.apply_orientation(np.asanyarray(image.dataobj), change)
    affine = image.affine @ nib.orientations.inv_ornt_aff(change, image.shape)
    moved = nib.Nifti1Image(data, affine)
    moved.set_qform(affine, code=1)
    moved.set_sform(affine, code=1)
    nib.save(moved, path)
    if "".join(nib.aff2axcodes(nib.load(path).affine)) != code:
        fail("could not store Colin27 in %s" % code)


def largest_displacement(world, centre):
    corners = np.array([centre + np.array(c) for c in itertools.product((-60, 60), repeat=3)])
    moved = (world[:3, :3] @ corners.T).T + world[:3, 3]
    return np.max(np.linalg.norm(moved - corners, axis=1))


def check_analyze_agrees(tool, model, folder):
    colin = nib.load(COLIN)
    analyze = os.path.join(folder, "colin_analyze.hdr")
    data = np.asanyarray(colin.dataobj).astype(np.int16)
    nib.save(nib.AnalyzeImage(data, np.diag(list(colin.header.get_zooms()) + [1]), dtype=np.int16), analyze)
    from_nifti = os.path.join(folder, "from_nifti.txt")
    from_analyze = os.path.join(folder, "from_analyze.txt")
    printed = run(tool, model, ["-v", "-trg", COLIN, "-sub", COLIN, "-o", from_nifti])
    if "Target volume orientation: RAS\n" not in printed:
        fail("the derived code is not printed as RAS")
    run(tool, model, ["-trg", analyze, "-sub", analyze, "-trgorient", "RAS", "-suborient", "RAS", "-o", from_analyze])
    difference = np.max(np.abs(transformation_blocks(from_nifti) - transformation_blocks(from_analyze)))
    if difference > 1e-5:
        fail("NIfTI with the derived code and ANALYZE with RAS differ by %g" % difference)
    print("ok: NIfTI with its derived code equals ANALYZE with RAS given (largest difference %.2g)" % difference)


def check_code(tool, model, folder, code):
    subject = os.path.join(folder, "colin_%s.nii.gz" % code)
    restored_in_code(COLIN, code, subject)
    output = os.path.join(folder, "out_%s.txt" % code)
    world_file = os.path.join(folder, "world_%s.txt" % code)
    run(tool, model, ["-trg", COLIN, "-sub", subject, "-o", output, "-oworld", world_file])
    world = np.loadtxt(world_file)
    colin = nib.load(COLIN)
    centre = colin.affine @ np.r_[(np.array(colin.shape) - 1) / 2.0, 1]
    displacement = largest_displacement(world, centre[:3])
    if displacement > TOLERANCE_MM:
        fail("%s: world transformation moves points by up to %.3f mm" % (code, displacement))
    print("ok: %s largest displacement %.4f mm" % (code, displacement))


def check_written_files(tool, model, folder):
    subject = os.path.join(folder, "colin_LPI.nii.gz")
    restored_in_code(COLIN, "LPI", subject)
    names = {key: os.path.join(folder, name) for key, name in [
        ("report", "landmarks.json"), ("world", "w.txt"), ("itk", "itk.txt"), ("flirt", "flirt.mat"),
        ("trgacpc", "trg_acpc.nii.gz"), ("subacpc", "sub_acpc.nii"), ("trgres", "trg_acpc_res.nii.gz"),
        ("subres", "sub_acpc_res.nii"), ("subtrg", "sub_in_trg.nii.gz")]}
    run(tool, model, ["-trg", COLIN, "-sub", subject, "-o", os.path.join(folder, "out.txt"),
                      "-landmarks", names["report"], "-oworld", names["world"], "-oitk", names["itk"],
                      "-oflirt", names["flirt"], "-trgacpc", names["trgacpc"], "-subacpc", names["subacpc"],
                      "-trgacpcres", names["trgres"], "-subacpcres", names["subres"], "-osubtrg", names["subtrg"],
                      "-acpcgrid", "128x1.5"])
    report = json.load(open(names["report"]))
    for role, key in (("target", "trgacpc"), ("subject", "subacpc")):
        volume = [v for v in report["volumes"] if v["role"] == role][0]
        image = nib.load(names[key])
        source = nib.load(volume["file"])
        if not np.array_equal(np.asanyarray(image.dataobj), np.asanyarray(source.dataobj)):
            fail("%s: the header-only image's voxels differ from the input's" % key)
        # The qform can hold only a rotation: the library's nearest one to the pipeline's single-precision
        # matrix. It must place every voxel of the grid within 0.1 mm of the sform.
        corners = np.array([np.r_[c, 1] for c in itertools.product(*[(0, n - 1) for n in image.shape[:3]])])
        gap = np.max(np.linalg.norm((image.get_qform() - image.get_sform()) @ corners.T, axis=0))
        if gap > 0.1:
            fail("%s: qform and sform disagree by %.3f mm" % (key, gap))
        half = volume["acpcDistanceMm"] / 2
        # AC-PC space is PIL; with the AC at the origin the PC lies L mm posterior: RAS (0, -L, 0).
        for name, expected in (("AC", [0, 0, 0]), ("PC", [0, -2 * half, 0])):
            world = image.affine @ np.r_[volume["landmarks"][name]["voxel"], 1]
            if np.max(np.abs(world[:3] - expected)) > 1e-3:
                fail("%s: %s at %s, not %s" % (key, name, world[:3], expected))
    for key in ("trgres", "subres"):
        image = nib.load(names[key])
        if image.shape != (128, 128, 128) or not np.allclose(image.header.get_zooms(), 1.5):
            fail("%s: grid %s %s" % (key, image.shape, image.header.get_zooms()))
        if "".join(nib.aff2axcodes(image.affine)) != "RAS":
            fail("%s: axes are not RAS" % key)
    target = nib.load(COLIN)
    resliced = nib.load(names["subtrg"])
    if resliced.shape != target.shape or not np.allclose(resliced.affine, target.affine, atol=1e-4):
        fail("the subject on the target's grid has another grid")
    correlation = np.corrcoef(np.asanyarray(resliced.dataobj).ravel(), np.asanyarray(target.dataobj).ravel())[0, 1]
    if correlation < 0.95:
        fail("the subject on the target's grid correlates only %.3f with the target" % correlation)
    world = np.loadtxt(names["world"])
    if world.shape != (4, 4) or np.loadtxt(names["flirt"]).shape != (4, 4):
        fail("the world or FLIRT matrix is not 4x4")
    itk_lines = open(names["itk"]).read().splitlines()
    if itk_lines[0] != "#Insight Transform File V1.0" or itk_lines[2] != "Transform: AffineTransform_double_3_3":
        fail("the ITK file does not start as ITK writes it")
    print("ok: nibabel reads every file written; AC and PC sit at their AC-PC places; overlay correlation %.3f"
          % correlation)


def main():
    tool, model, folder = sys.argv[1:4]
    codes = sys.argv[4:]
    os.makedirs(folder, exist_ok=True)
    check_analyze_agrees(tool, model, folder)
    check_written_files(tool, model, folder)
    for code in codes:
        check_code(tool, model, folder, code)
    print("%d passed, 0 failed" % (2 + len(codes)))


if __name__ == "__main__":
    main()
