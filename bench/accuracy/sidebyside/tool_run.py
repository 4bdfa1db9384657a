"""Runs tessaloid on one pair and reads what it found: the subject-to-target transformation from the output file,
and from the landmark report (-landmarks FILE) each volume's AC, PC, mid-sagittal plane and, when the tool states
one, its confidence."""
import dataclasses
import json
import pathlib

import numpy

from sampleheads import comparison

from . import timing

ROLES = ("target", "subject")


@dataclasses.dataclass
class VolumeFinding:
    ac_mm: numpy.ndarray  # centred mm of the volume
    pc_mm: numpy.ndarray
    plane_normal: numpy.ndarray  # unit normal of the mid-sagittal plane normal . p = offset, centred mm
    plane_offset: float
    confidence: dict = None  # the report's {"value", "needsReview", "reasons"}, when it has one


@dataclasses.dataclass
class ToolResult:
    timed: timing.Timed
    subject_to_target: numpy.ndarray = None  # None when the run failed
    findings: dict = None  # role -> VolumeFinding; None when the run failed or wrote no landmark report


def finding_from_report(volume):
    landmarks = volume["landmarks"]
    plane = volume["midSagittalPlane"]["centredMm"]
    return VolumeFinding(numpy.array(landmarks["AC"]["centredMm"], dtype=float),
                         numpy.array(landmarks["PC"]["centredMm"], dtype=float),
                         numpy.array(plane["normal"], dtype=float), float(plane["offset"]),
                         volume.get("confidence"))


def run_tool(program, model, target, subject, folder, options=()):
    """Runs one pair with the extra command-line options given (for example ["-refine"])."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    output = folder / "subject_to_target.txt"
    report = folder / "landmarks.json"
    for stale in (output, report):
        stale.unlink(missing_ok=True)
    command = [program, "-m", model, "-trg", target.analyze_header, "-trgorient", target.orientation_code,
               "-sub", subject.analyze_header, "-suborient", subject.orientation_code, "-o", output,
               "-landmarks", report, *options]
    timed = timing.run_timed(command)
    result = ToolResult(timed)
    if timed.exit_status not in (0, 3) or not output.exists():
        return result
    result.subject_to_target = comparison.read_result_matrix(output)
    if report.exists():
        volumes = {volume["role"]: volume for volume in json.loads(report.read_text())["volumes"]}
        result.findings = {role: finding_from_report(volumes[role]) for role in ROLES}
    return result
