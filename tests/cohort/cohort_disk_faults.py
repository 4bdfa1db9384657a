"""The cohort path on output folders that fill up, are read-only or vanish: the per-volume command and the BIDS app.

Each case puts the outputs on a small tmpfs. A write that fails must name its file and the reason, leave no partial
or temporary file, and end with the documented status; once the fault is gone, the same command completes with the
outputs of a run that never met it. Mounting needs root: elsewhere the test is skipped (exit status 77); as root,
a mount that fails is a failure of the test, never a skip.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ["TESSALOID_SOURCE_DIR"]
BINARY = os.environ["TESSALOID_BINARY_DIR"]
sys.path.insert(0, os.path.join(SOURCE, "tests", "front"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "cohort"))
from bids_app import make_two_scan_dataset, run_app, tree_digest  # noqa: E402
from disk_full import exit_unless_root, leave_free, mounted, sample_colin  # noqa: E402

ACPC = os.path.join(BINARY, "tessaloid-acpc")
MODEL = os.path.join(SOURCE, "models", "T1acpc.mdl")
OUTPUT_SUFFIXES = ["_acpc.txt", "_landmarks.json", "_markups.mrk.json", "_qc.png", "_acpc.nii.gz", "_acpcres.nii.gz",
                   "_itk.txt", "_flirt.mat"]


def run_acpc(head, prefix):
    return subprocess.run([ACPC, head, "-orient", "RAS", "-m", MODEL, "-o", prefix, "-all"], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)


def read(path):
    with open(path, "rb") as stream:
        return stream.read()


class AcpcCommand(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.head = sample_colin()
        cls.roomy = tempfile.mkdtemp()
        done = run_acpc(cls.head, os.path.join(cls.roomy, "scan"))
        assert done.returncode == 0, done.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.roomy)

    def test_a_full_disk_fails_cleanly_and_a_rerun_completes(self):
        for free_pages in (0, 40, 400):
            with self.subTest(free_pages=free_pages), mounted(64 * 1024 * 1024) as folder:
                filler = leave_free(folder, free_pages)
                done = run_acpc(self.head, os.path.join(folder, "scan"))
                self.assertEqual(done.returncode, 1, done.stderr)
                failed = re.fullmatch(r"\nError: could not write to " + re.escape(folder) +
                                      r"/(scan_[a-z_.]+): No space left on device, aborting \.\.\.\n", done.stderr)
                self.assertIsNotNone(failed, done.stderr)
                self.assertEqual(done.stdout, "")
                # What was written is whole; nothing else, no temporary file, is left.
                left = sorted(set(os.listdir(folder)) - {"filler"})
                self.assertNotIn(failed.group(1), left)
                for name in left:
                    self.assertIn(name[len("scan"):], OUTPUT_SUFFIXES, name)
                    if not name.endswith(".json"):  # the reports hold the run's timings
                        self.assertEqual(read(os.path.join(folder, name)), read(os.path.join(self.roomy, name)), name)
                os.remove(filler)
                done = run_acpc(self.head, os.path.join(folder, "scan"))
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(sorted(os.listdir(folder)), sorted("scan" + suffix for suffix in OUTPUT_SUFFIXES))

    def test_a_read_only_or_vanished_output_folder_fails_with_the_plain_message(self):
        with mounted(1024 * 1024) as folder:
            subprocess.run(["mount", "-o", "remount,ro", folder], check=True)
            done = run_acpc(self.head, os.path.join(folder, "scan"))
            self.assertEqual((done.returncode, done.stdout), (1, ""))
            self.assertRegex(done.stderr, r"^\nError: could not write to " + re.escape(folder) +
                             r"/scan_[a-z_.]+, aborting \.\.\.\n$")
            self.assertEqual(os.listdir(folder), [])
        parent = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, parent)
        folder = os.path.join(parent, "out")
        os.mkdir(folder)
        with subprocess.Popen([ACPC, self.head, "-orient", "RAS", "-m", MODEL, "-o", os.path.join(folder, "scan")],
                              stderr=subprocess.PIPE, text=True) as run:
            os.rmdir(folder)
            printed = run.stderr.read()
        self.assertEqual((run.returncode, printed),
                         (1, "\nError: could not write to " + os.path.join(folder, "scan_acpc.txt") + ", aborting ...\n"))
        self.assertEqual(os.listdir(parent), [])


class BidsApp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tessaloid-bids-disk-")
        cls.bids = make_two_scan_dataset(cls.folder)
        cls.reference = os.path.join(cls.folder, "reference")
        run_app(cls.bids, cls.reference, "participant")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_scans_that_meet_a_full_disk_fail_cleanly_and_a_rerun_completes(self):
        with mounted(64 * 1024 * 1024) as output:
            # Room for the dataset's own small files and the run records, not for a scan's images.
            filler = leave_free(output, 64)
            completed = run_app(self.bids, output, "participant", "-j", "1", check_status=1)
            self.assertIn("2 scans estimated, 0 already complete, 2 failed", completed.stdout)
            failures = [line for line in completed.stdout.splitlines() if line.startswith("failed: ")]
            self.assertEqual(len(failures), 2, completed.stdout)
            for line in failures:
                self.assertRegex(line, r"^failed: sub-icbm/anat/sub-icbm_[^:]*T1w.nii.gz: Error: could not write to "
                                       r"\S+: No space left on device, aborting \.\.\.$")
            self.assertNotIn("Traceback", completed.stderr)
            # No derivative of a scan is placed, and no staging folder is left.
            self.assertFalse(os.path.exists(os.path.join(output, "sub-icbm")))
            self.assertEqual(os.listdir(os.path.join(output, ".work")), ["locks"])
            os.remove(filler)
            completed = run_app(self.bids, output, "participant")
            self.assertIn("2 scans estimated, 0 already complete, 0 failed", completed.stdout)
            self.assertEqual(tree_digest(output), tree_digest(self.reference))


if __name__ == "__main__":
    exit_unless_root()
    unittest.main()
