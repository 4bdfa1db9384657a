"""The pair tool against two per-volume results composed: the 19-line file must be the same bytes.

Pairs cover several orientation codes (RAS, LPI, PIL, ASR), voxel sizes (1, 1.2, 0.9 x 1.1 x 1.4 mm), both heads,
ANALYZE pairs and NIfTI files, and both kinds of landmarks: levelled (the pair tool's default, the per-volume
command's -levelled) and refined (-refine, the per-volume command's default). Reads TESSALOID_SOURCE_DIR and TESSALOID_BINARY_DIR; the heads come from
scripts/sample_heads.py, cached under TESSALOID_BINARY_DIR/sample-data.
"""
import os
import subprocess
import sys
import tempfile
import unittest

import nibabel
import numpy

SOURCE = os.environ["TESSALOID_SOURCE_DIR"]
BINARY = os.environ["TESSALOID_BINARY_DIR"]
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
from sample_head_cache import sample_head_stem  # noqa: E402
MODEL = os.path.join(SOURCE, "models", "T1acpc.mdl")
CODES = {"colin": "RAS", "colin-lpi-noisy": "LPI", "colin-pil-cut": "PIL", "icbm-asr-cut": "ASR", "icbm-tilted": "RAS"}


def sample_head(name):
    return sample_head_stem(SOURCE, BINARY, name) + ".hdr"


def nifti_copy(name, folder):
    """The ANALYZE head as a NIfTI file whose header states the same orientation code."""
    image = nibabel.load(sample_head(name))
    code = CODES[name]
    axes = {"R": (0, 1), "L": (0, -1), "A": (1, 1), "P": (1, -1), "S": (2, 1), "I": (2, -1)}
    affine = numpy.zeros((4, 4))
    zooms = image.header.get_zooms()[:3]
    for voxel_axis, letter in enumerate(code):
        world_axis, sign = axes[letter]
        affine[world_axis, voxel_axis] = sign * zooms[voxel_axis]
    affine[3, 3] = 1
    path = os.path.join(folder, name + ".nii.gz")
    nibabel.save(nibabel.Nifti1Image(numpy.asarray(image.dataobj), affine), path)
    return path


def run(command, cwd):
    completed = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    if completed.returncode != 0:
        raise AssertionError(f"{command} exited {completed.returncode}: {completed.stdout}{completed.stderr}")
    return completed


class CompositionIdentity(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tessaloid-compose-")
        cls.results = {}

    def result_of(self, volume, code, refine):
        """Each volume is estimated once per kind of landmarks, however many pairs it is in. The per-volume
        command refines by default; -levelled gives the pair tool's landmarks without -refine."""
        if (volume, refine) not in self.results:
            prefix = os.path.join(self.folder, f"volume{len(self.results)}")
            command = [os.path.join(BINARY, "tessaloid-acpc"), volume, "-m", MODEL, "-o", prefix]
            command += ([] if refine else ["-levelled"]) + (["-orient", code] if code else [])
            run(command, self.folder)
            self.results[(volume, refine)] = prefix + "_acpc.txt"
        return self.results[(volume, refine)]

    def check_pair(self, target, target_code, subject, subject_code):
        for refine in (False, True):
            with self.subTest(refine=refine):
                pair_output = os.path.join(self.folder, "pair.txt")
                command = [os.path.join(BINARY, "tessaloid"), "-m", MODEL, "-trg", target, "-sub", subject, "-o",
                           pair_output] + (["-refine"] if refine else [])
                if target_code:
                    command += ["-trgorient", target_code, "-suborient", subject_code]
                run(command, self.folder)
                composed_output = os.path.join(self.folder, "composed.txt")
                run([os.path.join(BINARY, "tessaloid-compose"), "-trg", self.result_of(target, target_code, refine),
                     "-sub", self.result_of(subject, subject_code, refine), "-o", composed_output], self.folder)
                with open(pair_output, "rb") as pair, open(composed_output, "rb") as composed:
                    pair_bytes = pair.read()
                    self.assertEqual(composed.read(), pair_bytes)
                self.assertEqual(pair_bytes.count(b"\n"), 19)

    def test_analyze_pairs_of_several_codes_and_voxel_sizes(self):
        for target, subject in [("colin", "colin-lpi-noisy"), ("icbm-tilted", "colin-pil-cut"),
                                ("colin-pil-cut", "icbm-asr-cut")]:
            with self.subTest(target=target, subject=subject):
                self.check_pair(sample_head(target), CODES[target], sample_head(subject), CODES[subject])

    def test_nifti_pair_with_codes_from_the_headers(self):
        target = nifti_copy("icbm-asr-cut", self.folder)
        subject = nifti_copy("colin-lpi-noisy", self.folder)
        self.check_pair(target, None, subject, None)

    def test_swapped_roles_compose_from_the_same_results(self):
        self.check_pair(sample_head("colin-lpi-noisy"), "LPI", sample_head("colin"), "RAS")


if __name__ == "__main__":
    unittest.main()
