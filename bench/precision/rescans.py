"""How far the AC and PC move between simulated rescans of one head.

A rescan has new noise, a new bias field and voxels that sample the anatomy at other places; a moved copy of one
scan keeps its voxels and hides all of that. Each simulated rescan here is the source head resampled (trilinear)
at another pose, voxel size and grid position, with its own noise and bias, and stored as NIfTI whose header
gives the copy's world frame as the source head's own (so a landmark's world position in the copy is its
position in the moved head). Each copy runs through the per-volume command; its AC and PC are carried back into
the source by the known motion and compared with the other copies' and, where the head has them, with the
AFIDs consensus landmarks.

    bench/precision/rescans.py --tool build/tessaloid-acpc --model models/T1acpc.mdl \
        --heads icbm,colin,data/brains/ds002748-sub-07_T1w.nii.gz --copies 8 --work work-data/precision \
        [--options -levelled] [--json report.json]
"""
import argparse
import csv
import json
import pathlib
import subprocess
import sys

import nibabel
import numpy
from scipy import ndimage

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPOSITORY / "scripts"))
from sampleheads import frames, moving, sources  # noqa: E402

AFIDS_HEADS = {"colin": "colin27_ch2", "icbm": "icbm152_2009_mni152"}
VOXEL_SIZES = [(1.0, 1.0, 1.0), (1.2, 1.2, 1.2), (0.9, 0.9, 1.2), (1.1, 1.1, 1.1), (1.0, 1.0, 1.3)]
CODES = ["RAS", "LPS", "PIL", "ASL", "LPI"]


def afids_of(head_name):
    """AC and PC of the AFIDs consensus (world RAS mm of the source file), or None."""
    table = REPOSITORY / "data" / "afids_landmarks.csv"
    key = AFIDS_HEADS.get(head_name)
    if key is None:
        return None
    with open(table) as rows:
        points = {row["label"]: numpy.array([float(row[axis]) for axis in ("x_ras_mm", "y_ras_mm", "z_ras_mm")])
                  for row in csv.DictReader(rows) if row["head"] == key}
    return {"AC": points["AC"], "PC": points["PC"]}


def load_head(name):
    """(Head in RAS voxel order, voxel -> world RAS of the source file) for a source name or a NIfTI path."""
    path = sources.source_file(name) if name in sources.SOURCE_NAMES else pathlib.Path(name)
    image = nibabel.as_closest_canonical(nibabel.load(str(path)))
    values = numpy.asarray(image.dataobj, dtype=numpy.float32)
    if values.ndim > 3:
        values = values[..., 0]
    scale = 2000.0 / max(float(numpy.percentile(values[values > 0], 99.9)), 1e-6)
    voxels = numpy.clip(numpy.rint(values * scale), 0, 32767).astype(numpy.int16)
    voxel_size = tuple(float(size) for size in image.header.get_zooms()[:3])
    return sources.Head(voxels=voxels, voxel_size=voxel_size, landmarks={}), image.affine


def copy_request(index, seed):
    rng = numpy.random.default_rng(seed * 1000 + index)
    motion = frames.head_motion(rng.uniform(-12.0, 12.0, 3), rng.uniform(-5.0, 5.0, 3))
    return moving.MoveRequest(motion=motion, orientation_code=CODES[index % len(CODES)],
                              voxel_size=VOXEL_SIZES[index % len(VOXEL_SIZES)],
                              noise_fraction=float(rng.uniform(0.02, 0.04)), bias_fraction=0.15,
                              seed=seed * 1000 + index)


def acquired_at(head, voxel_size):
    """The head as a scanner of coarser voxels sees it before sampling: blurred by a Gaussian of the box's width
    beyond the source's own (full width at half maximum the difference of the two), the same along every axis."""
    width = max(voxel_size) ** 2 - max(head.voxel_size) ** 2
    if width <= 0.0:
        return head
    sigma_voxels = [numpy.sqrt(width) / 2.355 / size for size in head.voxel_size]
    blurred = ndimage.gaussian_filter(head.voxels.astype(numpy.float32), sigma_voxels)
    return sources.Head(voxels=numpy.rint(blurred).astype(numpy.int16), voxel_size=head.voxel_size, landmarks={})


def run_copy(tool, model, options, head, world_of_head, request, stem):
    """The copy's AC and PC carried back into the source's world, or None when the run failed."""
    voxels, record = moving.move_head("source", acquired_at(head, request.voxel_size), request)
    copy_to_head = numpy.asarray(record["copy_voxel_to_head"])
    nibabel.Nifti1Image(voxels, world_of_head @ copy_to_head).to_filename(f"{stem}.nii.gz")
    done = subprocess.run([str(tool), f"{stem}.nii.gz", "-o", stem, "-m", str(model), "-landmarks", *options],
                          stderr=subprocess.PIPE, text=True)
    if done.returncode not in (0, 3):
        print(f"{stem}: {done.stderr.strip().splitlines()[-1:]}", file=sys.stderr)
        return None
    report = json.loads(pathlib.Path(f"{stem}_landmarks.json").read_text())["volumes"][0]
    back = world_of_head @ numpy.linalg.inv(request.motion) @ numpy.linalg.inv(world_of_head)
    points = {name: frames.apply(back, report["landmarks"][name]["worldRasMm"]) for name in ("AC", "PC")}
    return {"AC": numpy.asarray(points["AC"]), "PC": numpy.asarray(points["PC"]),
            "needsReview": report["confidence"]["needsReview"]}


def summarise(name, results, afids):
    """Each copy's distance from the copies' mean point, the AC-PC length's spread, and the AFIDs errors."""
    summary = {"head": name, "copies": len(results)}
    for landmark in ("AC", "PC"):
        points = numpy.array([result[landmark] for result in results])
        deviations = numpy.linalg.norm(points - points.mean(axis=0), axis=1)
        summary[f"{landmark}_from_mean_median"] = float(numpy.median(deviations))
        summary[f"{landmark}_from_mean_max"] = float(deviations.max())
        if afids is not None:
            errors = numpy.linalg.norm(points - afids[landmark], axis=1)
            summary[f"{landmark}_afids_median"] = float(numpy.median(errors))
            summary[f"{landmark}_afids_max"] = float(errors.max())
    lengths = numpy.array([numpy.linalg.norm(result["PC"] - result["AC"]) for result in results])
    summary["length_median"] = float(numpy.median(lengths))
    summary["length_from_median_max"] = float(numpy.abs(lengths - numpy.median(lengths)).max())
    summary["flagged"] = sum(bool(result["needsReview"]) for result in results)
    return summary


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", default=str(REPOSITORY / "build" / "tessaloid-acpc"))
    parser.add_argument("--model", default=str(REPOSITORY / "models" / "T1acpc.mdl"))
    parser.add_argument("--heads", default="icbm,colin")
    parser.add_argument("--copies", type=int, default=8)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--work", default=str(REPOSITORY / "work-data" / "precision"))
    parser.add_argument("--options", default="", help="further options of the per-volume command, one string")
    parser.add_argument("--json", help="write every figure here")
    arguments = parser.parse_args()
    work = pathlib.Path(arguments.work)
    work.mkdir(parents=True, exist_ok=True)
    summaries = []
    for name in arguments.heads.split(","):
        head, affine = load_head(name)
        world_of_head = affine @ numpy.linalg.inv(frames.centred_mm(head.voxels.shape, head.voxel_size))
        label = pathlib.Path(name).name.split(".")[0]
        results = []
        for index in range(arguments.copies):
            result = run_copy(arguments.tool, arguments.model, arguments.options.split(), head, world_of_head,
                              copy_request(index, arguments.seed), str(work / f"{label}-{index}"))
            if result is not None:
                results.append(result)
        summary = summarise(label, results, afids_of(name))
        summaries.append(summary)
        print(" ".join(f"{key}={value:.2f}" if isinstance(value, float) else f"{key}={value}"
                       for key, value in summary.items()), flush=True)
    if arguments.json:
        pathlib.Path(arguments.json).write_text(json.dumps(summaries, indent=1) + "\n")


if __name__ == "__main__":
    main()
