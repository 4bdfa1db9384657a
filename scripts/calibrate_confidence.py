#!/usr/bin/env python3
"""The ranges beside a landmark model (MODEL.ranges), and how well the confidence they give tells wrong results.

  calibrate_confidence.py --measure DIR --label LABEL --ranges OUT   writes the ranges from the leave-heads-out runs
  calibrate_confidence.py --measure DIR --label LABEL --check RANGES [--plot PNG]
                                                                     reports the confidence against the error
  calibrate_confidence.py --bundled CACHE [--model MODEL]            the same for the bundled moved copies of the
                                                                     catalogue (scripts/sampleheads/catalogue.py)

DIR and LABEL are those of scripts/measure_real_heads.py: its fold models (LABEL-foldN.mdl) and the moved copies of
the heads each left out. Every copy is run once with `tessaloid-acpc -landmarks` (refined landmarks, the per-volume
command's default) with the model that never saw its head. The ranges: the AC-PC distances of the accepted heads of
models/training-landmarks.tsv, widened to the usual adult 23-32 mm, with a margin of 2 mm; for the AC, PC and RP scores and the plane's reflection correlation,
the median of the correct results (AC and PC within 5 mm) as the typical level, and as the edge of review their
lowest less half its way to the median; for the RP's offset from its place between the AC and PC, which is better
the smaller it is, the median and the largest plus half its way from the median. With --check the ranges are put beside each fold model first, and the report counts the gross errors
flagged "needs review" (all should be) and the correct results flagged (as few as possible).
"""
import argparse
import json
import math
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile

from system_python import run_under_system_python  # noqa: E402

run_under_system_python()

from measure_real_heads import GROSS_MM  # noqa: E402
from sampleheads import catalogue, real_heads  # noqa: E402

REPOSITORY_ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPOSITORY_ROOT / "src" / "cohort"))
from tessaloid_cohort.schema import LANDMARKS_SUFFIX  # noqa: E402
MARGIN_MM = 2.0
# The usual adult range, which the distances of the training heads only narrow if they lie within it.
ADULT_MM = (23.0, 32.0)


def run_copy(command, model, stem, scratch):
    """The landmark report's volume entry and the AC and PC errors (mm) of one copy, or None when the run failed."""
    truth = json.load(open(f"{stem}.json"))
    prefix = scratch / stem.name
    completed = subprocess.run([command, f"{stem}.hdr", "-orient", truth["orientation_code"], "-m", str(model),
                                "-o", str(prefix), "-landmarks"], capture_output=True, text=True)
    if completed.returncode != 0:
        return None
    report = json.load(open(f"{prefix}{LANDMARKS_SUFFIX}"))
    volume = report["volumes"][0]
    size = truth.get("voxel_size") or volume["grid"]["voxelSizeMm"]
    errors = [math.dist([v * s for v, s in zip(volume["landmarks"][name]["voxel"], size)],
                        [v * s for v, s in zip(truth["landmarks_voxel"][name], size)]) for name in ("AC", "PC")]
    return measures(volume, report["model"]["tail"]), volume["confidence"], errors


def runs(measure, label, command):
    rows = json.load(open(measure / f"results-{label}.json"))
    found = []
    with tempfile.TemporaryDirectory() as scratch:
        for row in rows:
            result = run_copy(command, measure / f"{label}-fold{row['fold']}.mdl", measure / "heads" / row["volume"],
                              pathlib.Path(scratch))
            found.append({**row, "result": result})
    return found


def rp_offset_mm(volume, tail):
    """The RP's distance from the point where the model places it between the AC and PC (as the tool measures it)."""
    ac, pc, rp = (volume["landmarks"][name]["acpcMm"] for name in ("AC", "PC", "RP"))
    before, after = abs(tail["ACalong"]), math.hypot(*tail["PCoffset"])
    share = before / (before + after) if before + after > 0 else 0.5
    return math.dist(rp, [a + share * (p - a) for a, p in zip(ac, pc)])


def measures(volume, tail):
    chosen = volume["detection"]["chosen"]
    return {"acScore": chosen["acScore"], "pcScore": chosen["pcScore"], "rpScore": chosen["rpScore"],
            "planeCorrelation": volume["midSagittalPlane"]["reflectionCorrelation"],
            "acpcDistanceMm": volume["acpcDistanceMm"], "rpOffsetMm": rp_offset_mm(volume, tail)}


def table_distances():
    rows = real_heads._table_rows()
    distances = []
    for name in real_heads.table_head_names():
        row = rows[name]
        ac = [float(row[f"AC_{axis}"]) for axis in "xyz"]
        pc = [float(row[f"PC_{axis}"]) for axis in "xyz"]
        distances.append(math.dist(ac, pc))
    return distances


def bundled_runs(cache, model, command):
    """The catalogue's moved copies, made in cache when missing, each run once with the model."""
    found = []
    with tempfile.TemporaryDirectory() as scratch:
        for name in catalogue.MOVED_COPIES:
            stem = pathlib.Path(cache) / name
            if not stem.with_suffix(".hdr").exists():
                subprocess.run([sys.executable, str(REPOSITORY_ROOT / "scripts" / "sample_heads.py"), "named", name,
                                str(stem)], check=True, stdout=subprocess.DEVNULL)
            found.append({"volume": name, "result": run_copy(command, model, stem, pathlib.Path(scratch))})
    return found


def write_ranges(found, path):
    correct = [row["result"][0] for row in found if row["result"] and max(row["result"][2]) <= GROSS_MM]
    distances = table_distances()
    lines = ["# Ranges of the landmark model beside this file, by which tessaloid judges each result (README,",
             "# 'Confidence and review'); written by scripts/calibrate_confidence.py from the accepted heads of",
             f"# models/training-landmarks.tsv and {len(correct)} correct leave-heads-out results.",
             f"acpcDistanceMm {min(math.floor(min(distances) * 10) / 10, ADULT_MM[0]):.1f} "
             f"{max(math.ceil(max(distances) * 10) / 10, ADULT_MM[1]):.1f} {MARGIN_MM:.1f}"]
    for name, scale in (("acScore", 1), ("pcScore", 1), ("rpScore", 1), ("planeCorrelation", 1000)):
        values = [entry[name] for entry in correct]
        lowest, typical = min(values), statistics.median(values)
        # The edge lies below the lowest correct result by half its way to the median, so that a new correct
        # result a little below the ones measured is not flagged; rounded down, so that none of them is.
        edge = math.floor((lowest - (typical - lowest) / 2) * scale) / scale
        lines.append(f"{name} {edge:g} {round(typical * scale) / scale:g}")
    # The RP offset is better the smaller it is: the edge lies above the largest correct offset by half its way
    # from the median, rounded up.
    offsets = [entry["rpOffsetMm"] for entry in correct]
    largest, typical = max(offsets), statistics.median(offsets)
    lines.append(f"rpOffsetMm {round(typical, 1):g} {math.ceil((largest + (largest - typical) / 2) * 10) / 10:g}")
    pathlib.Path(path).write_text("\n".join(lines) + "\n")
    print("\n".join(lines))


def check(found, ranges, measure, label):
    flagged_gross, gross, flagged_correct, correct, failed = [], [], [], [], []
    for row in found:
        if row["result"] is None:
            failed.append(row["volume"])
            continue
        measured, confidence, errors = row["result"]
        is_gross = max(errors) > GROSS_MM
        (gross if is_gross else correct).append(row["volume"])
        if confidence["needsReview"]:
            (flagged_gross if is_gross else flagged_correct).append(row["volume"])
        print(f"{row['volume']}: AC {errors[0]:.2f} PC {errors[1]:.2f} mm, confidence {confidence['value']:.2f}"
              f"{' needs review: ' + '; '.join(confidence['reasons']) if confidence['needsReview'] else ''}")
    print(f"ranges {ranges}: {len(found)} copies, {len(failed)} failed runs {' '.join(failed)}")
    print(f"gross errors flagged: {len(flagged_gross)} of {len(gross)} {' '.join(gross)}")
    print(f"correct results flagged: {len(flagged_correct)} of {len(correct)} {' '.join(flagged_correct)}")
    points = [(row["result"][1]["value"], max(row["result"][2])) for row in found if row["result"]]
    if measure is not None:
        (measure / f"confidence-{label}.json").write_text(json.dumps(points))
    return points


def plot(points, path):
    """Confidence against the larger of the AC and PC errors, with the review line and the gross-error line."""
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib import pyplot
    figure, axes = pyplot.subplots(figsize=(6, 3.6), dpi=100)
    axes.scatter([error for _, error in points], [value for value, _ in points], s=14, color="#3060c0")
    axes.axhline(0.5, color="#c03030", linewidth=1, label="needs review below 0.5")
    axes.axvline(GROSS_MM, color="#808080", linewidth=1, linestyle="--", label=f"gross error, {GROSS_MM:g} mm")
    axes.set_xscale("log")
    axes.set_xlabel("larger of the AC and PC errors (mm)")
    axes.set_ylabel("confidence")
    axes.set_ylim(-0.05, 1.05)
    axes.legend(loc="center right", fontsize=8)
    figure.tight_layout()
    figure.savefig(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--measure")
    parser.add_argument("--label")
    parser.add_argument("--model", default=str(REPOSITORY_ROOT / "models" / "T1acpc.mdl"))
    parser.add_argument("--command", default=str(REPOSITORY_ROOT / "build" / "tessaloid-acpc"))
    action = parser.add_mutually_exclusive_group(required=True)
    action.add_argument("--bundled", metavar="CACHE", help="judge the bundled moved copies, made in CACHE")
    action.add_argument("--ranges", help="write the ranges to this file")
    action.add_argument("--check", help="judge every copy with these ranges")
    parser.add_argument("--plot", help="with --check: draw the confidence against the error into this PNG file")
    arguments = parser.parse_args()
    if arguments.bundled:
        found = bundled_runs(arguments.bundled, arguments.model, arguments.command)
        check(found, f"{arguments.model}.ranges", None, None)
        return
    if not (arguments.measure and arguments.label):
        parser.error("--ranges and --check need --measure and --label")
    measure = pathlib.Path(arguments.measure).resolve()
    if arguments.check:
        for model in measure.glob(f"{arguments.label}-fold*.mdl"):
            shutil.copyfile(arguments.check, f"{model}.ranges")
    else:
        for ranges in measure.glob(f"{arguments.label}-fold*.mdl.ranges"):
            ranges.unlink()
    found = runs(measure, arguments.label, arguments.command)
    if arguments.ranges:
        write_ranges(found, arguments.ranges)
    else:
        points = check(found, arguments.check, measure, arguments.label)
        if arguments.plot:
            plot(points, arguments.plot)


if __name__ == "__main__":
    main()
