"""Compares a subject-to-target transformation found by the tool with the truth of a sample head.

The displacement is measured at target points within a ball around the target head's centre (the origin of the
target's centred millimetres): each point is carried back to the subject by the true transformation and forward by
the found one, and the distance from the starting point is its error.
"""
import json

import numpy

BALL_RADIUS_MM = 60.0
POINT_SPACING_MM = 5.0


def read_result_matrix(path):
    """The 4x4 of the tool's output file: the four lines that do not start with '#' (blank lines skipped)."""
    with open(path) as result:
        rows = [line.split() for line in result if line.strip() and not line.lstrip().startswith("#")]
    if len(rows) != 4 or any(len(row) != 4 for row in rows):
        raise ValueError(f"{path}: expected four rows of four numbers outside the comment lines, found {rows}")
    return numpy.array(rows, dtype=float)


def read_true_matrix(truth_path):
    with open(truth_path) as truth:
        return numpy.array(json.load(truth)["subject_to_target"], dtype=float)


def ball_points(radius=BALL_RADIUS_MM, spacing=POINT_SPACING_MM):
    """Points of a cubic lattice through the origin that lie within the radius, as an (n, 3) array."""
    steps = numpy.arange(-radius, radius + spacing / 2, spacing)
    lattice = numpy.stack(numpy.meshgrid(steps, steps, steps, indexing="ij"), axis=-1).reshape(-1, 3)
    return lattice[numpy.linalg.norm(lattice, axis=1) <= radius]


def displacements(found, true, points):
    """Distance in mm, per target point, between the point and its image under found * true^-1."""
    homogeneous = numpy.hstack([points, numpy.ones((len(points), 1))])
    round_trip = (found @ numpy.linalg.inv(true) @ homogeneous.T).T[:, :3]
    return numpy.linalg.norm(round_trip - points, axis=1)
