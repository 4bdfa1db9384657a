"""The nipype interface in a small nipype workflow: two volumes estimated by AcpcEstimation nodes, their results
composed by a function node, and the composed file must be the pair tool's for the same two volumes.

Reads TESSALOID_SOURCE_DIR and TESSALOID_BINARY_DIR; the heads come from scripts/sample_heads.py, cached under
TESSALOID_BINARY_DIR/sample-data.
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
sys.path.insert(0, os.path.join(SOURCE, "src", "cohort"))
os.environ["PATH"] = BINARY + os.pathsep + os.environ["PATH"]

from nipype import Function, Node, Workflow  # noqa: E402

from tessaloid_cohort.nipype_interface import AcpcEstimation  # noqa: E402

MODEL = os.path.join(SOURCE, "models", "T1acpc.mdl")


def sample_head(name):
    stem = os.path.join(BINARY, "sample-data", name)
    if not os.path.exists(stem + ".hdr"):
        os.makedirs(os.path.dirname(stem), exist_ok=True)
        subprocess.run([sys.executable, os.path.join(SOURCE, "scripts", "sample_heads.py"), "named", name, stem],
                       check=True, stdout=subprocess.DEVNULL)
    return stem + ".hdr"


def compose(target_result, subject_result):
    import os
    import subprocess
    output = os.path.abspath("subject_to_target.txt")
    subprocess.run(["tessaloid-compose", "-trg", target_result, "-sub", subject_result, "-o", output], check=True)
    return output


class NipypeInterface(unittest.TestCase):
    def test_workflow_composes_the_pair_tools_file(self):
        folder = tempfile.mkdtemp(prefix="tessaloid-nipype-")
        target, subject = sample_head("colin"), sample_head("colin-lpi-noisy")
        workflow = Workflow(name="acpc_pair", base_dir=folder)
        # Outputs that no node takes are kept, so that the test can look at them.
        workflow.config["execution"] = {"remove_unnecessary_outputs": False}
        estimate_target = Node(AcpcEstimation(in_file=target, orientation="RAS", model=MODEL, all_outputs=False,
                                              header_only_image_wanted=True), name="target")
        estimate_subject = Node(AcpcEstimation(in_file=subject, orientation="LPI", model=MODEL, acpc_grid="64x4"),
                                name="subject")
        composition = Node(Function(input_names=["target_result", "subject_result"], output_names=["transformation"],
                                    function=compose), name="compose")
        workflow.connect([(estimate_target, composition, [("result_file", "target_result")]),
                          (estimate_subject, composition, [("result_file", "subject_result")])])
        graph = workflow.run()
        nodes = {node.name: node for node in graph.nodes()}
        subject_outputs = nodes["subject"].result.outputs
        for name in ["landmarks_file", "markups_file", "qc_picture", "resampled_image", "itk_transform",
                     "flirt_matrix"]:
            with self.subTest(output=name):
                self.assertTrue(os.path.isfile(getattr(subject_outputs, name)))
        # The header-only image only where asked for, with or without the other outputs.
        self.assertFalse(os.path.exists(os.path.join(folder, "acpc_pair", "subject", "volume_acpc.nii.gz")))
        self.assertTrue(os.path.isfile(nodes["target"].result.outputs.header_only_image))
        self.assertFalse(os.path.exists(os.path.join(folder, "acpc_pair", "target", "volume_landmarks.json")))
        # acpc_grid="64x4" reached the command: the resampled image is 64 voxels a side, each of 4 mm, in its header
        # and in its affine.
        resampled = nibabel.load(subject_outputs.resampled_image)
        self.assertEqual(resampled.shape, (64, 64, 64))
        self.assertEqual(resampled.header.get_zooms(), (4.0, 4.0, 4.0))
        numpy.testing.assert_array_equal(nibabel.affines.voxel_sizes(resampled.affine), [4.0, 4.0, 4.0])

        pair = os.path.join(folder, "pair.txt")
        # The per-volume command refines its landmarks by default, as the pair tool does with -refine.
        subprocess.run([os.path.join(BINARY, "tessaloid"), "-refine", "-m", MODEL, "-trg", target, "-trgorient", "RAS",
                        "-sub", subject, "-suborient", "LPI", "-o", pair], check=True, stdout=subprocess.DEVNULL)
        with open(pair, "rb") as expected, open(nodes["compose"].result.outputs.transformation, "rb") as composed:
            self.assertEqual(composed.read(), expected.read())


if __name__ == "__main__":
    unittest.main()
