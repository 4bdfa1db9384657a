"""Runs the built tessaloid on Colin27 and rigidly moved copies of it and checks the transformation file.

Reads TESSALOID_SOURCE_DIR and TESSALOID_BINARY_DIR. The heads come from scripts/sample_heads.py, cached under
TESSALOID_BINARY_DIR/sample-data (as the C++ tests' sample_heads.h does); the model is one that never saw Colin27,
tests/models/without-colin27.mdl (the default model's heads and options, Colin27 left out).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import nibabel
import numpy

SOURCE = os.environ.get("TESSALOID_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "../..")))
BINARY = os.environ.get("TESSALOID_BINARY_DIR", os.path.join(SOURCE, "build"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
from sample_head_cache import sample_head_stem  # noqa: E402
SAMPLE_HEADS = os.path.join(SOURCE, "scripts", "sample_heads.py")
MODEL = os.path.join(SOURCE, "tests", "models", "without-colin27.mdl")

# Largest displacement (mm) of points within 60 mm of the head centre between the found and the true
# subject-to-target transformation. Measured with the model above: 0.48 mm for colin-tilted (mean 0.41 mm). A
# one-slice disagreement between AC and PC across the mid-sagittal plane turns the result by about 2 degrees, 2 mm
# at 60 mm, and fails.
TOLERANCE_MM = 1.0


def sample_head(name):
    return sample_head_stem(SOURCE, BINARY, name)


def read_blocks(path):
    """The three 4x4 blocks of a transformation file: target, subject (comments) and the result."""
    blocks = []
    rows = []
    with open(path) as result_file:
        for line in result_file:
            if line.startswith("# ") and line.endswith("\t\n"):
                rows.append([float(v) for v in line[2:].split("\t")[:4]])
            elif line.endswith("\t\n"):
                rows.append([float(v) for v in line.split("\t")[:4]])
            if len(rows) == 4:
                blocks.append(numpy.array(rows))
                rows = []
    return blocks


class RunEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tool = os.path.join(BINARY, "tessaloid")
        cls.model = MODEL
        cls.folder = tempfile.mkdtemp(prefix="tessaloid-run-")
        # Links in a folder of our own, so that the diagnostic images (written beside the volume name) never
        # land in the shared sample cache.
        cls.heads = {}
        for name in ("colin", "colin-tilted"):
            stem = sample_head(name)
            for extension in (".hdr", ".img"):
                os.symlink(stem + extension, os.path.join(cls.folder, name + extension))
            cls.heads[name] = os.path.join(cls.folder, name + ".hdr")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def run_tool(self, target, subject, output, *options):
        return subprocess.run([self.tool, *options, "-m", self.model, "-trg", self.heads[target], "-sub",
                               self.heads[subject], "-trgorient", "RAS", "-suborient", "RAS", "-o", output],
                              capture_output=True, text=True)

    def result(self, target, subject, *options):
        output = os.path.join(self.folder, "%s-to-%s%s.txt" % (subject, target, "".join(options)))
        completed = self.run_tool(target, subject, output, *options)
        self.assertEqual(completed.returncode, 0, completed.stdout)
        return output, completed.stdout

    def test_moved_copy_matches_the_known_transformation(self):
        output, _ = self.result("colin", "colin-tilted")
        completed = subprocess.run([sys.executable, SAMPLE_HEADS, "compare-transform", "--truth",
                                    sample_head("colin-tilted") + ".json", "--result", output, "--tolerance",
                                    str(TOLERANCE_MM)], capture_output=True, text=True)
        print(completed.stdout.strip(), file=sys.stderr)
        self.assertEqual(completed.returncode, 0, completed.stdout)
        # Every block is orthonormal with the last row 0 0 0 1. AC-PC space has PIL axes, which are
        # left-handed, so a volume stored in RAS is mirrored into it; the two mirrors cancel in the result.
        blocks = read_blocks(output)
        for block, determinant in zip(blocks, (-1.0, -1.0, 1.0)):
            numpy.testing.assert_allclose(block[:3, :3] @ block[:3, :3].T, numpy.eye(3), atol=1e-5)
            self.assertAlmostEqual(numpy.linalg.det(block[:3, :3]), determinant, places=5)
            numpy.testing.assert_array_equal(block[3], [0, 0, 0, 1])

    def test_strict_run_ends_with_status_3_after_writing_when_a_result_needs_review(self):
        # Ranges beside a copy of the model that ask for an AC-PC distance no head has: every result needs review.
        model = os.path.join(self.folder, "strict.mdl")
        shutil.copyfile(self.model, model)
        with open(model + ".ranges", "w") as ranges:
            ranges.write("acpcDistanceMm 200 300 1\n")
        output = os.path.join(self.folder, "strict.txt")
        command = [self.tool, "-strict", "-m", model, "-trg", self.heads["colin"], "-trgorient", "RAS",
                   "-sub", self.heads["colin-tilted"], "-suborient", "RAS", "-o", output]
        completed = subprocess.run(command, capture_output=True, text=True)
        self.assertEqual(completed.returncode, 3, completed.stdout)
        lines = completed.stderr.splitlines()
        self.assertEqual([line.split(":")[0] for line in lines],
                         ["Confidence of " + self.heads["colin"], "Confidence of " + self.heads["colin-tilted"]])
        for line in lines:
            self.assertRegex(line, r": 0\.\d\d, needs review: AC-PC distance \d+\.\d mm is outside 200\u2013300 mm$")
        self.assertEqual(len(read_blocks(output)), 3)
        os.remove(output)
        completed = subprocess.run([word for word in command if word != "-strict"], capture_output=True, text=True)
        self.assertEqual((completed.returncode, completed.stderr), (0, ""))
        self.assertEqual(len(read_blocks(output)), 3)

    def test_the_target_against_itself_gives_the_identity(self):
        output, _ = self.result("colin", "colin")
        target, subject, result = read_blocks(output)
        numpy.testing.assert_array_equal(target, subject)
        numpy.testing.assert_allclose(result, numpy.eye(4), atol=2e-6)

    def test_exchanging_target_and_subject_gives_the_inverse(self):
        forward, _ = self.result("colin", "colin-tilted")
        backward, _ = self.result("colin-tilted", "colin")
        forward_blocks = read_blocks(forward)
        backward_blocks = read_blocks(backward)
        # Each volume's run does not depend on the other's.
        numpy.testing.assert_array_equal(forward_blocks[0], backward_blocks[1])
        numpy.testing.assert_array_equal(forward_blocks[1], backward_blocks[0])
        numpy.testing.assert_allclose(forward_blocks[2] @ backward_blocks[2], numpy.eye(4), atol=1e-4)

    def test_diagnostic_images_change_nothing_and_are_announced_in_order(self):
        plain, _ = self.result("colin", "colin-tilted")
        with_images, printed = self.result("colin", "colin-tilted", "-v", "-D")
        with open(plain) as first, open(with_images) as second:
            self.assertEqual(first.read(), second.read())
        target = self.heads["colin"]
        subject = self.heads["colin-tilted"]
        self.assertEqual(printed,
                         "\n----------------------tessaloid----------------------\n"
                         "Target volume: %s\nSubject volume: %s\nModel: %s\nOutput file: %s\n"
                         "Target volume orientation: RAS\nSubject volume orientation: RAS\n"
                         "\nWriting %s_ACPC_sagittal.img ...\n\nWriting %s_ACPC_axial.img ...\n"
                         "\nWriting %s_ACPC_sagittal.img ...\n\nWriting %s_ACPC_axial.img ...\n"
                         "\nWriting %s ...\n"
                         % (target, subject, self.model, with_images, target, target, subject, subject, with_images))
        with open(self.model, "rb") as model:
            nx_hr = int.from_bytes(model.read(4), "little")
            model.read(4)
            dx_hr = numpy.frombuffer(model.read(4), "<f4")[0]
        for volume in (target, subject):
            for view in ("sagittal", "axial"):
                image = nibabel.load("%s_ACPC_%s.hdr" % (volume, view))
                # The writer stores a fourth dimension of 1.
                self.assertEqual(image.shape[:3], (nx_hr, nx_hr, 1), volume + view)
                self.assertEqual(image.get_data_dtype(), numpy.int16)
                self.assertEqual(tuple(image.header.get_zooms())[:3], (dx_hr, dx_hr, dx_hr))
                self.assertGreater(numpy.asarray(image.dataobj).max(), 0, volume + view)

    def test_an_output_folder_that_does_not_exist_fails_after_both_volumes(self):
        output = os.path.join(self.folder, "missing", "out.txt")
        completed = self.run_tool("colin", "colin", output)
        self.assertEqual(completed.returncode, 1)
        self.assertEqual(completed.stdout, "\nError: could not write to %s, aborting ...\n" % output)
        self.assertFalse(os.path.exists(os.path.dirname(output)))


if __name__ == "__main__":
    unittest.main()
