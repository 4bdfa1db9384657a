"""The annotated head data: the template heads' consensus landmarks and the real heads' approximate ones.

The data folder is the repository's data/, or $TESSALOID_HEAD_DATA. It holds
afids_landmarks.csv (the multi-rater consensus of Colin27 and ICBM152, world RAS mm of the files we use) and
ixi/ (the real heads, NIfTI, with landmarks.json carried over by registration: a start only).
"""
import csv
import json

import numpy
from sampleheads.sources import head_data_folder

from .plane_frame import fit_plane

CONSENSUS_NAMES = {"colin": "colin27_ch2", "icbm": "icbm152_2009_mni152"}


def consensus_landmarks(template):
    """{"AC", "PC": world mm, "normal", "offset", "rms"} of a template ("colin" or "icbm"); the plane is fitted
    through the consensus's midline fiducials."""
    rows = [row for row in csv.DictReader(open(head_data_folder() / "afids_landmarks.csv"))
            if row["head"] == CONSENSUS_NAMES[template]]
    if not rows:
        raise SystemExit(f"{head_data_folder() / 'afids_landmarks.csv'}: no rows for {CONSENSUS_NAMES[template]}")

    def point(row):
        return numpy.array([float(row[axis]) for axis in ("x_ras_mm", "y_ras_mm", "z_ras_mm")])

    by_label = {row["label"]: point(row) for row in rows}
    normal, offset, rms = fit_plane([point(row) for row in rows if row["midline"] == "yes"])
    return {"AC": by_label["AC"], "PC": by_label["PC"], "normal": normal, "offset": offset, "rms": rms}


def real_heads():
    """{head name: {"file": path, "AC", "PC": world mm, "normal", "offset"}} of the approximate landmarks."""
    folder = head_data_folder() / "ixi"
    heads = json.load(open(folder / "landmarks.json"))["heads"]
    return {name: {"file": folder / entry["file"], "AC": numpy.array(entry["AC"]), "PC": numpy.array(entry["PC"]),
                   "normal": numpy.array(entry["msp_normal"]), "offset": float(entry["msp_offset"])}
            for name, entry in sorted(heads.items())}
