"""One case measured for both tools: runs them on the pair and turns their results into error figures."""
import dataclasses

import numpy

from sampleheads import frames

from . import errors

# A case fails when a run ends without a result, or when an AC, PC or mean displacement error exceeds this.
FAILURE_MM = 3.0
# A gross error: an AC or PC more than this far off, a plane turned by more than GROSS_DEGREES, or a mean
# displacement above GROSS_MM; a run without a result is one too.
GROSS_MM = 5.0
GROSS_DEGREES = 5.0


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
    # Only the tool finds landmarks and planes of its own (subject and target of the pair). The errors are taken
    # against the truth of a template head, and against the target run's findings carried into the subject by the
    # true transformation for a real scan, whose marks are only approximate.
    ac_error_mm: float = None
    pc_error_mm: float = None
    target_ac_error_mm: float = None  # against the head's marks (approximate ones for a real scan)
    target_pc_error_mm: float = None
    plane_angle_degrees: float = None
    plane_offset_mm: float = None
    # The subject's AC, PC and plane against the target run's carried into the subject by the true transformation:
    # how far the moved copy's result strays from the unmoved head's, needing no marks.
    ac_consistency_mm: float = None
    pc_consistency_mm: float = None
    plane_consistency_degrees: float = None
    acpc_length_mm: float = None  # the subject's AC-PC distance as found
    confidence: float = None  # the lower of the two volumes' confidence values, when the tool states them
    needs_review: bool = None  # either volume flagged for review
    failed: bool = True
    gross: bool = True


def _figures_of_transform(timed, found, true_transform, truths):
    figures = RunFigures(timed.wall_seconds, timed.cpu_seconds, timed.peak_memory_mb)
    if found is None:
        return figures
    figures.mean_displacement_mm, figures.max_displacement_mm = errors.transform_errors(found, true_transform)
    transfer = errors.landmark_transfer_errors(found, truths)
    figures.ac_transfer_mm, figures.pc_transfer_mm = transfer["AC"], transfer["PC"]
    figures.failed = figures.mean_displacement_mm > FAILURE_MM
    figures.gross = figures.mean_displacement_mm > GROSS_MM
    return figures


def _consistency(findings, true_transform):
    """(AC, PC, plane angle) of the subject's findings against the target's carried into the subject."""
    to_subject = numpy.linalg.inv(true_transform)
    target, subject = findings["target"], findings["subject"]
    ac = float(numpy.linalg.norm(frames.apply(to_subject, target.ac_mm) - subject.ac_mm))
    pc = float(numpy.linalg.norm(frames.apply(to_subject, target.pc_mm) - subject.pc_mm))
    carried = errors.plane_in_subject(errors.Plane(target.plane_normal, target.plane_offset), true_transform)
    midpoint = (subject.ac_mm + subject.pc_mm) / 2.0
    angle, _ = errors.plane_errors(errors.Plane(subject.plane_normal, subject.plane_offset), carried, midpoint)
    return ac, pc, angle


def _confidence(findings, figures):
    stated = [finding.confidence for finding in findings.values() if finding.confidence is not None]
    if len(stated) == len(findings):
        figures.confidence = min(float(confidence["value"]) for confidence in stated)
        figures.needs_review = any(bool(confidence["needsReview"]) for confidence in stated)


def tool_figures(result, true_transform, truths, subject_plane, real_scan):
    """subject_plane is the true plane in the subject, or None for a real scan (graded by consistency)."""
    figures = _figures_of_transform(result.timed, result.subject_to_target, true_transform, truths)
    if result.findings is None:
        figures.failed = figures.gross = True
        return figures
    findings = result.findings
    figures.ac_consistency_mm, figures.pc_consistency_mm, figures.plane_consistency_degrees = _consistency(
        findings, true_transform)
    subject = findings["subject"]
    figures.acpc_length_mm = float(numpy.linalg.norm(subject.pc_mm - subject.ac_mm))
    figures.target_ac_error_mm = float(numpy.linalg.norm(findings["target"].ac_mm - truths["target"]["AC"]))
    figures.target_pc_error_mm = float(numpy.linalg.norm(findings["target"].pc_mm - truths["target"]["PC"]))
    if real_scan:
        figures.ac_error_mm, figures.pc_error_mm = figures.ac_consistency_mm, figures.pc_consistency_mm
        figures.plane_angle_degrees = figures.plane_consistency_degrees
        graded = [figures.ac_error_mm, figures.pc_error_mm]
    else:
        figures.ac_error_mm = float(numpy.linalg.norm(subject.ac_mm - truths["subject"]["AC"]))
        figures.pc_error_mm = float(numpy.linalg.norm(subject.pc_mm - truths["subject"]["PC"]))
        midpoint = (truths["subject"]["AC"] + truths["subject"]["PC"]) / 2.0
        figures.plane_angle_degrees, figures.plane_offset_mm = errors.plane_errors(
            errors.Plane(subject.plane_normal, subject.plane_offset), subject_plane, midpoint)
        graded = [figures.ac_error_mm, figures.pc_error_mm, figures.target_ac_error_mm, figures.target_pc_error_mm]
    _confidence(findings, figures)
    figures.failed = figures.failed or max(graded) > FAILURE_MM
    figures.gross = figures.gross or max(graded) > GROSS_MM or figures.plane_angle_degrees > GROSS_DEGREES
    return figures


def elastix_figures(result, true_transform, truths):
    return _figures_of_transform(result.timed, result.subject_to_target, true_transform, truths)
