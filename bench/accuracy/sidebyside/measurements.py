"""One case measured for both tools: runs them on the pair and turns their results into error figures."""
import dataclasses

import numpy

from . import errors

# A case fails when a run ends without a result, or when an AC, PC or mean displacement error exceeds this.
FAILURE_MM = 3.0


@dataclasses.dataclass
class RunFigures:
    """What one run of one tool on one pair came to; error fields are None when the run gave no result."""
    wall_seconds: float
    cpu_seconds: float
    peak_memory_mb: float
    mean_displacement_mm: float = None
    max_displacement_mm: float = None
    ac_transfer_mm: float = None  # the target's true AC carried into the subject by the result
    pc_transfer_mm: float = None
    # Only the tool finds landmarks and planes of its own (subject and target of the pair).
    ac_error_mm: float = None
    pc_error_mm: float = None
    target_ac_error_mm: float = None
    target_pc_error_mm: float = None
    plane_angle_degrees: float = None
    plane_offset_mm: float = None
    failed: bool = True


def _figures_of_transform(timed, found, true_transform, truths):
    figures = RunFigures(timed.wall_seconds, timed.cpu_seconds, timed.peak_memory_mb)
    if found is None:
        return figures
    figures.mean_displacement_mm, figures.max_displacement_mm = errors.transform_errors(found, true_transform)
    transfer = errors.landmark_transfer_errors(found, truths)
    figures.ac_transfer_mm, figures.pc_transfer_mm = transfer["AC"], transfer["PC"]
    figures.failed = figures.mean_displacement_mm > FAILURE_MM
    return figures


def tool_figures(result, true_transform, truths, subject_plane):
    figures = _figures_of_transform(result.timed, result.subject_to_target, true_transform, truths)
    if result.findings is None:
        return figures
    landmark_errors = {}
    for role in ("target", "subject"):
        found = result.findings[role]
        landmark_errors[role] = (float(numpy.linalg.norm(found.ac_mm - truths[role]["AC"])),
                                 float(numpy.linalg.norm(found.pc_mm - truths[role]["PC"])))
    figures.ac_error_mm, figures.pc_error_mm = landmark_errors["subject"]
    figures.target_ac_error_mm, figures.target_pc_error_mm = landmark_errors["target"]
    subject = result.findings["subject"]
    midpoint = (truths["subject"]["AC"] + truths["subject"]["PC"]) / 2.0
    figures.plane_angle_degrees, figures.plane_offset_mm = errors.plane_errors(
        errors.Plane(subject.plane_normal, subject.plane_offset), subject_plane, midpoint)
    figures.failed = figures.failed or max(*landmark_errors["subject"], *landmark_errors["target"]) > FAILURE_MM
    return figures


def elastix_figures(result, true_transform, truths):
    return _figures_of_transform(result.timed, result.subject_to_target, true_transform, truths)
