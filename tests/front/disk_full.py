"""Whole runs whose outputs land on a file system that fills up during the run, is read-only, or vanishes.

Each case mounts a small tmpfs, leaves a set number of pages free and runs the tool on Colin27 with one
more output than the transformation file. The write that meets the full disk must name its file and the
reason, end the run with status 1, leave no partial or temporary file, and leave the earlier content of
the output files untouched; once space is freed, the same command completes with the outputs of a run
on a roomy disk. Mounting needs root: elsewhere the test is skipped (exit status 77); as root, a mount that
fails is a failure of the test, never a skip.
"""
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("TESSALOID_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "../..")))
BINARY = os.environ.get("TESSALOID_BINARY_DIR", os.path.join(SOURCE, "build"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
from sample_head_cache import sample_head_stem  # noqa: E402
TOOL = os.path.join(BINARY, "tessaloid")
MODEL = os.path.join(SOURCE, "models", "T1acpc.mdl")
PAGE = 4096
EARLIER = b"earlier content\n"
FULL = ": No space left on device, aborting ...\n"


def sample_colin():
    return sample_head_stem(SOURCE, BINARY, "colin") + ".hdr"


def exit_unless_root():
    """Ends the run with status 77, which ctest counts as skipped, when it cannot mount: only root can."""
    if os.geteuid() != 0:
        print("skipped: mounting a small tmpfs needs root")
        sys.exit(77)


def mount_tmpfs(folder, size_bytes):
    """Mounts a tmpfs of that size on folder. The run has root rights, so a mount that fails is a fault of this
    machine that the test must not pass over: AssertionError with mount's own words."""
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % size_bytes, "tmpfs", folder],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise AssertionError(f"could not mount a tmpfs of {size_bytes} bytes on {folder}: {done.stderr.strip()}")


@contextlib.contextmanager
def mounted(size_bytes):
    """A folder holding a tmpfs of that size, unmounted (and its memory given back) on leaving."""
    folder = tempfile.mkdtemp()
    try:
        mount_tmpfs(folder, size_bytes)
    except AssertionError:
        os.rmdir(folder)
        raise
    try:
        yield folder
    finally:
        subprocess.run(["umount", folder], check=True)
        os.rmdir(folder)


def leave_free(folder, pages):
    """Fills the file system of folder until exactly `pages` pages stay free; returns the filler's path."""
    reserve = os.path.join(folder, "reserve")
    with open(reserve, "wb") as file:
        file.write(b"\0" * (pages * PAGE))
    filler = os.path.join(folder, "filler")
    chunk = b"\0" * PAGE
    with open(filler, "wb", buffering=0) as file:
        try:
            while True:
                file.write(chunk)
        except OSError:
            pass
    os.remove(reserve)
    return filler


def run_tool(head, folder, outputs, extra=()):
    arguments = [TOOL, "-m", MODEL, "-trg", head, "-sub", head, "-trgorient", "RAS", "-suborient", "RAS",
                 "-o", os.path.join(folder, "out.txt")] + list(extra)
    for option, name in outputs:
        arguments += [option, os.path.join(folder, name)]
    return subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)


def read(path):
    with open(path, "rb") as file:
        return file.read()


# name, output options, pages left free, the file whose write fails, the files complete before it.
# The picture is written before the landmark report and both before the images; the transformation
# file is always last. Byte sizes: the picture about 157 kB, the report about 7 kB, the 1 mm AC-PC
# image 32 MB (.nii) or about 6 MB (.nii.gz).
CASES = [
    ("transformation file, disk full", [], 0, "out.txt", []),
    ("QC picture, disk full", [("-qc", "run.png")], 0, "run.png", []),
    ("landmark report after the complete picture", [("-qc", "run.png"), ("-landmarks", "run.json")],
     "picture+1", "run.json", ["run.png"]),
    ("markups after the report", [("-landmarks", "run.json"), ("-markups", "run.mrk.json")], 2, "run.mrk.json",
     ["run.json"]),
    ("NIfTI image, a part written", [("-subacpcres", "sub.nii")], 256, "sub.nii", []),
    ("compressed NIfTI image, a part written", [("-subacpcres", "sub.nii.gz")], 64, "sub.nii.gz", []),
    ("header-only NIfTI copy", [("-trgacpc", "trg.nii")], 16, "trg.nii", []),
]


class DiskFull(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.head = sample_colin()
        cls.nifti_head = os.path.join(BINARY, "sample-data", "colin-disk-full.nii")
        if not os.path.exists(cls.nifti_head):
            import nibabel
            import numpy
            image = nibabel.load(cls.head)
            nibabel.Nifti1Image(numpy.asanyarray(image.dataobj), numpy.diag([1.0, 1.0, 1.0, 1.0])).to_filename(
                cls.nifti_head)
        # Outputs of the same runs on a roomy disk, per input (the transformation file names its inputs).
        cls.roomy = tempfile.mkdtemp()
        cls.roomy_for = {cls.head: os.path.join(cls.roomy, "analyze"), cls.nifti_head: os.path.join(cls.roomy, "nifti")}
        runs = {cls.head: [[("-qc", "run.png"), ("-subacpcres", "sub.nii")], [("-subacpcres", "sub.nii.gz")]],
                cls.nifti_head: [[("-trgacpc", "trg.nii")]]}
        for head, folder in cls.roomy_for.items():
            os.mkdir(folder)
            for outputs in runs[head]:
                done = run_tool(head, folder, outputs)
                assert done.returncode == 0, done.stdout

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.roomy)

    def test_a_write_on_a_full_disk_fails_cleanly_and_a_rerun_completes(self):
        picture_pages = -(-os.path.getsize(os.path.join(self.roomy_for[self.head], "run.png")) // PAGE)
        for name, outputs, free, failing, complete_before in CASES:
            with self.subTest(name), mounted(48 * 1024 * 1024) as folder:
                head = self.nifti_head if failing == "trg.nii" else self.head
                # Every output not written before the failing one already holds the content of an earlier run.
                written = ["out.txt"] + [file for _, file in outputs]
                for file in set(written) - set(complete_before):
                    with open(os.path.join(folder, file), "wb") as handle:
                        handle.write(EARLIER)
                pages = picture_pages + 1 if free == "picture+1" else free
                filler = leave_free(folder, pages)
                done = run_tool(head, folder, outputs)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stdout, "\nError: could not write to " + os.path.join(folder, failing) + FULL)
                self.assertEqual(sorted(os.listdir(folder)), sorted(written + ["filler"]))
                for file in written:
                    content = read(os.path.join(folder, file))
                    if file in complete_before:
                        self.assertNotEqual(content, EARLIER, file)
                    else:
                        self.assertEqual(content, EARLIER, file)
                os.remove(filler)
                done = run_tool(head, folder, outputs)
                self.assertEqual(done.returncode, 0, done.stdout)
                self.assertEqual(sorted(os.listdir(folder)), sorted(written))
                for file in written:
                    if not file.endswith(".json"):  # the reports hold the run's timings
                        self.assertEqual(read(os.path.join(folder, file)), read(os.path.join(self.roomy_for[head], file)), file)

    def test_a_diagnostic_image_on_a_full_disk_fails_cleanly(self):
        # The -D images go beside the input, so the input sits on the small file system too.
        with mounted(48 * 1024 * 1024) as folder:
            head = os.path.join(folder, "colin.hdr")
            shutil.copy(self.head, head)
            shutil.copy(self.head[:-4] + ".img", head[:-4] + ".img")
            inputs = sorted(os.listdir(folder))
            # Half of the first image (the target's sagittal view, 128 kB) fits.
            filler = leave_free(folder, 16)
            done = run_tool(head, folder, [], ["-D"])
            self.assertEqual(done.returncode, 1)
            self.assertEqual(done.stdout, "\nError: could not write " + head + "_ACPC_sagittal.img" + FULL)
            self.assertEqual(sorted(os.listdir(folder)), sorted(inputs + ["filler"]))
            os.remove(filler)
            done = run_tool(head, folder, [], ["-D"])
            self.assertEqual(done.returncode, 0, done.stdout)
            self.assertEqual(len(os.listdir(folder)), len(inputs) + 5)

    def test_a_read_only_or_vanished_output_folder_fails_with_the_plain_message(self):
        # Read-only: the folder's file system is remounted read-only (root ignores permission bits).
        with mounted(1024 * 1024) as folder:
            out = os.path.join(folder, "out.txt")
            with open(out, "wb") as handle:
                handle.write(EARLIER)
            subprocess.run(["mount", "-o", "remount,ro", folder], check=True)
            done = run_tool(self.head, folder, [("-qc", "run.png")])
            self.assertEqual((done.returncode, done.stdout),
                             (1, "\nError: could not write to " + os.path.join(folder, "run.png") + ", aborting ...\n"))
            self.assertEqual(os.listdir(folder), ["out.txt"])
            self.assertEqual(read(out), EARLIER)
        # Vanished: the folder is removed while the volumes are estimated, a second or more before any write.
        parent = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, parent)
        folder = os.path.join(parent, "out")
        os.mkdir(folder)
        arguments = [TOOL, "-m", MODEL, "-trg", self.head, "-sub", self.head, "-trgorient", "RAS", "-suborient", "RAS",
                     "-o", os.path.join(folder, "out.txt")]
        with subprocess.Popen(arguments, stdout=subprocess.PIPE, text=True) as run:
            os.rmdir(folder)
            printed = run.stdout.read()
        self.assertEqual((run.returncode, printed),
                         (1, "\nError: could not write to " + os.path.join(folder, "out.txt") + ", aborting ...\n"))
        self.assertEqual(os.listdir(parent), [])


if __name__ == "__main__":
    exit_unless_root()
    unittest.main()
