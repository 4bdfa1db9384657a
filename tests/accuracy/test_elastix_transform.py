"""Tests of bench/accuracy's elastix side: the Euler parameters read as transformix applies them, the identity
registration in every stored orientation, and elastix's result on a moved synthetic head against its truth."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

import numpy

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPOSITORY / "scripts"))
sys.path.insert(0, str(REPOSITORY / "bench" / "accuracy"))

from sampleheads import analyze_files, frames, moving, sources  # noqa: E402
from sidebyside import elastix_run, elastix_transform, pairs  # noqa: E402

PARAMETER_FILE = REPOSITORY / "bench" / "accuracy" / "elastix_rigid.txt"

EULER_FILE = """(Transform "EulerTransform")
(NumberOfParameters 6)
(TransformParameters {parameters})
(InitialTransformParametersFileName "NoInitialTransform")
(HowToCombineTransforms "Compose")
(FixedImageDimension 3)
(MovingImageDimension 3)
(FixedInternalImagePixelType "float")
(MovingInternalImagePixelType "float")
(Size 10 10 10)
(Index 0 0 0)
(Spacing 1.0 1.0 1.0)
(Origin 0.0 0.0 0.0)
(Direction 1 0 0 0 1 0 0 0 1)
(UseDirectionCosines "true")
(CenterOfRotationPoint {centre})
(ComputeZYX "false")
(ResampleInterpolator "FinalBSplineInterpolator")
(FinalBSplineInterpolationOrder 3)
(Resampler "DefaultResampler")
(DefaultPixelValue 0)
(ResultImageFormat "nii")
(ResultImagePixelType "short")
"""


def transformix_points(parameter_file, points, folder):
    """The points (LPS mm of the fixed image) as transformix maps them into the moving image."""
    point_file = folder / "points.txt"
    point_file.write_text("point\n" + f"{len(points)}\n" + "".join(" ".join(map(str, p)) + "\n" for p in points))
    subprocess.run(["transformix", "-def", point_file, "-tp", parameter_file, "-out", folder], check=True,
                   stdout=subprocess.DEVNULL)
    mapped = []
    for line in (folder / "outputpoints.txt").read_text().splitlines():
        mapped.append([float(value) for value in line.split("OutputPoint = [")[1].split("]")[0].split()])
    return numpy.array(mapped)


def blob_head():
    """An asymmetric synthetic head of six Gaussian blobs, 2 mm voxels, code RAS."""
    dims, voxel_size = (40, 48, 36), (2.0, 2.0, 2.0)
    grid = numpy.meshgrid(*(numpy.arange(count, dtype=float) for count in dims), indexing="ij")
    volume = numpy.zeros(dims)
    for centre, sigma_mm, peak in (((20, 24, 18), 14.0, 1500.0), ((28, 32, 22), 4.0, 3000.0),
                                   ((14, 18, 12), 3.0, 2500.0), ((24, 12, 24), 3.0, 2000.0),
                                   ((10, 34, 20), 3.0, 3500.0), ((22, 26, 8), 3.0, 1800.0)):
        squared = sum(((index - c) * size) ** 2 for index, c, size in zip(grid, centre, voxel_size))
        volume += peak * numpy.exp(-squared / (2 * sigma_mm ** 2))
    return sources.Head(voxels=numpy.rint(volume).astype(numpy.int16), voxel_size=voxel_size,
                        landmarks={"AC": (24, 30, 18), "PC": (16, 18, 18)})


def stored(folder, name, voxels, record):
    stem = folder / name
    analyze_files.write_analyze_pair(stem, voxels, record["voxel_size"], record)
    pairs.write_nifti_copy(stem, record["orientation_code"], stem.with_suffix(".nii"))
    return pairs.Volume(analyze_stem=stem, nifti_path=stem.with_suffix(".nii"),
                        orientation_code=record["orientation_code"])


class EulerParameters(unittest.TestCase):
    def test_the_matrix_maps_points_as_transformix_does(self):
        cases = [("0 0 0 0 0 0", "0 0 0"), ("0.1 0.2 0.3 1.0 2.0 3.0", "5 6 7"),
                 ("-0.25 0.05 -0.15 -12.5 4.0 30.0", "-20 35.5 10")]
        points = [[0, 0, 0], [10, 0, 0], [0, 10, 0], [0, 0, 10], [-30, 45, 12]]
        for parameters, centre in cases:
            with self.subTest(parameters=parameters, centre=centre), tempfile.TemporaryDirectory() as scratch:
                parameter_file = pathlib.Path(scratch) / "TransformParameters.0.txt"
                parameter_file.write_text(EULER_FILE.format(parameters=parameters, centre=centre))
                matrix = elastix_transform.euler_fixed_to_moving(elastix_transform.read_parameter_file(parameter_file))
                expected = transformix_points(parameter_file, points, pathlib.Path(scratch))
                numpy.testing.assert_allclose([frames.apply(matrix, p) for p in points], expected, atol=1e-4)

    def test_other_transformations_are_refused(self):
        for entries in ({"Transform": ["AffineTransform"]},
                        {"Transform": ["EulerTransform"], "ComputeZYX": ["true"]},
                        {"Transform": ["EulerTransform"], "InitialTransformParametersFileName": ["other.txt"]}):
            with self.subTest(entries=entries), self.assertRaises(ValueError):
                elastix_transform.euler_fixed_to_moving(entries)


class SubjectToTarget(unittest.TestCase):
    def test_identity_registration_gives_the_truth_of_an_unmoved_copy(self):
        head = blob_head()
        for code in ("RAS", "LPS", "PIL", "ASL", "LPI", "SRA"):
            with self.subTest(code=code):
                _, record = moving.move_head("blob", head, moving.MoveRequest(motion=numpy.eye(4),
                                                                               orientation_code=code))
                found = elastix_transform.subject_to_target(numpy.eye(4), "RAS", code)
                numpy.testing.assert_allclose(found, record["subject_to_target"], atol=1e-9)

    def test_elastix_finds_the_known_motion_of_a_moved_copy(self):
        head = blob_head()
        target_record = dict(orientation_code="RAS", voxel_size=list(head.voxel_size))
        for code in ("LPS", "PIL"):
            with self.subTest(code=code), tempfile.TemporaryDirectory() as scratch:
                folder = pathlib.Path(scratch)
                request = moving.MoveRequest(motion=frames.head_motion((8, -5, 6), (6, -4, 3)), orientation_code=code)
                voxels, record = moving.move_head("blob", head, request)
                target = stored(folder, "target", head.voxels, target_record)
                subject = stored(folder, "subject", voxels, record)
                result = elastix_run.run_elastix(PARAMETER_FILE, target, subject, folder / "elastix", threads=1)
                self.assertEqual(result.timed.exit_status, 0, result.timed.output)
                numpy.testing.assert_allclose(result.subject_to_target[:3, :3],
                                              numpy.array(record["subject_to_target"])[:3, :3], atol=0.02)
                numpy.testing.assert_allclose(result.subject_to_target[:3, 3],
                                              numpy.array(record["subject_to_target"])[:3, 3], atol=1.0)


if __name__ == "__main__":
    unittest.main()
