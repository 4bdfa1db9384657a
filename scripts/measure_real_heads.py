#!/usr/bin/env python3
"""Leave-heads-out accuracy of trainer options on the accepted heads of models/training-landmarks.tsv.

  measure_real_heads.py [--folds 5] [--dir DIR] [--weight HEAD=N ...] -- TRAINER OPTIONS
        trains a model per fold and checks it on moved copies of the heads it left out: the real heads fall into
        FOLDS folds (each model trained on both templates and the other folds' real heads), and each template has
        a fold of its own (its model trained on the other template and every real head)
  measure_real_heads.py --model FILE     checks one model on every copy instead

Each real head gets two moved copies: a whole head turned and shifted in another orientation code at its 2 mm
voxels, and a coarse one with 3 mm voxels along one axis; each template gets eight moved copies with voxel sizes,
codes, noise and bias of their own. Landmarks are those of the table (the templates' consensus). Errors are those of
`tessaloid-train -check`, levelled and with -refine (AC and PC distance in mm, angle of the AC->PC direction), one
volume a run so that a failed run is counted as such. Prints median / max / gross (AC or PC > 5 mm) / failed per
group and writes DIR/results-LABEL.json.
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
from training_list import list_line, parse_weight, training_lines  # noqa: E402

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
TEMPLATES = ("Colin27", "ICBM152_2009")
TEMPLATE_CASES = (
    "11|--rotate 20 5 -8 --shift 5 -3 2 --code LPI --voxel 1 1 1 --noise 0.02 --bias 0.1",
    "12|--rotate -15 -12 6 --shift -8 4 6 --code PIL --voxel 1.2 1.2 1.5 --noise 0.03 --bias 0.15",
    "13|--rotate 10 8 12 --shift 2 10 -5 --code RAS --voxel 0.9 0.9 0.9 --noise 0.02 --bias 0.05",
    "14|--rotate -20 3 -12 --shift -4 -6 -10 --code ASL --voxel 1 1 2 --noise 0.03 --bias 0.1",
    "15|--rotate 5 -8 4 --shift 10 2 -3 --code RPI --voxel 1 1 1 --noise 0.02 --bias 0.15",
    "16|--rotate -8 12 -5 --shift -2 -9 8 --code LAS --voxel 1.2 1.2 1.5 --noise 0.025 --bias 0.1",
    "17|--rotate 14 -9 7 --shift 6 5 -4 --code LPS --voxel 0.9 0.9 1.5 --noise 0.02 --bias 0.1",
    "18|--rotate -25 6 -3 --shift -3 -8 5 --code ILA --voxel 1 1 1 --noise 0.02 --bias 0.1",
)
CHECK_LINE = re.compile(r": AC ([0-9.]+) mm, PC ([0-9.]+) mm, AC-PC direction ([0-9.]+) deg")


def run(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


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
        if not stem.with_suffix(".json").exists():
            run([*SAMPLE_HEADS, "move", "--source", name, "--seed", str(100 + index), *options, str(stem)])
        copies.append((group, stem))
    return copies


def template_copies(heads_dir):
    copies = []
    for head in TEMPLATES:
        for case in TEMPLATE_CASES:
            seed, options = case.split("|")
            stem = heads_dir / f"{head}-{seed}"
            if not stem.with_suffix(".json").exists():
                run([*SAMPLE_HEADS, "move", "--source", head, "--seed", seed, *options.split(), str(stem)])
            copies.append((head, stem))
    return copies


def check(trainer, model, stem, refine):
    """(AC, PC, direction) errors of one volume, or None when the run failed."""
    list_path = stem.with_suffix(".tsv")
    list_path.write_text(list_line(stem) + "\n")
    result = subprocess.run([trainer, "-check", str(list_path), "-m", str(model)] + (["-refine"] if refine else []),
                            capture_output=True, text=True)
    found = CHECK_LINE.search(result.stdout)
    return [float(value) for value in found.groups()] if result.returncode == 0 and found else None


def summary(results):
    lines = []
    groups = dict.fromkeys(["templates", "real whole heads", "coarse voxels"] + sorted({r["group"] for r in results}))
    for group in groups:
        rows = [row for row in results if row["group"] == group or (group == "templates" and row["group"] in TEMPLATES)]
        if not rows:
            continue
        for mode in ("levelled", "refined"):
            good = [(row["volume"], row[mode]) for row in rows if row[mode] is not None]
            failed = [row["volume"] for row in rows if row[mode] is None]
            gross = [volume for volume, errors in good if max(errors[:2]) > GROSS_MM]
            columns = list(zip(*[errors for _, errors in good])) if good else [[float("nan")]] * 3
            figures = ", ".join(f"{label} {statistics.median(values):.2f} / {max(values):.2f}"
                                for label, values in zip(("AC", "PC", "direction"), columns))
            lines.append(f"{group}, {mode} ({len(rows)} volumes): median / max {figures}; "
                         f"gross {len(gross)} {' '.join(gross)}, failed {len(failed)} {' '.join(failed)}")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--folds", type=int, default=5)
    parser.add_argument("--dir", default=str(REPOSITORY_ROOT / "work-data" / "real-measure"))
    parser.add_argument("--trainer", default=str(REPOSITORY_ROOT / "build" / "tessaloid-train"))
    parser.add_argument("--model", help="check this model on every copy instead of training per fold")
    parser.add_argument("--weight", nargs="*", type=parse_weight, default=[], metavar="HEAD=N",
                        help="list these heads N times in every training list")
    parser.add_argument("--label", default="run")
    parser.add_argument("options", nargs="*", help="trainer options (after --)")
    arguments = parser.parse_args()
    folder = pathlib.Path(arguments.dir).resolve()
    heads_dir = folder / "heads"
    heads_dir.mkdir(parents=True, exist_ok=True)

    names = real_heads.real_head_names()
    # Left out per fold: the real heads of each fold, then each template alone.
    folds = [names[fold::arguments.folds] for fold in range(arguments.folds)] + [[template] for template in TEMPLATES]
    templates = template_copies(heads_dir)
    results = []
    for fold, members in enumerate(folds):
        if arguments.model:
            model = pathlib.Path(arguments.model)
        else:
            model = folder / f"{arguments.label}-fold{fold}.mdl"
            training = [name for name in real_heads.table_head_names() if name not in members]
            list_path = folder / f"{arguments.label}-fold{fold}.tsv"
            lines = training_lines(heads_dir, training, dict(arguments.weight))
            list_path.write_text("".join(line + "\n" for line in lines))
            run([arguments.trainer, "-list", str(list_path), "-o", str(model), *arguments.options])
        cases = [copy for name in members if real_heads.is_real_head(name)
                 for copy in real_copies(heads_dir, names.index(name), name)]
        cases += [(group, stem) for group, stem in templates if group in members]
        for group, stem in cases:
            row = {"fold": fold, "group": group, "volume": stem.name}
            for mode in ("levelled", "refined"):
                row[mode] = check(arguments.trainer, model, stem, mode == "refined")
            results.append(row)
            print(f"fold {fold} {stem.name}: {row['levelled']} refined {row['refined']}", flush=True)
    (folder / f"results-{arguments.label}.json").write_text(json.dumps(results, indent=1))
    print(f"{arguments.label}: {' '.join(arguments.options) or arguments.model}"
          f"{''.join(f' {name}={count}' for name, count in arguments.weight)}")
    for line in summary(results):
        print(line)


if __name__ == "__main__":
    main()
