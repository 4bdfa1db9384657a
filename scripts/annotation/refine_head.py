"""One head's landmarks refined from a start: the plane by mirror symmetry, then AC and PC by matching the
templates' neighbourhoods on that plane, in two passes (a wide search, then a narrow one in the frame of the
first pass's AC-PC line)."""
import dataclasses

import numpy

from . import commissure_matching
from .plane_frame import mid_sagittal_frame, to_frame, to_world
from .symmetry_plane import fit_symmetry_plane

# (reach mm, step mm, turns in degrees) of the passes.
PASSES = (
    (6.0, 1.0, (-10.0, -5.0, 0.0, 5.0, 10.0)),
    (2.0, 0.5, (-4.0, -2.0, 0.0, 2.0, 4.0)),
)
# The whole middle of the mid-sagittal plane (corpus callosum, ventricles, brainstem) about the AC-PC midpoint,
# matched first over wide turns and shifts: it places the AC-PC line when the start's line is badly pitched.
MIDDLE_SLAB = commissure_matching.Slab(across=2.0, along_y=36.0, along_z=24.0, spacing=2.0)
MIDDLE_SEARCH = (16.0, 2.0, tuple(numpy.arange(-40.0, 40.1, 4.0)))
# Blur that brings the 1 mm and 0.74 mm templates near the look of 2 mm scans.
TEMPLATE_BLUR_MM = 0.8


@dataclasses.dataclass
class Template:
    name: str
    neighbourhoods: dict  # "AC", "PC", "middle" -> TemplateNeighbourhood
    half_acpc_mm: float


@dataclasses.dataclass
class RefinedHead:
    normal: numpy.ndarray
    offset: float
    symmetry: float  # mirror correlation of the plane
    landmarks: dict  # "AC"/"PC" -> world RAS mm
    scores: dict  # landmark -> correlation averaged over the templates
    spread: dict  # landmark -> mm between the single-template matches
    frame_to_world: numpy.ndarray


def make_template(name, volume, normal, offset, ac, pc):
    blurred = volume.smoothed(TEMPLATE_BLUR_MM)
    frame = mid_sagittal_frame(normal, offset, ac, pc)
    neighbourhoods = {landmark: commissure_matching.template_neighbourhood(name, landmark, blurred, frame, point)
                      for landmark, point in (("AC", ac), ("PC", pc))}
    neighbourhoods["middle"] = commissure_matching.template_neighbourhood(
        name, "middle", blurred, frame, (numpy.asarray(ac) + numpy.asarray(pc)) / 2.0, MIDDLE_SLAB)
    return Template(name, neighbourhoods, float(numpy.linalg.norm(numpy.asarray(ac) - numpy.asarray(pc))) / 2.0)


def place_acpc_line(volume, normal, offset, start, templates):
    """AC and PC (world mm) placed by matching the middle of the plane: the templates' AC-PC line carried over."""
    frame = mid_sagittal_frame(normal, offset, start["AC"], start["PC"])
    match = commissure_matching.best_match(volume, frame, numpy.zeros(3),
                                           [t.neighbourhoods["middle"] for t in templates], *MIDDLE_SEARCH)
    half = float(numpy.mean([t.half_acpc_mm for t in templates]))
    ends = commissure_matching.turned(numpy.array([[0.0, half, 0.0], [0.0, -half, 0.0]]), match.turn_degrees)
    return {"AC": to_world(frame, match.frame_point + ends[0]), "PC": to_world(frame, match.frame_point + ends[1])}


def refine_head(volume, start, start_normal, start_offset, templates):
    """start: {"AC": world mm, "PC": world mm}; templates: the Template list matched together."""
    centre = (numpy.asarray(start["AC"]) + numpy.asarray(start["PC"])) / 2.0
    normal, offset, symmetry = fit_symmetry_plane(volume, start_normal, start_offset, centre)
    points = place_acpc_line(volume, normal, offset, start, templates)
    scores = {}
    for reach, step, turns in PASSES:
        frame = mid_sagittal_frame(normal, offset, points["AC"], points["PC"])
        found = {}
        for landmark in ("AC", "PC"):
            begin = to_frame(frame, points[landmark])
            begin[0] = 0.0
            match = commissure_matching.best_match(volume, frame, begin,
                                                   [t.neighbourhoods[landmark] for t in templates], reach, step, turns)
            found[landmark] = to_world(frame, match.frame_point)
            scores[landmark] = match.score
        points = found
    frame = mid_sagittal_frame(normal, offset, points["AC"], points["PC"])
    spread = {}
    for landmark in ("AC", "PC"):
        begin = to_frame(frame, points[landmark])
        singles = [commissure_matching.best_match(volume, frame, begin, [t.neighbourhoods[landmark]], *PASSES[-1])
                   for t in templates]
        spread[landmark] = float(max(numpy.linalg.norm(a.frame_point - b.frame_point)
                                     for a in singles for b in singles))
    return RefinedHead(normal, offset, symmetry, points, scores, spread, frame)


def as_record(refined):
    return {"normal": refined.normal.tolist(), "offset": refined.offset, "symmetry": refined.symmetry,
            "landmarks": {name: point.tolist() for name, point in refined.landmarks.items()},
            "scores": refined.scores, "spread": refined.spread, "frame_to_world": refined.frame_to_world.tolist()}


def from_record(record):
    return RefinedHead(numpy.array(record["normal"]), record["offset"], record["symmetry"],
                       {name: numpy.array(point) for name, point in record["landmarks"].items()}, record["scores"],
                       record["spread"], numpy.array(record["frame_to_world"]))
