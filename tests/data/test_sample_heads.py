"""Tests of scripts/sample_heads.py and its package: the transform convention, the stored orientation, the truth
records and the transformation comparison. Synthetic volumes keep them fast; one test moves Colin27."""
import itertools
import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

import numpy
from scipy import ndimage

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = REPOSITORY / "scripts" / "sample_heads.py"
sys.path.insert(0, str(SCRIPT.parent))

from sampleheads import analyze_files, comparison, frames, moving, real_heads, sources  # noqa: E402

# Synthetic source: 72 x 84 x 66 mm at 1.5 mm, code RAS, with a Gaussian dot well off the centre.
SOURCE_DIMS = (48, 56, 44)
SOURCE_VOXEL = (1.5, 1.5, 1.5)
DOT_VOXEL = (30.0, 20.0, 28.0)


def gaussian_volume(dims, voxel_size, centres_voxel, sigmas_mm, peak=4000.0):
    """Sum of Gaussian blobs, int16, indexed [i, j, k]."""
    grid = numpy.meshgrid(*(numpy.arange(count, dtype=float) for count in dims), indexing="ij")
    total = numpy.zeros(dims)
    for centre, sigma in zip(centres_voxel, sigmas_mm):
        squared = sum(((index - c) * size) ** 2 for index, c, size in zip(grid, centre, voxel_size))
        total += peak * numpy.exp(-squared / (2 * sigma ** 2))
    return numpy.rint(total).astype(numpy.int16)


def dot_head():
    voxels = gaussian_volume(SOURCE_DIMS, SOURCE_VOXEL, [DOT_VOXEL], [2.0])
    return sources.Head(voxels=voxels, voxel_size=SOURCE_VOXEL, landmarks={"dot": DOT_VOXEL})


def centroid(voxels):
    """Intensity-weighted centre of a volume, in continuous voxel indices."""
    return numpy.array(ndimage.center_of_mass(voxels.astype(float)))


def interior_correlation(first, second, margin):
    inner = tuple(slice(margin, count - margin) for count in first.shape)
    return numpy.corrcoef(first[inner].ravel().astype(float), second[inner].ravel().astype(float))[0, 1]


def all_orientation_codes():
    for pairs in itertools.permutations(frames.LETTER_PAIRS):
        for letters in itertools.product(*pairs):
            yield "".join(letters)


class ConventionOfM(unittest.TestCase):
    def test_rotations_are_right_handed_and_applied_about_x_then_y_then_z(self):
        cases = [
            # (rx, ry, rz) degrees, point of the original (head-frame mm), its position in the copy
            ((0, 0, 90), (10, 0, 0), (0, 10, 0)),  # about S: right turns to anterior
            ((90, 0, 0), (0, 10, 0), (0, 0, 10)),  # about R: anterior turns to superior
            ((0, 90, 0), (0, 0, 10), (10, 0, 0)),  # about A: superior turns to right
            ((90, 0, 90), (0, 10, 0), (0, 0, 10)),  # x first (A -> S), then z leaves S alone
            ((90, 90, 0), (0, 10, 0), (10, 0, 0)),  # x first (A -> S), then y (S -> R)
        ]
        for angles, point, expected in cases:
            with self.subTest(angles=angles, point=point):
                motion = frames.head_motion(angles, (0, 0, 0))
                numpy.testing.assert_allclose(frames.apply(motion, point), expected, atol=1e-9)

    def test_shift_follows_the_rotation(self):
        motion = frames.head_motion((0, 0, 90), (1, 2, 3))
        numpy.testing.assert_allclose(frames.apply(motion, (10, 0, 0)), (1, 12, 3), atol=1e-9)


class MovingBackByTheInverse(unittest.TestCase):
    def test_moving_by_m_then_by_its_inverse_restores_the_volume(self):
        centres = [(20, 26, 20), (28, 30, 24), (24, 22, 18), (18, 32, 26)]
        voxels = gaussian_volume((40, 44, 36), (1.5, 1.5, 1.5), centres, [6.0, 4.0, 5.0, 4.5])
        original = sources.Head(voxels=voxels, voxel_size=(1.5, 1.5, 1.5), landmarks={})
        motion = frames.head_motion((10, -6, 14), (3, -4, 2))
        moved, _ = moving.move_head("synthetic", original, moving.MoveRequest(motion=motion))
        back, _ = moving.move_head("synthetic", sources.Head(voxels=moved, voxel_size=(1.5, 1.5, 1.5), landmarks={}),
                                   moving.MoveRequest(motion=numpy.linalg.inv(motion)))
        self.assertLess(interior_correlation(voxels, moved, margin=6), 0.9, "the move itself must change the volume")
        self.assertGreater(interior_correlation(voxels, back, margin=6), 0.995)
        self.assertLess(numpy.abs(back.astype(float) - voxels)[6:-6, 6:-6, 6:-6].mean(), 0.01 * voxels.max())


# code, voxel size (None: the source's), rotation (degrees), shift (mm), cut top (mm), cut bottom (mm), margin added
# at both ends of every axis (mm), dims
MOVE_CASES = [
    ("RAS", None, (0, 0, 0), (0, 0, 0), 0, 0, 0, (48, 56, 44)),
    ("LPI", None, (12, -8, 20), (4, -6, 3), 0, 0, 0, (48, 56, 44)),
    ("PIL", (1.0, 2.0, 1.25), (-10, 15, 5), (-3, 2, 5), 0, 0, 0, (84, 33, 58)),
    ("SAR", (2.0, 1.2, 1.7), (5, 5, -25), (0, 0, 0), 0, 0, 0, (33, 70, 42)),
    ("ILA", (1.5, 1.5, 1.5), (0, 0, 30), (2, 2, 2), 9, 0, 0, (38, 48, 56)),
    ("RAS", (1.5, 1.5, 1.5), (0, 0, 0), (0, 0, 0), 0, 12, 0, (48, 56, 36)),
    ("IRP", (1.1, 1.3, 0.9), (-6, 9, -12), (-5, 0, 4), 6, 0, 0, (55, 55, 93)),
    ("LPS", (1.5, 1.5, 1.5), (8, -4, 10), (3, 1, -2), 0, 0, 15, (68, 76, 64)),
    ("PSR", None, (-20, 6, 3), (0, 5, 0), 9, 0, 6, (64, 46, 56)),
]


class MovedDot(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.moves = []
        for code, voxel_size, rotate, shift, cut_top, cut_bottom, pad, dims in MOVE_CASES:
            request = moving.MoveRequest(motion=frames.head_motion(rotate, shift), orientation_code=code,
                                         voxel_size=voxel_size, cut_top_mm=cut_top, cut_bottom_mm=cut_bottom,
                                         pad_mm=pad)
            voxels, record = moving.move_head("synthetic", dot_head(), request)
            cls.moves.append((MOVE_CASES[len(cls.moves)], voxels, record))

    def test_copy_has_the_stated_grid(self):
        for case, voxels, record in self.moves:
            with self.subTest(case=case):
                self.assertEqual(voxels.shape, case[-1])
                self.assertEqual(tuple(record["dims"]), case[-1])
                self.assertEqual(record["orientation_code"], case[0])

    def test_dot_lands_on_the_voxel_the_truth_states(self):
        for case, voxels, record in self.moves:
            with self.subTest(case=case):
                error_mm = (centroid(voxels) - record["landmarks_voxel"]["dot"]) * record["voxel_size"]
                self.assertLess(numpy.linalg.norm(error_mm), 0.3)

    def test_subject_to_target_carries_the_dot_back_to_its_target_position(self):
        target_dot_mm = frames.apply(frames.centred_mm(SOURCE_DIMS, SOURCE_VOXEL), DOT_VOXEL)
        for case, voxels, record in self.moves:
            with self.subTest(case=case):
                subject_dot_mm = frames.apply(frames.centred_mm(record["dims"], record["voxel_size"]),
                                              centroid(voxels))
                found = frames.apply(numpy.array(record["subject_to_target"]), subject_dot_mm)
                self.assertLess(numpy.linalg.norm(found - target_dot_mm), 0.3)


# A ramp of 3 per mm to the right, 30 per mm to anterior and 300 per mm to superior tells the axes apart.
RAMP_STEPS = {"R": 3.0, "A": 30.0, "S": 300.0, "L": -3.0, "P": -30.0, "I": -300.0}
RAMP_DIMS = (12, 14, 10)


def ramp_head():
    head_mm = [numpy.arange(count) - (count - 1) / 2 for count in RAMP_DIMS]
    x, y, z = numpy.meshgrid(*head_mm, indexing="ij")
    voxels = numpy.rint(6000 + 3 * x + 30 * y + 300 * z).astype(numpy.int16)
    return sources.Head(voxels=voxels, voxel_size=(1.0, 1.0, 1.0), landmarks={})


class StoredOrientation(unittest.TestCase):
    def test_stored_axes_run_toward_the_letters_of_the_stated_code(self):
        ramp = ramp_head()
        with tempfile.TemporaryDirectory() as folder:
            for code in all_orientation_codes():
                with self.subTest(code=code):
                    voxels, record = moving.move_head("ramp", ramp, moving.MoveRequest(
                        motion=numpy.eye(4), orientation_code=code))
                    stem = pathlib.Path(folder) / code
                    analyze_files.write_analyze_pair(stem, voxels, record["voxel_size"], record)
                    # Read the file as the format lays it out: voxel (i, j, k) at i + nx * j + nx * ny * k.
                    header_dims = numpy.fromfile(f"{stem}.hdr", dtype="<i2", count=4, offset=40)[1:]
                    stored = numpy.fromfile(f"{stem}.img", dtype="<i2").reshape(header_dims, order="F")
                    stored_code = ""
                    for axis in range(3):
                        step = float(numpy.diff(stored.astype(float), axis=axis)[1:-1, 1:-1, 1:-1].mean())
                        stored_code += min(RAMP_STEPS, key=lambda letter: abs(RAMP_STEPS[letter] - step))
                    self.assertEqual(stored_code, code)
                    self.assertEqual(json.loads(pathlib.Path(f"{stem}.json").read_text())["orientation_code"], code)

    def test_cuts_remove_the_top_or_the_bottom_of_the_head(self):
        ramp = ramp_head()
        top, bottom = int(ramp.voxels.max()), int(ramp.voxels.min())  # superior end, inferior end
        cases = [
            # code, cut top (mm), cut bottom (mm), largest and smallest stored value
            ("RAS", 3, 0, top - 900, bottom),
            ("LPI", 3, 0, top - 900, bottom),
            ("RAS", 0, 2, top, bottom + 600),
            ("SLA", 0, 2, top, bottom + 600),
        ]
        for code, cut_top, cut_bottom, largest, smallest in cases:
            with self.subTest(code=code, cut_top=cut_top, cut_bottom=cut_bottom):
                voxels, _ = moving.move_head("ramp", ramp, moving.MoveRequest(
                    motion=numpy.eye(4), orientation_code=code, cut_top_mm=cut_top, cut_bottom_mm=cut_bottom))
                self.assertEqual((int(voxels.max()), int(voxels.min())), (largest, smallest))


class NoiseAndBias(unittest.TestCase):
    def setUp(self):
        self.flat = sources.Head(voxels=numpy.full((30, 34, 28), 1000, dtype=numpy.int16), voxel_size=(2, 2, 2),
                                 landmarks={})

    def move_flat(self, **options):
        return moving.move_head("flat", self.flat, moving.MoveRequest(motion=numpy.eye(4), **options))[0]

    def test_noise_has_the_requested_spread_and_follows_the_seed(self):
        first = self.move_flat(noise_fraction=0.05, seed=7)
        self.assertAlmostEqual(first.std(), 50, delta=3)
        self.assertAlmostEqual(first.mean(), 1000, delta=3)
        numpy.testing.assert_array_equal(first, self.move_flat(noise_fraction=0.05, seed=7))
        self.assertFalse(numpy.array_equal(first, self.move_flat(noise_fraction=0.05, seed=8)))

    def test_bias_is_smooth_and_spans_the_requested_fraction(self):
        gain = self.move_flat(bias_fraction=0.2, seed=3) / 1000.0
        self.assertLessEqual(gain.max(), 1.2 + 1e-3)
        self.assertGreaterEqual(gain.min(), 0.8 - 1e-3)
        self.assertGreater(numpy.abs(gain - 1).max(), 0.199)
        largest_step = max(numpy.abs(numpy.diff(gain, axis=axis)).max() for axis in range(3))
        self.assertLess(largest_step, 0.03)


def run_script(*arguments):
    return subprocess.run([sys.executable, str(SCRIPT), *map(str, arguments)], capture_output=True, text=True)


class MovedColin(unittest.TestCase):
    def test_anatomy_around_the_ac_matches_after_the_move(self):
        with tempfile.TemporaryDirectory() as folder:
            stem = pathlib.Path(folder) / "colin-moved"
            completed = run_script("move", "--source", "colin", "--seed", "1", "--rotate", "7", "-5", "12",
                                   "--shift", "4", "-6", "3", "--code", "LPI", "--voxel", "1.2", "1.1", "1.3",
                                   "--cut-bottom", "20", stem)
            self.assertEqual(completed.returncode, 0, completed.stderr)
            record = json.loads(pathlib.Path(f"{stem}.json").read_text())
            copy = numpy.fromfile(f"{stem}.img", dtype="<i2").reshape(record["dims"], order="F").astype(float)
        colin = sources.load_source_head("colin")
        # Offsets within 15 mm of the AC, in head-frame mm, and where they fall in either volume.
        offsets = comparison.ball_points(15.0, 1.5)
        head_to_copy_axes = numpy.linalg.inv(record["copy_voxel_to_head"])[:3, :3] @ numpy.array(record["M"])[:3, :3]
        at_original = numpy.array(colin.landmarks["AC"]) + offsets  # colin's voxels are 1 mm, axes RAS
        at_copy = numpy.array(record["landmarks_voxel"]["AC"]) + offsets @ head_to_copy_axes.T
        original_values = ndimage.map_coordinates(colin.voxels.astype(float), at_original.T, order=1)
        copy_values = ndimage.map_coordinates(copy, at_copy.T, order=1)
        self.assertGreater(numpy.corrcoef(original_values, copy_values)[0, 1], 0.97)


class RealScan(unittest.TestCase):
    def test_voxels_run_toward_r_a_s_and_the_marks_keep_their_anatomy(self):
        import nibabel
        head = sources.load_source_head("IXI015")
        image = nibabel.load(str(sources.source_file("IXI015")))
        raw = numpy.asarray(image.dataobj.get_unscaled()).astype(numpy.int16) * sources.INTENSITY_SCALE
        file_axes_toward_ras = [int(numpy.argmax(numpy.abs(image.affine[axis, :3]))) for axis in range(3)]
        self.assertEqual(head.voxels.shape, tuple(raw.shape[axis] for axis in file_axes_toward_ras))
        self.assertEqual(head.voxel_size, (2.0, 2.0, 2.0))
        # A whole voxel near the AC, found in the file through its own affine and in the head through the marks.
        world = numpy.array(sources.IXI_RECORDS["IXI015"]["AC"])
        for offset in ((0, 0, 0), (6, -10, 4), (-8, 12, 20)):
            with self.subTest(offset=offset):
                file_index = numpy.rint(numpy.linalg.solve(image.affine[:3, :3],
                                                           world + offset - image.affine[:3, 3])).astype(int)
                head_index = numpy.rint(numpy.array(head.landmarks["AC"]) + numpy.array(offset) / 2.0).astype(int)
                self.assertEqual(head.voxels[tuple(head_index)], raw[tuple(file_index)])


class TableTemplate(unittest.TestCase):
    def test_colin27_row_is_the_colin_head_with_its_consensus_landmarks_as_voxels(self):
        table_head = real_heads.load_real_head("Colin27")
        colin = sources.load_source_head("colin")
        numpy.testing.assert_array_equal(table_head.voxels, colin.voxels)
        self.assertEqual(table_head.voxel_size, (1.0, 1.0, 1.0))
        # The consensus in world mm of ch2.nii.gz, whose voxel (i, j, k) lies at (i - 90, j - 125, k - 71).
        numpy.testing.assert_allclose(table_head.landmarks["AC"], (90.548, 130.008, 66.143), atol=1e-9)
        numpy.testing.assert_allclose(table_head.landmarks["PC"], (90.319, 102.765, 68.272), atol=1e-9)

    def test_only_accepted_heads_are_listed_and_the_rejected_one_is_not(self):
        accepted = real_heads.table_head_names()
        self.assertEqual(accepted[:2], ["Colin27", "ICBM152_2009"])
        self.assertNotIn("IXI257-HH-1724", accepted)
        self.assertEqual(real_heads.table_head_names("rejected"), ["IXI257-HH-1724"])
        self.assertEqual(len(real_heads.real_head_names()), len(accepted) - 2)


class CompareTransform(unittest.TestCase):
    TRUE = frames.head_motion((4, -3, 9), (2, 5, -1))

    def run_comparison(self, found, tolerance):
        with tempfile.TemporaryDirectory() as folder:
            truth_path, result_path = pathlib.Path(folder) / "truth.json", pathlib.Path(folder) / "result.txt"
            truth_path.write_text(json.dumps({"subject_to_target": self.TRUE.tolist()}))
            rows = "".join("".join(f"{value:f}\t" for value in row) + "\n" for row in found)
            result_path.write_text("# tessaloid output\n\n# t to ACPC transformation:\n# 1.000000\t0.000000\t\n"
                                   "\n# s to t transformation:\n" + rows)
            return run_script("compare-transform", "--truth", truth_path, "--result", result_path,
                              "--tolerance", tolerance)

    def test_reports_mean_and_max_displacement_and_fails_above_the_tolerance(self):
        shift_1mm = frames.head_motion((0, 0, 0), (1, 0, 0))
        turn_2deg = frames.head_motion((0, 0, 2), (0, 0, 0))  # about the target centre: 60 mm * 2 sin(1 deg)
        cases = [
            # found transformation, tolerance, exit status, mean and max in the printed line
            (self.TRUE, 0.01, 0, "mean displacement 0.000 mm, max displacement 0.000 mm"),
            (shift_1mm @ self.TRUE, 2, 0, "mean displacement 1.000 mm, max displacement 1.000 mm"),
            (shift_1mm @ self.TRUE, 0.5, 1, "max displacement 1.000 mm"),
            (turn_2deg @ self.TRUE, 2, 1, "max displacement 2.094 mm"),
        ]
        for found, tolerance, status, printed in cases:
            with self.subTest(printed=printed, tolerance=tolerance):
                completed = self.run_comparison(found, tolerance)
                self.assertEqual(completed.returncode, status, completed.stdout + completed.stderr)
                self.assertIn(printed, completed.stdout)

    def test_refuses_a_result_without_four_rows(self):
        completed = self.run_comparison(self.TRUE[:3], 2)
        self.assertNotEqual(completed.returncode, 0)
        self.assertIn("four rows", completed.stderr)


if __name__ == "__main__":
    unittest.main()
