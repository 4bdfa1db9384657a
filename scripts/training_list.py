#!/usr/bin/env python3
"""Writes the training list of tessaloid-train for the heads of models/training-landmarks.tsv.

  training_list.py FOLDER [--exclude NAME ...] [--weight NAME=N ...]

Every accepted head of the table (the templates Colin27 and ICBM152_2009 with their consensus landmarks, and the
reviewed real heads; rejected heads stay out) is written once into FOLDER/heads/ as an int16 ANALYZE pair in code
RAS (`sample_heads.py real`) and listed, in table order, with its AC and PC as voxel indices in
FOLDER/training-list.tsv. A head given a weight N is listed N times: each listing draws augmented copies of its own,
so that a kind of head that is few in number keeps its share of the mean templates.
"""
import argparse
import json
import pathlib
import subprocess
import sys

from system_python import SYSTEM_PYTHON, run_under_system_python  # noqa: E402

run_under_system_python()

from sampleheads import real_heads  # noqa: E402

SAMPLE_HEADS = pathlib.Path(__file__).resolve().parent / "sample_heads.py"


def list_line(stem, volume_name=None):
    """The list line of a sample head: its volume, orientation code and the AC and PC of its truth record."""
    truth = json.load(open(f"{stem}.json"))
    voxel = truth["landmarks_voxel"]
    return "\t".join([volume_name or f"{stem}.hdr", truth["orientation_code"]] +
                     [f"{v:.6f}" for v in voxel["AC"] + voxel["PC"]])


def write_head(heads_folder, name):
    """The head's stem in heads_folder, written when missing."""
    stem = heads_folder / name
    if not stem.with_suffix(".json").exists():
        subprocess.run([SYSTEM_PYTHON, str(SAMPLE_HEADS), "real", name, str(stem)], check=True,
                       stdout=subprocess.DEVNULL)
    return stem


def training_lines(heads_folder, names, weights):
    """List lines for the named heads, each repeated by its weight (default 1), volumes named relative to the list's
    folder, which is the parent of heads_folder."""
    lines = []
    for name in names:
        stem = write_head(heads_folder, name)
        lines += [list_line(stem, f"{heads_folder.name}/{name}.hdr")] * weights.get(name, 1)
    return lines


def parse_weight(text):
    name, _, count = text.partition("=")
    if not real_heads.is_table_head(name) or not count.isdigit() or int(count) < 1:
        raise argparse.ArgumentTypeError(f"{text}: expected HEAD=N, a head of the landmark table and N >= 1")
    return name, int(count)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder")
    parser.add_argument("--exclude", nargs="*", default=[], metavar="NAME")
    parser.add_argument("--weight", nargs="*", type=parse_weight, default=[], metavar="NAME=N")
    arguments = parser.parse_args()
    names = real_heads.table_head_names()
    unknown = [name for name in arguments.exclude if name not in names]
    if unknown:
        sys.exit(f"not accepted heads of the landmark table: {', '.join(unknown)}")
    folder = pathlib.Path(arguments.folder)
    heads = folder / "heads"
    heads.mkdir(parents=True, exist_ok=True)
    lines = training_lines(heads, [n for n in names if n not in arguments.exclude], dict(arguments.weight))
    (folder / "training-list.tsv").write_text("".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main()
