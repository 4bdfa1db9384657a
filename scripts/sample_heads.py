#!/usr/bin/env python3
"""Makes sample heads with a known answer for the tests and benchmarks.

  sample_heads.py colin OUTSTEM        Colin27 as an int16 ANALYZE pair (code RAS) plus OUTSTEM.json
  sample_heads.py icbm OUTSTEM         ICBM152 the same way
  sample_heads.py truth colin|icbm     prints the truth record (landmarks, grid) of an unmoved head
  sample_heads.py named NAME OUTSTEM   a head of the catalogue (colin, icbm or a named moved copy)
  sample_heads.py move --source colin --seed 1 [...] OUTSTEM   a rigidly moved copy plus its truth
  sample_heads.py compare-transform --truth OUTSTEM.json --result OUTPUT.txt [--tolerance MM]

The transform convention is stated once, in sampleheads/frames.py (CONVENTION), and quoted in every OUTSTEM.json.
"""
import argparse
import os
import sys

SYSTEM_PYTHON = "/usr/bin/python3"
try:
    import nibabel  # noqa: F401 -- only probes that the Debian packages are importable
except ImportError:
    # Debian's python3-nibabel, -numpy and -scipy belong to the system interpreter; a python3 found earlier on
    # PATH (pyenv, a virtual environment) lacks them, so run this script again under the system one.
    if os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON) and os.path.exists(SYSTEM_PYTHON):
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, *sys.argv])
    raise

from sampleheads import analyze_files, catalogue, sources, truth


def write_source_head(name, stem):
    head = sources.load_source_head(name)
    analyze_files.write_analyze_pair(stem, head.voxels, head.voxel_size, truth.unmoved_truth(name, head))


def print_truth(name):
    head = sources.load_source_head(name)
    sys.stdout.write(analyze_files.truth_as_json(truth.unmoved_truth(name, head)))


def write_named_head(name, stem):
    if name in sources.SOURCE_NAMES:
        return write_source_head(name, stem)
    return main(["move", *catalogue.MOVED_COPIES[name], stem])


def print_catalogue():
    for name in catalogue.NAMES:
        print(name, " ".join(catalogue.MOVED_COPIES.get(name, ["(unmoved)"])))


def build_parser():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    for name in sources.SOURCE_NAMES:
        command = commands.add_parser(name, help=f"write the {name} head unmoved")
        command.add_argument("stem", metavar="OUTSTEM")
        command.set_defaults(run=lambda arguments, name=name: write_source_head(name, arguments.stem))
    command = commands.add_parser("truth", help="print the truth record of an unmoved head")
    command.add_argument("source", choices=sources.SOURCE_NAMES)
    command.set_defaults(run=lambda arguments: print_truth(arguments.source))
    command = commands.add_parser("named", help="write a head of the catalogue")
    command.add_argument("name", choices=catalogue.NAMES)
    command.add_argument("stem", metavar="OUTSTEM")
    command.set_defaults(run=lambda arguments: write_named_head(arguments.name, arguments.stem))
    command = commands.add_parser("catalogue", help="list the named heads")
    command.set_defaults(run=lambda arguments: print_catalogue())
    return parser


def main(argv=None):
    arguments = build_parser().parse_args(argv)
    return arguments.run(arguments) or 0


if __name__ == "__main__":
    sys.exit(main())
