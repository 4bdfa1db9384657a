"""AC and PC of a head found by matching the annotated neighbourhoods of template heads.

A neighbourhood is a slab of the template about its landmark in its own mid-sagittal frame: 19 x 19 mm in the
plane and 7 mm across it, sampled at 1 mm. On the head it is searched in the head's mid-sagittal frame with the
centre kept on the plane (frame x = 0): shifts along y and z on a 0.5 mm grid and small turns about x (the
AC-PC line of the start may be tilted), scored by normalized correlation. Templates are blurred to the head's
coarser voxels first.
"""
import dataclasses

import numpy

from .plane_frame import to_frame, to_world

HALF_IN_PLANE_MM = 9
HALF_ACROSS_MM = 3


@dataclasses.dataclass
class TemplateNeighbourhood:
    name: str
    landmark: str
    values: numpy.ndarray  # the slab's values, flattened in the order of its offsets
    slab: "Slab"


@dataclasses.dataclass
class Match:
    frame_point: numpy.ndarray  # mid-sagittal frame mm of the head
    score: float
    turn_degrees: float  # the turn of the best score (mean over the neighbourhoods)


@dataclasses.dataclass(frozen=True)
class Slab:
    """Half sizes (mm) across the plane and along frame y and z, and the spacing of its points."""
    across: float = HALF_ACROSS_MM
    along_y: float = HALF_IN_PLANE_MM
    along_z: float = HALF_IN_PLANE_MM
    spacing: float = 1.0

    def offsets(self):
        def axis(half):
            return numpy.arange(-half, half + self.spacing / 2, self.spacing)

        grids = numpy.meshgrid(axis(self.across), axis(self.along_y), axis(self.along_z), indexing="ij")
        return numpy.stack(grids, axis=-1).reshape(-1, 3)


LANDMARK_SLAB = Slab()


def template_neighbourhood(name, landmark, volume, frame_to_world, world_point, slab=LANDMARK_SLAB):
    """The slab about a template's point, in the template's mid-sagittal frame (point laid onto x = 0)."""
    centre = to_frame(frame_to_world, world_point)
    centre[0] = 0.0
    values = volume.sample(to_world(frame_to_world, slab.offsets() + centre))
    return TemplateNeighbourhood(name, landmark, values, slab)


def turned(offsets, degrees):
    """Offsets turned about the frame's x axis (a pitch in the mid-sagittal plane)."""
    angle = numpy.radians(degrees)
    c, s = numpy.cos(angle), numpy.sin(angle)
    turn = numpy.array([[1, 0, 0], [0, c, -s], [0, s, c]])
    return offsets @ turn.T


def score_map(volume, frame_to_world, start, neighbourhood, reach_mm, step_mm, turns_degrees):
    """Best correlation (over the turns) at every in-plane shift about `start` (frame mm): (centres, scores,
    the turn of each best score)."""
    steps = numpy.arange(-reach_mm, reach_mm + step_mm / 2, step_mm)
    shifts = numpy.stack(numpy.meshgrid(steps, steps, indexing="ij"), axis=-1).reshape(-1, 2)
    centres = numpy.zeros((len(shifts), 3))
    centres[:, 1:] = shifts + numpy.asarray(start)[1:]
    best = numpy.full(len(shifts), -1.0)
    best_turn = numpy.zeros(len(shifts))
    template = neighbourhood.values - neighbourhood.values.mean()
    template_norm = numpy.sqrt(template @ template)
    for degrees in turns_degrees:
        offsets = turned(neighbourhood.slab.offsets(), degrees)
        points = centres[:, None, :] + offsets[None, :, :]
        values = volume.sample(to_world(frame_to_world, points.reshape(-1, 3))).reshape(len(shifts), -1)
        values = values - values.mean(axis=1, keepdims=True)
        norms = numpy.sqrt(numpy.einsum("ij,ij->i", values, values)) * template_norm
        scores = numpy.where(norms > 0, values @ template / numpy.where(norms > 0, norms, 1.0), -1.0)
        best_turn = numpy.where(scores > best, degrees, best_turn)
        best = numpy.maximum(best, scores)
    return centres, best, best_turn


def best_match(volume, frame_to_world, start, neighbourhoods, reach_mm, step_mm, turns_degrees):
    """The shift whose correlation, averaged over the neighbourhoods, is highest."""
    total, turns = None, []
    for neighbourhood in neighbourhoods:
        centres, scores, turn = score_map(volume, frame_to_world, start, neighbourhood, reach_mm, step_mm,
                                          turns_degrees)
        total = scores if total is None else total + scores
        turns.append(turn)
    total = total / len(neighbourhoods)
    index = int(numpy.argmax(total))
    return Match(centres[index], float(total[index]), float(numpy.mean([turn[index] for turn in turns])))


