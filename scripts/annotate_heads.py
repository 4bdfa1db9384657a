#!/usr/bin/env python3
"""Landmarks of the training heads, refined and written out for review, in one command.

  annotate_heads.py [--heads NAME ...] [--sheets DIR]

For each real head: the mid-sagittal plane of best mirror symmetry near its approximate plane, then AC and
PC on that plane by matching the consensus-annotated neighbourhoods of Colin27 and ICBM152, and a QC sheet
(DIR/NAME.png, default work-data/annotation) for a person to check. The method is first run on each template
with the other one as the only reference, from a start moved off the consensus, which measures it.
Writes models/training-landmarks.tsv (the templates' consensus and every real head, with uncertainty and
provenance; the verdicts come from the reviewer's models/training-landmarks-review.tsv) and the review's
contact sheet models/training-landmarks-qc.png.
"""
import argparse
import hashlib
import json
import pathlib

from system_python import run_under_system_python  # noqa: E402

run_under_system_python()

import numpy  # noqa: E402

from annotation import head_data, landmark_table, qc_sheet, refine_head  # noqa: E402
from annotation.plane_frame import angle_between_normals_degrees, unit  # noqa: E402
from annotation.world_volume import load_world_volume  # noqa: E402
from sampleheads import sources  # noqa: E402

REPOSITORY_ROOT = pathlib.Path(__file__).resolve().parents[1]
# A start moved off the consensus for measuring the method on a template: about what the registration leaves.
VALIDATION_SHIFT = {"AC": numpy.array([0.0, 2.0, -2.0]), "PC": numpy.array([0.0, -2.0, 2.0])}
VALIDATION_TILT_DEGREES = 4.0


def load_templates():
    templates = {}
    for name in ("colin", "icbm"):
        consensus = head_data.consensus_landmarks(name)
        volume = load_world_volume(sources.source_file(name))
        templates[name] = (volume, consensus, refine_head.make_template(
            name, volume, consensus["normal"], consensus["offset"], consensus["AC"], consensus["PC"]))
    return templates


def tilted(normal, degrees):
    turn = numpy.radians(degrees)
    return unit(numpy.asarray(normal) + numpy.tan(turn) * numpy.array([0.0, 0.0, 1.0]))


def measure_on_templates(templates):
    """Each template refined with the other as the only reference: errors against its consensus."""
    lines = []
    for name, other in (("colin", "icbm"), ("icbm", "colin")):
        volume, consensus, _ = templates[name]
        start = {landmark: consensus[landmark] + VALIDATION_SHIFT[landmark] for landmark in ("AC", "PC")}
        refined = refine_head.refine_head(volume.smoothed(refine_head.TEMPLATE_BLUR_MM), start,
                                          tilted(consensus["normal"], VALIDATION_TILT_DEGREES), consensus["offset"],
                                          [templates[other][2]])
        errors = {landmark: float(numpy.linalg.norm(refined.landmarks[landmark] - consensus[landmark]))
                  for landmark in ("AC", "PC")}
        lines.append(f"{name} matched against {other} alone: AC {errors['AC']:.2f} mm, PC {errors['PC']:.2f} mm, "
                     f"plane {angle_between_normals_degrees(refined.normal, consensus['normal']):.2f} deg "
                     f"(start {numpy.linalg.norm(VALIDATION_SHIFT['AC']):.1f} mm and {VALIDATION_TILT_DEGREES:g} deg off)")
    return lines


# The code a refined head depends on (not the sheet's drawing nor the table's writing).
METHOD_FILES = ("commissure_matching.py", "head_data.py", "plane_frame.py", "refine_head.py", "symmetry_plane.py",
                "world_volume.py")


def method_fingerprint():
    """Hash of the refining code: a head's cached result is reused only when that code is unchanged."""
    digest = hashlib.sha256()
    for name in METHOD_FILES:
        digest.update((REPOSITORY_ROOT / "scripts" / "annotation" / name).read_bytes())
    return digest.hexdigest()


def refined_head(name, head, volume, references, sheets, fingerprint):
    """The head refined, or its cached result from an earlier run of the same code."""
    cache = sheets / f"{name}.json"
    if cache.exists():
        record = json.loads(cache.read_text())
        if record.get("fingerprint") == fingerprint:
            return refine_head.from_record(record), False
    refined = refine_head.refine_head(volume, {"AC": head["AC"], "PC": head["PC"]}, head["normal"], head["offset"],
                                      references)
    cache.write_text(json.dumps({"fingerprint": fingerprint, **refine_head.as_record(refined)}))
    return refined, True


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--heads", nargs="*", help="real heads to refine (default: all)")
    parser.add_argument("--sheets", default=str(REPOSITORY_ROOT / "work-data" / "annotation"))
    arguments = parser.parse_args()
    sheets = pathlib.Path(arguments.sheets)
    sheets.mkdir(parents=True, exist_ok=True)

    templates = load_templates()
    if not arguments.heads:
        for line in measure_on_templates(templates):
            print(line, flush=True)
    references = [template for _, _, template in templates.values()]
    heads = head_data.real_heads()
    names = arguments.heads or list(heads)
    refined_heads = {}
    fingerprint = method_fingerprint()
    for name in names:
        head = heads[name]
        volume = load_world_volume(head["file"])
        start = {"AC": head["AC"], "PC": head["PC"]}
        refined, fresh = refined_head(name, head, volume, references, sheets, fingerprint)
        refined_heads[name] = refined
        caption = landmark_table.caption(refined, start, head["normal"])
        if fresh or not (sheets / f"{name}.png").exists():
            qc_sheet.write_qc_sheet(sheets / f"{name}.png", name, volume, refined, start, caption)
        print(f"{name}: {caption}", flush=True)
    if arguments.heads:
        return
    review = landmark_table.read_review(REPOSITORY_ROOT / "models" / "training-landmarks-review.tsv")
    landmark_table.write_table(REPOSITORY_ROOT / "models" / "training-landmarks.tsv",
                               {name: templates[name][1] for name in ("colin", "icbm")}, heads, refined_heads, review)
    qc_sheet.write_contact_sheet(REPOSITORY_ROOT / "models" / "training-landmarks-qc.png",
                                 [(name, review.get(name, ("unreviewed", ""))[0], load_world_volume(heads[name]["file"]),
                                   refined_heads[name]) for name in names])


if __name__ == "__main__":
    main()
