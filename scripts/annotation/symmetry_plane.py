"""The mid-sagittal plane of a head as its plane of best mirror symmetry.

The score of a plane is the correlation between the head and its mirror image about the plane, over the
points of a ball about the brain's centre where the head has signal. The search starts from an approximate
plane: a coarse grid of tilts and shifts about it, then a simplex search from the best grid point. The volume
is blurred first so that the score varies smoothly with the plane at this sampling.
"""
import itertools

import numpy
from scipy import optimize

from .plane_frame import reflect_points, unit

BLUR_MM = 2.0
BALL_RADIUS_MM = 60.0
SPACING_MM = 3.0
COARSE_TILTS_DEGREES = numpy.arange(-8.0, 8.1, 2.0)
COARSE_SHIFTS_MM = numpy.arange(-4.0, 4.1, 2.0)


def _ball_points(volume, centre):
    steps = numpy.arange(-BALL_RADIUS_MM, BALL_RADIUS_MM + 0.1, SPACING_MM)
    offsets = numpy.stack(numpy.meshgrid(steps, steps, steps, indexing="ij"), axis=-1).reshape(-1, 3)
    offsets = offsets[numpy.linalg.norm(offsets, axis=1) <= BALL_RADIUS_MM]
    points = offsets + centre
    values = volume.sample(points)
    return points[values > 0.1 * numpy.percentile(values, 99)]


def correlation(first, second):
    first = first - first.mean()
    second = second - second.mean()
    denominator = numpy.sqrt((first @ first) * (second @ second))
    return float(first @ second / denominator) if denominator > 0 else 0.0


def mirror_correlation(volume, points, normal, offset):
    return correlation(volume.sample(points), volume.sample(reflect_points(points, normal, offset)))


def _tilt_basis(normal):
    helper = numpy.array([0.0, 0.0, 1.0]) if abs(normal[2]) < 0.9 else numpy.array([0.0, 1.0, 0.0])
    first = unit(numpy.cross(normal, helper))
    return first, numpy.cross(normal, first)


def _plane_of(parameters, start_normal, centre, basis):
    """Tilts (radians about two axes in the plane) and a shift (mm at the centre) -> (normal, offset)."""
    tilt_a, tilt_b, shift = parameters
    normal = unit(start_normal + numpy.tan(tilt_a) * basis[0] + numpy.tan(tilt_b) * basis[1])
    return normal, float(normal @ centre) + shift


def fit_symmetry_plane(volume, start_normal, start_offset, centre):
    """The plane of best mirror symmetry near a start plane: (normal, offset, correlation)."""
    blurred = volume.smoothed(BLUR_MM)
    start_normal = unit(start_normal)
    centre = numpy.asarray(centre, dtype=float)
    centre = centre - (centre @ start_normal - start_offset) * start_normal
    points = _ball_points(blurred, centre)
    basis = _tilt_basis(start_normal)

    def cost(parameters):
        return -mirror_correlation(blurred, points, *_plane_of(parameters, start_normal, centre, basis))

    coarse = [(numpy.radians(a), numpy.radians(b), s)
              for a, b, s in itertools.product(COARSE_TILTS_DEGREES, COARSE_TILTS_DEGREES, COARSE_SHIFTS_MM)]
    best = min(coarse, key=cost)
    result = optimize.minimize(cost, numpy.array(best), method="Nelder-Mead",
                               options={"xatol": 1e-4, "fatol": 1e-6, "initial_simplex": numpy.array(best) + numpy.array(
                                   [[0, 0, 0], [0.02, 0, 0], [0, 0.02, 0], [0, 0, 0.5]])})
    normal, offset = _plane_of(result.x, start_normal, centre, basis)
    return normal, offset, -float(result.fun)
