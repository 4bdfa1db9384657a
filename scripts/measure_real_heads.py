#!/usr/bin/env python3
"""Leave-heads-out accuracy of trainer options on the accepted real heads of models/training-landmarks.tsv.

  measure_real_heads.py [--folds 5] [--dir DIR] -- TRAINER OPTIONS     trains a model per fold (Colin27, ICBM152
                                                                       and the other folds' real heads) and
                                                                       checks it on moved copies of the fold's heads
  measure_real_heads.py --model FILE                                   checks one model on every copy instead

Each real head gets two moved copies: a whole head turned and shifted in another orientation code at its 2 mm
voxels, and a coarse one with 3 mm voxels along one axis; the two template heads get the six moved copies of
scripts/measure-model.sh, checked with the first fold's model. Errors are those of `tessaloid-train -check`
(AC and PC distance in mm, angle of the AC->PC direction), one volume a run so that a failed run is counted as
such. Prints median / max / gross (AC or PC > 5 mm) / failed per group and writes DIR/results-LABEL.json.
"""
import argparse
import json
import pathlib
import re
import statistics
import subprocess

from system_python import SYSTEM_PYTHON, run_under_system_python  # noqa: E402

run_under_system_python()

from sampleheads import real_heads  # noqa: E402

REPOSITORY_ROOT = pathlib.Path(__file__).resolve().parents[1]
SAMPLE_HEADS = [SYSTEM_PYTHON, str(REPOSITORY_ROOT / "scripts" / "sample_heads.py")]
GROSS_MM = 5.0
# Poses cycled over the heads: rotation about R, A, S (degrees), shift (mm), orientation code.
POSES = (
    ("12", "-6", "8", "4", "-5", "3", "LPI"), ("-15", "5", "-7", "-6", "3", "5", "ASL"),
    ("8", "9", "-5", "2", "8", "-4", "RAS"), ("-9", "-8", "10", "-3", "-7", "6", "PIL"),
    ("18", "4", "4", "7", "2", "-6", "LAS"), ("-5", "-10", "-9", "-5", "-4", "-2", "RPI"),
)
COARSE_VOXELS = (("3", "2", "2"), ("2", "3", "2"), ("2", "2", "3"))
TEMPLATE_CASES = (
    "11|--rotate 20 5 -8 --shift 5 -3 2 --code LPI --voxel 1 1 1 --noise 0.02 --bias 0.1",
    "12|--rotate -15 -12 6 --shift -8 4 6 --code PIL --voxel 1.2 1.2 1.5 --noise 0.03 --bias 0.15",
    "13|--rotate 10 8 12 --shift 2 10 -5 --code RAS --voxel 0.9 0.9 0.9 --noise 0.02 --bias 0.05",
    "14|--rotate -20 3 -12 --shift -4 -6 -10 --code ASL --voxel 1 1 2 --noise 0.03 --bias 0.1",
    "15|--rotate 5 -8 4 --shift 10 2 -3 --code RPI --voxel 1 1 1 --noise 0.02 --bias 0.15",
    "16|--rotate -8 12 -5 --shift -2 -9 8 --code LAS --voxel 1.2 1.2 1.5 --noise 0.025 --bias 0.1",
)
CHECK_LINE = re.compile(r": AC ([0-9.]+) mm, PC ([0-9.]+) mm, AC-PC direction ([0-9.]+) deg")


def run(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def list_line(stem):
    truth = json.load(open(f"{stem}.json"))
    voxel = truth["landmarks_voxel"]
    return "\t".join([f"{stem}.hdr", truth["orientation_code"]] + [f"{v:.6f}" for v in voxel["AC"] + voxel["PC"]])


def real_copies(heads_dir, index, name):
    """(group, stem) of the two moved copies of a real head, made when missing."""
    rx, ry, rz, sx, sy, sz, code = POSES[index % len(POSES)]
    cases = {
        "real whole heads": ["--rotate", rx, ry, rz, "--shift", sx, sy, sz, "--code", code, "--voxel", "2", "2", "2",
                             "--noise", "0.02", "--bias", "0.1"],
        "coarse voxels": ["--rotate", rz, rx, ry, "--shift", sy, sz, sx, "--code", POSES[(index + 3) % len(POSES)][6],
                          "--voxel", *COARSE_VOXELS[index % len(COARSE_VOXELS)], "--noise", "0.02", "--bias", "0.1"],
    }
    copies = []
    for number, (group, options) in enumerate(cases.items()):
        stem = heads_dir / f"{name}-{number}"
        run([*SAMPLE_HEADS, "move", "--source", name, "--seed", str(100 + index), *options, str(stem)])
        copies.append((group, stem))
    return copies


def template_copies(heads_dir):
    copies = []
    for head in ("colin", "icbm"):
        for case in TEMPLATE_CASES:
            seed, options = case.split("|")
            stem = heads_dir / f"{head}-{seed}"
            if not stem.with_suffix(".json").exists():
                run([*SAMPLE_HEADS, "move", "--source", head, "--seed", seed, *options.split(), str(stem)])
            copies.append(("templates", stem))
    return copies


def check(trainer, model, stem):
    """(AC, PC, direction) errors of one volume, or None when the run failed."""
    list_path = stem.with_suffix(".tsv")
    list_path.write_text(list_line(stem) + "\n")
    result = subprocess.run([trainer, "-check", str(list_path), "-m", str(model)], capture_output=True, text=True)
    found = CHECK_LINE.search(result.stdout)
    return [float(value) for value in found.groups()] if result.returncode == 0 and found else None


def summary(results):
    lines = []
    for group in ("templates", "real whole heads", "coarse voxels"):
        rows = [row for row in results if row["group"] == group]
        if not rows:
            continue
        good = [row["errors"] for row in rows if row["errors"] is not None]
        failed = len(rows) - len(good)
        gross = sum(1 for errors in good if max(errors[:2]) > GROSS_MM)
        columns = list(zip(*good)) if good else [[float("nan")]] * 3
        figures = ", ".join(f"{label} {statistics.median(values):.2f} / {max(values):.2f}"
                            for label, values in zip(("AC", "PC", "direction"), columns))
        lines.append(f"{group} ({len(rows)} volumes): median / max {figures}; gross {gross}, failed {failed}")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--folds", type=int, default=5)
    parser.add_argument("--dir", default=str(REPOSITORY_ROOT / "work-data" / "real-measure"))
    parser.add_argument("--trainer", default=str(REPOSITORY_ROOT / "build" / "tessaloid-train"))
    parser.add_argument("--model", help="check this model on every copy instead of training per fold")
    parser.add_argument("--label", default="run")
    parser.add_argument("options", nargs="*", help="trainer options (after --)")
    arguments = parser.parse_args()
    folder = pathlib.Path(arguments.dir).resolve()  # the lists name volumes by absolute path
    heads_dir = folder / "heads"
    heads_dir.mkdir(parents=True, exist_ok=True)

    names = real_heads.real_head_names()
    folds = [names[fold::arguments.folds] for fold in range(arguments.folds)]
    for head in ("colin", "icbm"):
        run([*SAMPLE_HEADS, head, str(heads_dir / head)])
    for name in names:
        run([*SAMPLE_HEADS, "real", name, str(heads_dir / name)])
    templates = template_copies(heads_dir)
    results = []
    for fold, members in enumerate(folds):
        if arguments.model:
            model = pathlib.Path(arguments.model)
        else:
            model = folder / f"{arguments.label}-fold{fold}.mdl"
            training = [heads_dir / "colin", heads_dir / "icbm"] + [heads_dir / n for n in names if n not in members]
            list_path = folder / f"{arguments.label}-fold{fold}.tsv"
            list_path.write_text("".join(list_line(stem) + "\n" for stem in training))
            run([arguments.trainer, "-list", str(list_path), "-o", str(model), *arguments.options])
        cases = [copy for name in members for copy in real_copies(heads_dir, names.index(name), name)]
        if fold == 0:
            cases += templates
        for group, stem in cases:
            errors = check(arguments.trainer, model, stem)
            results.append({"fold": fold, "group": group, "volume": stem.name, "errors": errors})
            print(f"fold {fold} {stem.name}: {errors}", flush=True)
    (folder / f"results-{arguments.label}.json").write_text(json.dumps(results, indent=1))
    print(f"{arguments.label}: {' '.join(arguments.options) or arguments.model}")
    for line in summary(results):
        print(line)


if __name__ == "__main__":
    main()
