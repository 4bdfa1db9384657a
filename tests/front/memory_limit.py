"""Whole runs under a range of address-space limits (as `ulimit -v` sets them).

Whatever the limit, a run either completes with the outputs of an unlimited run, or ends with status 1,
the out-of-memory message alone on standard output and no partial or temporary file in its output
folder: only outputs already written whole, never the transformation file, which is written last. The
limits span from too little to read one volume to enough for the whole run, so allocations fail in the
readers (the NIfTI library's included), the searches and the writers.
"""
import os
import resource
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
OUT_OF_MEMORY = "\nOut of memory: the volumes do not fit in the memory available.\n\n"
MIB = 1024 * 1024
# Address-space limits in MiB: below the smallest the binary's own libraries barely load; from the
# largest on, a run on two 1 mm heads completes.
LIMITS_MIB = [40, 70, 90, 98, 100, 102, 104, 106, 110, 115, 120, 124, 128, 131, 134, 137, 140, 145, 150, 160, 180,
              1024]
OUTPUTS = [("-qc", "run.png"), ("-subacpcres", "sub.nii.gz"), ("-trgacpc", "trg.nii")]


def sample_heads():
    """Colin27 as an ANALYZE pair and as a NIfTI file, so both readers meet the limit."""
    stem = sample_head_stem(SOURCE, BINARY, "colin")
    heads = os.path.dirname(stem)
    nifti = os.path.join(heads, "colin-memory-limit.nii.gz")
    if not os.path.exists(nifti):
        import nibabel
        import numpy
        image = nibabel.load(stem + ".hdr")
        nibabel.Nifti1Image(numpy.asanyarray(image.dataobj), numpy.diag([1.0, 1.0, 1.0, 1.0])).to_filename(nifti)
    return nifti, stem + ".hdr"


def run_tool(folder, limit_bytes=None):
    target, subject = sample_heads()
    arguments = [TOOL, "-m", MODEL, "-trg", target, "-sub", subject, "-suborient", "RAS",
                 "-o", os.path.join(folder, "out.txt")]
    for option, name in OUTPUTS:
        arguments += [option, os.path.join(folder, name)]

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (limit_bytes, limit_bytes))

    return subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                          preexec_fn=limit if limit_bytes else None)


def read(path):
    with open(path, "rb") as file:
        return file.read()


class MemoryLimit(unittest.TestCase):
    def test_a_run_short_of_memory_says_so_and_leaves_no_partial_file(self):
        unlimited = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, unlimited)
        done = run_tool(unlimited)
        self.assertEqual(done.returncode, 0, done.stdout)
        expected = {name: read(os.path.join(unlimited, name)) for name in os.listdir(unlimited)}
        ends = []
        for limit in LIMITS_MIB:
            with self.subTest(limit_mib=limit):
                folder = tempfile.mkdtemp()
                self.addCleanup(shutil.rmtree, folder)
                done = run_tool(folder, limit * MIB)
                ends.append(done.returncode)
                if done.returncode == 0:
                    self.assertEqual({name: read(os.path.join(folder, name)) for name in os.listdir(folder)},
                                     expected)
                else:
                    # Short of memory while writing, the outputs written before stay, each whole; the
                    # transformation file, always the last, is not there.
                    self.assertEqual((done.returncode, done.stdout), (1, OUT_OF_MEMORY))
                    present = {name: read(os.path.join(folder, name)) for name in os.listdir(folder)}
                    self.assertNotIn("out.txt", present)
                    for name, content in present.items():
                        self.assertEqual(content, expected.get(name), name)
        # The range must hold both ends, or it tests nothing.
        self.assertEqual((ends[0], ends[-1]), (1, 0))


if __name__ == "__main__":
    unittest.main()
