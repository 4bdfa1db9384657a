"""The named heads of scripts/sample_heads.py as ANALYZE pairs, made once and kept under
TESSALOID_BINARY_DIR/sample-data, where the C++ tests' sample_heads.h keeps them too."""
import os
import subprocess
import sys


def sample_head_stem(source_dir, binary_dir, name):
    """The stem (without ".hdr") of the named head, made by the sample-head script when it is missing."""
    samples = os.path.join(binary_dir, "sample-data")
    stem = os.path.join(samples, name)
    if not os.path.exists(stem + ".hdr"):
        os.makedirs(samples, exist_ok=True)
        subprocess.run([sys.executable, os.path.join(source_dir, "scripts", "sample_heads.py"), "named", name, stem],
                       check=True, stdout=subprocess.DEVNULL)
    return stem
