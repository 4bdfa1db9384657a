"""Writes the test pairs: the unmoved heads (targets) and the moved copies (subjects) as ANALYZE pairs with their
truth records, through the sample-head package, and NIfTI copies of both for elastix.

Files are cached under names that hash the case, so a repeated run with the same seed makes nothing new.
"""
import dataclasses
import hashlib
import json
import os
import pathlib

import nibabel
import numpy

import sample_heads
from sampleheads import analyze_files, frames, sources, truth


@dataclasses.dataclass
class Volume:
    analyze_stem: pathlib.Path  # STEM.hdr / STEM.img, and STEM.json with the truth record
    nifti_path: pathlib.Path  # the same voxels with their orientation, for elastix
    orientation_code: str

    @property
    def analyze_header(self):
        return self.analyze_stem.with_suffix(".hdr")

    def truth(self):
        with open(self.analyze_stem.with_suffix(".json")) as record:
            return json.load(record)


def oriented_centred_mm(code, dims, voxel_size):
    """Voxel indices -> RAS millimetres with the origin at the grid centre: all that the orientation code and the
    voxel size say of a volume's place, and so exactly what the tool is given (A_code * C of frames.CONVENTION)."""
    orientation = numpy.eye(4)
    orientation[:3, :3] = frames.axes_to_head(code)
    return orientation @ frames.centred_mm(dims, voxel_size)


def write_nifti_copy(analyze_stem, code, nifti_path):
    """The ANALYZE pair's voxels as NIfTI with the affine of oriented_centred_mm."""
    image = nibabel.load(str(analyze_stem.with_suffix(".hdr")))
    voxels = numpy.asarray(image.dataobj, dtype=numpy.int16)
    voxel_size = [float(size) for size in image.header.get_zooms()[:3]]
    affine = oriented_centred_mm(code, voxels.shape, voxel_size)
    partial = nifti_path.with_name(f".{nifti_path.name}.partial-{os.getpid()}.nii")
    nibabel.Nifti1Image(voxels, affine).to_filename(str(partial))
    os.replace(partial, nifti_path)


def _case_key(case):
    return hashlib.sha256(repr(dataclasses.astuple(case)).encode()).hexdigest()[:10]


def target_volume(head_name, folder):
    stem = folder / head_name
    if not stem.with_suffix(".hdr").exists():
        head = sources.load_source_head(head_name)
        analyze_files.write_analyze_pair(stem, head.voxels, head.voxel_size, truth.unmoved_truth(head_name, head))
    return _with_nifti(stem, "RAS")


def subject_volume(case, folder):
    stem = folder / f"{case.name}-{_case_key(case)}"
    if not stem.with_suffix(".hdr").exists():
        sample_heads.main(["move", *case.move_arguments(), str(stem)])
    return _with_nifti(stem, case.orientation_code)


def _with_nifti(stem, code):
    nifti_path = stem.with_suffix(".nii")
    if not nifti_path.exists():
        write_nifti_copy(stem, code, nifti_path)
    return Volume(analyze_stem=stem, nifti_path=nifti_path, orientation_code=code)
