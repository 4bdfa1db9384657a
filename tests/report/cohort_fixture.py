"""A small cohort for the report's tests: a group table of twelve scans and a QC picture for each.

Among the scans: one failed (sub-09), one corrected (sub-04), an AC-PC length outlier (sub-07, also
outside the adult range), a plane yaw outlier (sub-05), a low AC score (sub-08), a low confidence that
asks for review (sub-10), a run flag (sub-03), a slow plane search (sub-06) and two sessions of sub-01.
"""
import pathlib

from PIL import Image, ImageDraw

HEADER = (
    "subject session file status corrected acpc_length_mm plane_yaw_deg plane_roll_deg rp_score ac_score"
    " pc_score confidence needs_review seconds_reading seconds_plane_search seconds_detection seconds_writing"
    " flags message figure landmarks"
).split()

# subject, session, status, corrected, length, yaw, roll, RP, AC, PC, confidence, needs_review,
# stage seconds (reading, plane search, detection, writing), flags, message
SCANS = (
    ("01", "1", "ok", "no", "27.10", "1.20", "-0.50", "0.820", "0.710", "0.640", "0.92", "no", ("0.31", "0.91", "0.62", "0.05"), "", ""),
    ("01", "2", "ok", "no", "27.30", "-0.80", "0.40", "0.850", "0.740", "0.660", "0.90", "no", ("0.29", "0.88", "0.60", "0.05"), "", ""),
    ("02", "n/a", "ok", "no", "26.80", "0.50", "1.10", "0.800", "0.690", "0.630", "0.88", "no", ("0.33", "0.95", "0.61", "0.06"), "", ""),
    ("03", "n/a", "ok", "no", "27.60", "2.10", "-0.90", "0.840", "0.720", "0.650", "0.95", "no", ("0.30", "0.90", "0.63", "0.05"), "4d-first-volume", ""),
    ("04", "n/a", "ok", "yes", "26.50", "-1.50", "0.20", "0.790", "0.700", "0.620", "0.85", "no", ("0.32", "0.93", "0.59", "0.05"), "", ""),
    ("05", "n/a", "ok", "no", "27.00", "14.00", "0.60", "0.810", "0.730", "0.640", "0.60", "no", ("0.31", "0.92", "0.64", "0.06"), "", ""),
    ("06", "n/a", "ok", "no", "28.10", "0.30", "-1.20", "0.830", "0.750", "0.670", "0.91", "no", ("0.30", "4.20", "0.62", "0.05"), "", ""),
    ("07", "n/a", "ok", "no", "35.40", "-0.40", "0.80", "0.780", "0.680", "0.610", "0.55", "no", ("0.29", "0.89", "0.60", "0.05"), "", ""),
    ("08", "n/a", "ok", "no", "27.90", "1.00", "0.00", "0.860", "0.410", "0.630", "0.70", "no", ("0.31", "0.94", "0.61", "0.05"), "", ""),
    ("09", "n/a", "failed", "no", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a", ("0.02", "n/a", "n/a", "n/a"), "", "Cannot read sub-09/anat/sub-09_T1w.nii.gz: not a NIfTI-1 file"),
    ("10", "n/a", "ok", "no", "26.90", "0.90", "-0.30", "0.800", "0.660", "0.600", "0.30", "yes", ("0.30", "0.90", "0.65", "0.05"), "", ""),
    ("11", "n/a", "ok", "no", "27.40", "-0.20", "0.50", "0.820", "0.720", "0.650", "n/a", "n/a", ("0.32", "0.91", "0.62", "0.05"), "", ""),
)

FAILED = {"09"}
CORRECTED = {"04"}
FLAGGED = {"03", "05", "07", "08", "10"}


def scan_stem(subject, session):
    return f"sub-{subject}" + (f"_ses-{session}" if session != "n/a" else "")


def scan_file(subject, session):
    folder = f"sub-{subject}" + (f"/ses-{session}" if session != "n/a" else "")
    return f"{folder}/anat/{scan_stem(subject, session)}_T1w.nii.gz"


def picture_size(order):
    """Each scan's picture has its own size, so a test can tell which one is shown and at what scale."""
    return (300 + 10 * order, 160 + 2 * order)


def write_cohort(folder):
    """Writes group_acpc.tsv and figures/*.png into `folder`; returns the table's rows as dictionaries."""
    folder = pathlib.Path(folder)
    (folder / "figures").mkdir(parents=True, exist_ok=True)
    rows = []
    for order, scan in enumerate(SCANS):
        subject, session, status, corrected, length, yaw, roll, rp, ac, pc, confidence, review, times, flags, message = scan
        stem = scan_stem(subject, session)
        figure = "n/a"
        if status == "ok":
            figure = f"figures/{stem}_acpc.png"
            picture = Image.new("RGB", picture_size(order), (20 + 15 * order, 60, 90))
            ImageDraw.Draw(picture).text((10, 10), stem, fill=(255, 255, 0))
            picture.save(folder / figure)
        values = [subject, session, scan_file(subject, session), status, corrected, length, yaw, roll, rp, ac, pc]
        values += [confidence, review, *times, flags, message, figure]
        values.append("n/a" if status == "failed" else f"{stem}_landmarks.json")
        rows.append(dict(zip(HEADER, values)))
    lines = ["\t".join(HEADER)] + ["\t".join(row[column] for column in HEADER) for row in rows]
    (folder / "group_acpc.tsv").write_text("\n".join(lines) + "\n", encoding="utf-8")
    return rows
