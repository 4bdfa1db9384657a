"""Runs tessaloid on one pair and reads what it found: the subject-to-target transformation from the output file,
and for each volume the AC, PC and mid-sagittal plane in its centred millimetres.

Landmarks come from the landmark report (-landmarks FILE) when the tool offers it. Otherwise they are derived from
the per-volume AC-PC transformations in the output file's comment lines: that transformation maps AC to (-L/2, 0, 0)
and PC to (+L/2, 0, 0) with L unknown, so the caller supplies L (the true AC-PC distance) and the positions along
the AC-PC line are then only as good as that assumption; the midpoint, the line and the plane are the tool's own.
"""
import dataclasses
import json
import pathlib
import re
import subprocess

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


@dataclasses.dataclass
class ToolResult:
    timed: timing.Timed
    subject_to_target: numpy.ndarray = None  # None when the run failed
    findings: dict = None  # role -> VolumeFinding
    landmarks_from_report: bool = False


def offers_landmark_report(program):
    usage = subprocess.run([str(program), "-h"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout
    return "-landmarks" in usage


def read_acpc_blocks(output_path):
    """The two commented 4x4 blocks of the output file, target first: volume centred mm -> AC-PC mm."""
    row = re.compile(r"^#\s+(" + r"\s+".join([r"-?\d+\.\d+"] * 4) + r")\s*$")
    rows = []
    with open(output_path) as output:
        for line in output:
            match = row.match(line)
            if match:
                rows.append([float(field) for field in match.group(1).split()])
    if len(rows) != 8:
        raise ValueError(f"{output_path}: expected two commented 4x4 blocks, found {len(rows)} rows")
    return numpy.array(rows[:4]), numpy.array(rows[4:])


def finding_from_acpc_transform(acpc, acpc_distance_mm):
    """AC = T^-1 (-L/2, 0, 0), PC = T^-1 (L/2, 0, 0); the plane is T's z = 0 (the AC-PC frame's mid-sagittal)."""
    inverse = numpy.linalg.inv(acpc)
    half = acpc_distance_mm / 2.0
    ac = (inverse @ [-half, 0.0, 0.0, 1.0])[:3]
    pc = (inverse @ [half, 0.0, 0.0, 1.0])[:3]
    # z = 0 in AC-PC space: the third row of T, applied to volume points, equals zero.
    normal = acpc[2, :3]
    length = numpy.linalg.norm(normal)
    return VolumeFinding(ac, pc, normal / length, -acpc[2, 3] / length)


def finding_from_report(volume):
    landmarks = volume["landmarks"]
    plane = volume["midSagittalPlane"]["centredMm"]
    return VolumeFinding(numpy.array(landmarks["AC"]["centredMm"], dtype=float),
                         numpy.array(landmarks["PC"]["centredMm"], dtype=float),
                         numpy.array(plane["normal"], dtype=float), float(plane["offset"]))


def run_tool(program, model, target, subject, folder, acpc_distances, with_report):
    """Runs one pair; acpc_distances (role -> mm) serve only when the landmark report is not available."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    output = folder / "subject_to_target.txt"
    report = folder / "landmarks.json"
    for stale in (output, report):
        stale.unlink(missing_ok=True)
    command = [program, "-m", model, "-trg", target.analyze_header, "-trgorient", target.orientation_code,
               "-sub", subject.analyze_header, "-suborient", subject.orientation_code, "-o", output]
    if with_report:
        command += ["-landmarks", report]
    timed = timing.run_timed(command)
    result = ToolResult(timed)
    if timed.exit_status != 0 or not output.exists():
        return result
    result.subject_to_target = comparison.read_result_matrix(output)
    if with_report and report.exists():
        volumes = {volume["role"]: volume for volume in json.loads(report.read_text())["volumes"]}
        result.findings = {role: finding_from_report(volumes[role]) for role in ROLES}
        result.landmarks_from_report = True
    else:
        blocks = dict(zip(ROLES, read_acpc_blocks(output)))
        result.findings = {role: finding_from_acpc_transform(blocks[role], acpc_distances[role]) for role in ROLES}
    return result
