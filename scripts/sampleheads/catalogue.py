"""Named sample heads that tests and benchmarks ask for by name: the unmoved source heads and moved copies.

A moved copy is listed as the options of `sample_heads.py move` (without OUTSTEM). Never change an entry: its name
is a cache key of generated files; add a new name instead.
"""
from . import sources

MOVED_COPIES = {
    # Moved only: the plain case.
    "colin-tilted": ["--source", "colin", "--seed", "1", "--rotate", "6", "-4", "8", "--shift", "5", "-7", "3"],
    # Another handedness (LPI), coarser voxels, noise and bias.
    "colin-lpi-noisy": ["--source", "colin", "--seed", "2", "--rotate", "-5", "3", "-6", "--shift", "-4", "6", "-2",
                        "--code", "LPI", "--voxel", "1.2", "1.2", "1.2", "--noise", "0.03", "--bias", "0.15"],
    # Stored in the working orientation with unequal voxels and the chin cut away.
    "colin-pil-cut": ["--source", "colin", "--seed", "3", "--rotate", "3", "8", "-4", "--code", "PIL",
                      "--voxel", "0.9", "1.1", "1.4", "--cut-bottom", "30"],
    # The second anatomy.
    "icbm-tilted": ["--source", "icbm", "--seed", "4", "--rotate", "-7", "5", "10", "--shift", "3", "4", "-5"],
    "icbm-asr-cut": ["--source", "icbm", "--seed", "5", "--rotate", "4", "-6", "-3", "--code", "ASR",
                     "--voxel", "1", "1", "1", "--cut-top", "15", "--noise", "0.02"],
}

NAMES = (*sources.SOURCE_NAMES, *MOVED_COPIES)
