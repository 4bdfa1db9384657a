"""Planes as (unit normal toward the head's right, offset n.p) and the mid-sagittal frame built on one.

The mid-sagittal frame has x along the plane normal (toward the right), y along the AC-PC line toward anterior
(PC -> AC, laid into the plane), z = x cross y (toward superior) and its origin at the AC-PC midpoint laid onto
the plane. Frame points are mm; `frame_to_world` is a 4 x 4 matrix.
"""
import numpy


def unit(vector):
    vector = numpy.asarray(vector, dtype=float)
    return vector / numpy.linalg.norm(vector)


def project_onto_plane(point, normal, offset):
    point = numpy.asarray(point, dtype=float)
    return point - (point @ normal - offset) * normal


def reflect_points(points, normal, offset):
    """Mirror images of points (..., 3) about the plane."""
    distances = points @ normal - offset
    return points - 2.0 * distances[..., None] * normal


def fit_plane(points):
    """Least-squares plane through points: (normal toward +x, offset, RMS distance)."""
    points = numpy.asarray(points, dtype=float)
    centre = points.mean(axis=0)
    _, _, rows = numpy.linalg.svd(points - centre)
    normal = rows[2] if rows[2][0] >= 0 else -rows[2]
    distances = (points - centre) @ normal
    return normal, float(centre @ normal), float(numpy.sqrt(numpy.mean(distances ** 2)))


def mid_sagittal_frame(normal, offset, ac, pc):
    normal = unit(normal)
    anterior = numpy.asarray(ac, dtype=float) - numpy.asarray(pc, dtype=float)
    y_axis = unit(anterior - (anterior @ normal) * normal)
    z_axis = numpy.cross(normal, y_axis)
    origin = project_onto_plane((numpy.asarray(ac) + numpy.asarray(pc)) / 2.0, normal, offset)
    frame_to_world = numpy.eye(4)
    frame_to_world[:3, 0], frame_to_world[:3, 1], frame_to_world[:3, 2] = normal, y_axis, z_axis
    frame_to_world[:3, 3] = origin
    return frame_to_world


def to_world(frame_to_world, points):
    points = numpy.asarray(points, dtype=float)
    return points @ frame_to_world[:3, :3].T + frame_to_world[:3, 3]


def to_frame(frame_to_world, points):
    points = numpy.asarray(points, dtype=float)
    return (points - frame_to_world[:3, 3]) @ frame_to_world[:3, :3]


def angle_between_normals_degrees(first, second):
    cosine = abs(float(unit(first) @ unit(second)))
    return float(numpy.degrees(numpy.arccos(min(1.0, cosine))))
