"""Tests of scripts/annotation and the real-head loader on small synthetic volumes with a known answer."""
import pathlib
import sys
import tempfile
import unittest

import nibabel
import numpy

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts"))

from annotation import commissure_matching, landmark_table, plane_frame, symmetry_plane  # noqa: E402
from annotation.world_volume import WorldVolume  # noqa: E402
from sampleheads import real_heads  # noqa: E402


def rotation(axis, degrees):
    angle = numpy.radians(degrees)
    c, s = numpy.cos(angle), numpy.sin(angle)
    a, b = [n for n in range(3) if n != axis]
    turn = numpy.eye(3)
    turn[a, a], turn[a, b], turn[b, a], turn[b, b] = c, -s, s, c
    return turn


def blobs_volume(size, spacing, world_of_pattern, blobs):
    """Sum of Gaussian blobs (centre in pattern mm, sigma, height), on a grid centred on the world origin;
    world_of_pattern (3 x 3) turns the pattern's mm into world mm."""
    axis = (numpy.arange(size) - (size - 1) / 2.0) * spacing
    world = numpy.stack(numpy.meshgrid(axis, axis, axis, indexing="ij"), axis=-1)
    pattern = world @ world_of_pattern  # row vectors: pattern = R^T world
    values = numpy.zeros((size, size, size), dtype=numpy.float32)
    for centre, sigma, height in blobs:
        values += height * numpy.exp(-numpy.sum((pattern - centre) ** 2, axis=-1) / (2 * sigma ** 2))
    voxel_to_world = numpy.diag([spacing, spacing, spacing, 1.0])
    voxel_to_world[:3, 3] = -(size - 1) / 2.0 * spacing
    return WorldVolume(values, voxel_to_world)


# A head-like pattern mirror-symmetric about x = 0 only: blobs in pairs at +-x, and odd ones on the midline.
SYMMETRIC_BLOBS = [((0, 0, 0), 30, 1.0), ((0, 20, 10), 6, 1.5), ((0, -25, -5), 8, 1.2)] + [
    ((sign * x, y, z), sigma, height) for sign in (1, -1) for x, y, z, sigma, height in (
        (18, 10, 5, 7, 1.0), (25, -15, 15, 6, 0.8), (12, 30, -10, 5, 1.3), (30, 0, -20, 8, 0.9))]


class PlaneGeometryTest(unittest.TestCase):
    def test_reflection_fixes_the_plane_and_swaps_the_sides(self):
        normal = plane_frame.unit([1.0, 0.2, -0.1])
        offset = 3.0
        on_plane = plane_frame.project_onto_plane(numpy.array([5.0, -7.0, 2.0]), normal, offset)
        numpy.testing.assert_allclose(plane_frame.reflect_points(on_plane, normal, offset), on_plane, atol=1e-12)
        beside = on_plane + 4.0 * normal
        numpy.testing.assert_allclose(plane_frame.reflect_points(beside, normal, offset), on_plane - 4.0 * normal,
                                      atol=1e-12)

    def test_fit_plane_recovers_normal_offset_and_orients_it_to_the_right(self):
        normal = plane_frame.unit([-0.99, 0.05, 0.1])  # given pointing left: the fit turns it to the right
        basis = numpy.linalg.svd(normal[None, :])[2][1:]
        points = [-2.0 * normal + a * basis[0] + b * basis[1] for a in (-20, 0, 30) for b in (-10, 15)]
        fitted, offset, rms = plane_frame.fit_plane(points)
        numpy.testing.assert_allclose(fitted, -normal, atol=1e-12)
        self.assertAlmostEqual(offset, 2.0, places=12)
        self.assertAlmostEqual(rms, 0.0, places=12)

    def test_mid_sagittal_frame_puts_ac_ahead_and_pc_behind_on_its_y_axis(self):
        normal = plane_frame.unit([1.0, 0.1, 0.05])
        offset = -1.5
        ac = plane_frame.project_onto_plane(numpy.array([0.0, 5.0, -4.0]), normal, offset)
        pc = plane_frame.project_onto_plane(numpy.array([0.0, -22.0, -2.0]), normal, offset)
        frame = plane_frame.mid_sagittal_frame(normal, offset, ac, pc)
        half = numpy.linalg.norm(ac - pc) / 2.0
        numpy.testing.assert_allclose(plane_frame.to_frame(frame, ac), [0.0, half, 0.0], atol=1e-12)
        numpy.testing.assert_allclose(plane_frame.to_frame(frame, pc), [0.0, -half, 0.0], atol=1e-12)
        self.assertAlmostEqual(numpy.linalg.det(frame[:3, :3]), 1.0, places=12)  # right-handed, x to the right
        self.assertGreater(frame[2, 2], 0.9)  # z toward superior for a head that is not pitched much


class SymmetryPlaneTest(unittest.TestCase):
    def test_finds_a_tilted_plane_from_a_start_several_degrees_and_millimetres_off(self):
        # The pattern's plane x = 0 turned by 6 degrees about S and 4 about A, then seen from a start plane
        # that is the world's x = 2 mm: the fit must reach the turned plane, not stay at the start.
        turn = rotation(2, 6.0) @ rotation(1, 4.0)
        volume = blobs_volume(48, 3.0, turn, SYMMETRIC_BLOBS)
        true_normal = turn[:, 0]
        normal, offset, score = symmetry_plane.fit_symmetry_plane(volume, [1.0, 0.0, 0.0], 2.0, [0.0, 0.0, 0.0])
        self.assertLess(plane_frame.angle_between_normals_degrees(normal, true_normal), 0.5)
        self.assertLess(abs(offset), 0.3)
        self.assertGreater(score, 0.99)


class NeighbourhoodMatchingTest(unittest.TestCase):
    def test_finds_a_known_in_plane_shift_and_turn_of_the_landmark(self):
        # An asymmetric in-plane pattern about a landmark at the origin; the head is the same pattern with the
        # landmark moved by (0, 2.5, -1.5) mm and turned 5 degrees about x: the match must land on the moved
        # landmark (on the 0.5 mm grid) with the turn.
        blobs = [((0, 0, 0), 2.0, 1.0), ((0, 4, 3), 2.5, 0.7), ((0, -5, 1), 2.0, 0.5), ((0, 2, -6), 3.0, 0.9)]
        template = blobs_volume(40, 1.0, numpy.eye(3), blobs)
        moved = numpy.array([0.0, 2.5, -1.5])
        turn = rotation(0, 5.0)
        head = blobs_volume(40, 1.0, turn, [(numpy.asarray(c) + turn.T @ moved, s, h) for c, s, h in blobs])
        frame = numpy.eye(4)
        neighbourhood = commissure_matching.template_neighbourhood("t", "AC", template, frame, numpy.zeros(3))
        match = commissure_matching.best_match(head, frame, numpy.zeros(3), [neighbourhood], 4.0, 0.5,
                                               (-5.0, 0.0, 5.0))
        numpy.testing.assert_allclose(match.frame_point, moved, atol=1e-12)
        self.assertEqual(match.turn_degrees, 5.0)
        self.assertGreater(match.score, 0.99)


class LandmarkTableTest(unittest.TestCase):
    def test_uncertainty_adds_method_quantisation_and_half_spread_in_quadrature(self):
        cases = (("AC", 0.0, numpy.sqrt(1.21 + 1.0 / 3.0)), ("AC", 2.0, numpy.sqrt(1.21 + 1.0 / 3.0 + 1.0)),
                 ("PC", 1.0, numpy.sqrt(0.49 + 1.0 / 3.0 + 0.25)))
        for landmark, spread, expected in cases:
            self.assertAlmostEqual(landmark_table.uncertainty(landmark, spread), expected, places=12)


class RealHeadLoaderTest(unittest.TestCase):
    def test_landmarks_follow_the_voxels_from_a_psr_file_into_ras_order(self):
        # A PSR file (voxel axes toward P, S, R) with one bright voxel at a known world point: after loading,
        # the voxel at the AC index must be that bright voxel, and the PC one voxel index further toward A.
        shape = (10, 12, 8)
        affine = numpy.array([[0, 0, 2.0, -7.0], [-2.0, 0, 0, 9.0], [0, 2.0, 0, -11.0], [0, 0, 0, 1]])
        data = numpy.zeros(shape, dtype=numpy.uint8)
        data[3, 5, 6] = 200
        ac_world = affine[:3, :3] @ [3, 5, 6] + affine[:3, 3]
        pc_world = ac_world + [0.0, -2.0, 0.0]
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "head.nii.gz"
            nibabel.Nifti1Image(data, affine).to_filename(str(path))
            table = pathlib.Path(folder) / "table.tsv"
            columns = landmark_table.COLUMNS
            values = {"head": "IXI000-XX-0000", "status": "accepted"}
            values.update({f"AC_{a}": f"{v:.3f}" for a, v in zip("xyz", ac_world)})
            values.update({f"PC_{a}": f"{v:.3f}" for a, v in zip("xyz", pc_world)})
            table.write_text("# comment\n" + "\t".join(columns) + "\n" +
                             "\t".join(values.get(column, "") for column in columns) + "\n")
            head = real_heads.load_real_head("IXI000-XX-0000", table, path)
        ac = numpy.round(head.landmarks["AC"]).astype(int)
        self.assertEqual(head.voxels[tuple(ac)], 200 * 8)
        self.assertEqual(head.voxels.shape, (8, 10, 12))
        numpy.testing.assert_allclose(numpy.subtract(head.landmarks["AC"], head.landmarks["PC"]), [0, 1, 0], atol=1e-9)
        self.assertEqual(head.voxel_size, (2.0, 2.0, 2.0))


if __name__ == "__main__":
    unittest.main()
