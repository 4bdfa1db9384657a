"""Turns elastix's Euler transformation into the tool's convention: a 4x4 from the subject's centred millimetres
to the target's centred millimetres.

elastix (through ITK) places a NIfTI image in LPS millimetres: the file's RAS world with x and y negated. Its
TransformParameters map a point of the FIXED image's space to the MOVING image's space; here the target is fixed
and the subject moving, so the subject-to-target map is the inverse of elastix's, between the two frames:

    subject centred mm --(subject affine)--> RAS --(flip)--> LPS (moving)
        --(elastix^-1)--> LPS (fixed) --(flip)--> RAS --(target affine^-1)--> target centred mm

The EulerTransform (with ComputeZYX "false", elastix's default) maps p to R (p - C) + C + t, with
R = Rz * Rx * Ry of the three angles (radians) and C the CenterOfRotationPoint.
"""
import re

import numpy

from sampleheads import frames

RAS_TO_LPS = numpy.diag([-1.0, -1.0, 1.0, 1.0])


def read_parameter_file(path):
    """The entries of an elastix parameter file as name -> list of string values (quotes removed)."""
    entries = {}
    with open(path) as parameters:
        for line in parameters:
            match = re.match(r"^\s*\((\w+)\s+(.*)\)\s*$", line)
            if match:
                entries[match.group(1)] = [value.strip('"') for value in match.group(2).split()]
    return entries


def euler_fixed_to_moving(entries):
    """The 4x4 (LPS mm of the fixed image -> LPS mm of the moving image) of an EulerTransform parameter file."""
    if entries["Transform"] != ["EulerTransform"]:
        raise ValueError(f"not an Euler transformation: {entries['Transform']}")
    if entries.get("ComputeZYX", ["false"]) != ["false"]:
        raise ValueError("ComputeZYX \"true\" (rotation order Rz Ry Rx) is not used here")
    if entries.get("InitialTransformParametersFileName", ["NoInitialTransform"]) != ["NoInitialTransform"]:
        raise ValueError("a chained initial transformation is not used here")
    angle_x, angle_y, angle_z, *shift = (float(value) for value in entries["TransformParameters"])
    centre = numpy.array([float(value) for value in entries["CenterOfRotationPoint"]])
    about_x, about_y, about_z = (frames.rotation(*numpy.degrees(angle) * axis) for angle, axis in
                                 zip((angle_x, angle_y, angle_z), numpy.eye(3)))
    rotation = about_z @ about_x @ about_y
    matrix = numpy.eye(4)
    matrix[:3, :3] = rotation
    matrix[:3, 3] = centre + numpy.array(shift) - rotation @ centre
    return matrix


def centred_to_ras(code):
    """A volume's centred mm -> RAS mm about the grid centre: the linear part of the NIfTI copy's affine."""
    matrix = numpy.eye(4)
    matrix[:3, :3] = frames.axes_to_head(code)
    return matrix


def subject_to_target(fixed_to_moving, target_code, subject_code):
    """The tool's subject-to-target 4x4 from elastix's fixed-to-moving one, for NIfTI copies written by pairs."""
    return (numpy.linalg.inv(centred_to_ras(target_code)) @ RAS_TO_LPS @ numpy.linalg.inv(fixed_to_moving)
            @ RAS_TO_LPS @ centred_to_ras(subject_code))
