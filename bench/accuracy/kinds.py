#!/usr/bin/env python3
"""How the per-volume command fares on each kind of scan that is not an adult whole head: the children's brains of
data/children (by age band) and the adult brains without skull of data/brains. Each scan runs once with the
command's defaults; a result is right when its AC and PC both lie within 2 mm of the folder's landmarks.tsv, and
is counted as right or wrong, flagged for review or not. Scans without marks (commissures that cannot be told)
count only as flagged or not.

  kinds.py --program build/tessaloid-acpc --model models/T1acpc.mdl [--mended-headers] [--report OUT.md]

--mended-headers runs copies whose headers are turned half a turn about the vertical where landmarks.tsv says the
head faces backwards in its header, to show what the scans give with right headers (needs python3-nibabel).
"""
import argparse
import json
import math
import pathlib
import subprocess
import sys
import tempfile

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
FOLDERS = [REPOSITORY / "data" / "children", REPOSITORY / "data" / "brains"]
RIGHT_WITHIN_MM = 2.0


def read_marks(folder):
    """The rows of a folder's landmarks.tsv, as dictionaries."""
    lines = [line.rstrip("\n") for line in open(folder / "landmarks.tsv") if not line.startswith("#")]
    header = lines[0].split("\t")
    return [dict(zip(header, line.split("\t"))) for line in lines[1:] if line]


def band(age):
    if age == "adult":
        return "adult brains without skull"
    return "children, 12 months or older" if int(age) >= 12 else "children, under 12 months"


def mended_copy(scan, folder):
    """A copy of the scan whose header is turned half a turn about the vertical (x and y of the world negated)."""
    import nibabel
    import numpy
    image = nibabel.load(str(scan))
    affine = numpy.diag([-1.0, -1.0, 1.0, 1.0]) @ image.affine
    copy = nibabel.Nifti1Image(numpy.asarray(image.dataobj), affine, image.header)
    copy.set_sform(affine, 1)
    copy.set_qform(affine, 1)
    path = pathlib.Path(folder) / scan.name
    nibabel.save(copy, str(path))
    return path


def run_scan(program, model, scan, work):
    prefix = pathlib.Path(work) / scan.name.split(".nii")[0]
    completed = subprocess.run([program, str(scan), "-m", model, "-o", str(prefix), "-landmarks"],
                               capture_output=True, text=True)
    if completed.returncode != 0:
        sys.exit(f"kinds.py: {program} failed on {scan}: {completed.stderr.strip()}")
    return json.load(open(f"{prefix}_landmarks.json"))["volumes"][0]


def error_mm(volume, row, landmark):
    found = volume["landmarks"][landmark]["voxel"]
    sizes = volume["grid"]["voxelSizeMm"]
    marked = [float(row[f"{landmark}_{axis}"]) for axis in "ijk"]
    return math.sqrt(sum(((f - m) * s) ** 2 for f, m, s in zip(found, marked, sizes)))


def outcome(volume, row):
    flagged = volume["confidence"]["needsReview"]
    if row["status"] != "accepted":
        return ("unmarked, flagged" if flagged else "unmarked, not flagged"), None
    worst = max(error_mm(volume, row, "AC"), error_mm(volume, row, "PC"))
    right = worst <= RIGHT_WITHIN_MM
    return f"{'right' if right else 'wrong'}, {'flagged' if flagged else 'not flagged'}", worst


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--model", required=True)
    parser.add_argument("--mended-headers", action="store_true")
    parser.add_argument("--report")
    arguments = parser.parse_args()
    scans, counts = [], {}
    with tempfile.TemporaryDirectory() as work:
        for folder in FOLDERS:
            for row in read_marks(folder):
                scan = folder / row["scan"]
                if arguments.mended_headers and row["header_facing"] == "backwards":
                    scan = mended_copy(scan, work)
                volume = run_scan(arguments.program, arguments.model, scan, work)
                kind, worst = outcome(volume, row)
                counts.setdefault(band(row["age_months"]), {}).setdefault(kind, 0)
                counts[band(row["age_months"])][kind] += 1
                reasons = "; ".join(reason.split(":")[0] for reason in volume["confidence"]["reasons"])
                scans.append(f"| {row['scan']} | {row['age_months']} | {row['header_facing']} | "
                             f"{volume['acpcDistanceMm']:.1f} | {volume['confidence']['value']:.2f} | "
                             f"{'–' if worst is None else f'{worst:.2f}'} | {kind} | {reasons} |")
    kinds = ["right, not flagged", "right, flagged", "wrong, flagged", "wrong, not flagged", "unmarked, flagged",
             "unmarked, not flagged"]
    lines = ["| kind | " + " | ".join(kinds) + " |", "|---|" + "---|" * len(kinds)]
    lines += [f"| {name} | " + " | ".join(str(found.get(kind, 0)) for kind in kinds) + " |"
              for name, found in counts.items()]
    lines += ["", "| scan | age (months) | header | AC-PC (mm) | confidence | larger error (mm) | outcome | reasons |",
              "|---|---|---|---|---|---|---|---|"] + scans
    text = "\n".join(lines) + "\n"
    print(text, end="")
    if arguments.report:
        pathlib.Path(arguments.report).write_text(text)


if __name__ == "__main__":
    main()
