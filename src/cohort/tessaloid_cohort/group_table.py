"""The group level's table: one row per scan, failed ones included (group_acpc.tsv)."""
import json
import math
import os

from . import files, participant
from .schema import GROUP_TABLE_COLUMNS, GROUP_TABLE_NAME, MISSING


def plane_angles(normal):
    """Degrees that the plane's normal is turned away from the world left-right axis: about the superior axis
    (yaw: towards anterior) and about the anterior axis (roll: towards superior). The normal's sign is taken
    so that it points to the right, so both angles lie in (-90, 90)."""
    x, y, z = normal
    if x < 0:
        x, y, z = -x, -y, -z
    return math.degrees(math.atan2(y, x)), math.degrees(math.atan2(z, x))


def _number(value, digits):
    return MISSING if value is None else f"{value:.{digits}f}"


def _one_line(text):
    return " ".join(str(text).replace("\t", " ").split())


def _measurements(output_dir, record):
    """The row's values read from the scan's landmark report."""
    with open(os.path.join(output_dir, record["landmarks"]), encoding="utf-8") as stream:
        volume = json.load(stream)["TessaloidLandmarks"]["volumes"][0]
    return measurements_of_volume(volume)


def measurements_of_volume(volume):
    """The row's values from one volume of a landmark report."""
    plane = volume["midSagittalPlane"]
    yaw, roll = plane_angles(plane.get("worldRasMm", plane["centredMm"])["normal"])
    chosen = volume["detection"]["chosen"]
    rp_score = chosen["scoreSum"]  # the RP candidate is chosen by the sum of its AC and PC scores
    confidence = volume.get("confidence")
    return {
        "acpc_length_mm": _number(volume["acpcDistanceMm"], 3),
        "plane_yaw_deg": _number(yaw, 3),
        "plane_roll_deg": _number(roll, 3),
        "rp_score": _number(rp_score, 6),
        "ac_score": _number(chosen["acScore"], 6),
        "pc_score": _number(chosen["pcScore"], 6),
        "confidence": _number(confidence["value"], 3) if confidence else MISSING,
        "needs_review": ("yes" if confidence["needsReview"] else "no") if confidence else MISSING,
        "flags": ";".join(confidence.get("reasons", [])) if confidence else "",
    }


def workflow_failure(output_dir, scan):
    """The failure message a workflow job's log kept for the scan (logs/E_job.txt, which the Snakemake workflow
    writes), or None. A workflow engine removes the outputs of a failed job, the run record among them, but
    keeps its log."""
    prefix = f"failed: {scan.file}: "
    try:
        with open(os.path.join(output_dir, "logs", f"{scan.entities}_job.txt"), encoding="utf-8",
                  errors="replace") as stream:
            failures = [line.rstrip("\n")[len(prefix):] for line in stream if line.startswith(prefix)]
    except OSError:
        return None
    return failures[-1] if failures else None


def group_row(output_dir, scan):
    record = participant.read_record(output_dir, scan)
    row = dict.fromkeys(GROUP_TABLE_COLUMNS, MISSING)
    row.update(subject=scan.subject, session=scan.session or MISSING, file=scan.file, flags="", message="")
    if record is None:
        row.update(status="failed", corrected="no",
                   message=workflow_failure(output_dir, scan) or "not run: no record of this scan in the output folder")
        return row
    row.update(status=record["status"], corrected="yes" if record.get("corrected") else "no",
               message=_one_line(record.get("message", "")))
    if record["status"] != "ok":
        return row
    seconds = record["stageSeconds"]
    row.update(seconds_reading=_number(seconds["reading"], 3), seconds_plane_search=_number(seconds["planeSearch"], 3),
               seconds_detection=_number(seconds["detection"], 3), seconds_writing=_number(seconds["writing"], 3),
               figure=record["figure"], landmarks=record["landmarks"])
    try:
        row.update(_measurements(output_dir, record))
    except (OSError, ValueError, KeyError, IndexError, TypeError) as error:
        row.update(status="failed", message=_one_line(f"its landmark report cannot be read: {error}"))
    return row


def write_group_table(output_dir, scans):
    """Writes OUTPUT_DIR/group_acpc.tsv in place; returns the rows."""
    rows = [group_row(output_dir, scan) for scan in scans]
    lines = ["\t".join(GROUP_TABLE_COLUMNS)]
    lines += ["\t".join(row[column] for column in GROUP_TABLE_COLUMNS) for row in rows]
    files.write_in_place(os.path.join(output_dir, GROUP_TABLE_NAME), "\n".join(lines) + "\n")
    return rows
