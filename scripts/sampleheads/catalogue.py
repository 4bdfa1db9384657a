"""Named sample heads that tests and benchmarks ask for by name: the unmoved source heads and moved copies.

A moved copy is listed as the command-line options of `sample_heads.py move` (without OUTSTEM).
"""
from . import sources

MOVED_COPIES = {}

NAMES = (*sources.SOURCE_NAMES, *MOVED_COPIES)
