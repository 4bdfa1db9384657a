"""write_report: the group table and the pictures it names in, one self-contained report.html out."""
import base64
import os
import pathlib
import sys

from report.group_table import read_group_table
from report.outlier_rules import cohort_ranges, flags_of_scan
from report.ratings_table import RATINGS_NAME, read_ratings
from report.report_failure import ReportFailure
from report.report_page import render_page
from tessaloid_cohort.files import write_in_place

PICTURE_TYPES = {".png": "image/png", ".jpg": "image/jpeg", ".jpeg": "image/jpeg", ".svg": "image/svg+xml"}


def write_report(output_dir, table_path, report_path, ratings_path=None):
    """Writes the report of the scans in `table_path` to `report_path`.

    Figure paths of the table are relative to `output_dir`; each picture is embedded as a data URI, so
    the page needs nothing beside it. A named picture that cannot be read leaves its scan without one and
    is announced on standard error. The page starts from the ratings of `ratings_path`, or of the
    exported ratings table in `output_dir` when there is one; ratings made in the browser since win. The
    page is written under a temporary name in its folder and renamed into place when complete. Returns
    the number of scans.
    """
    scans = read_group_table(table_path)
    if ratings_path is None and os.path.isfile(os.path.join(output_dir, RATINGS_NAME)):
        ratings_path = os.path.join(output_dir, RATINGS_NAME)
    known_files = {scan.file for scan in scans}
    given_ratings = {}
    if ratings_path is not None:
        given_ratings = {file: rating for file, rating in read_ratings(ratings_path).items() if file in known_files}
    ranges = cohort_ranges(scans)
    flags = [flags_of_scan(scan, ranges) for scan in scans]
    pictures = [_picture_uri(pathlib.Path(output_dir), scan.figure) for scan in scans]
    title = pathlib.Path(os.path.abspath(output_dir)).name
    page = render_page(scans, flags, ranges, pictures, given_ratings, title)
    report_path = pathlib.Path(report_path)
    try:
        # A folder that is not there is a mistake in -o, not one to make.
        write_in_place(report_path, page, make_folder=False)
    except OSError as error:
        raise ReportFailure(f"Cannot write the report {report_path}: {error.strerror}") from error
    return len(scans)


def _picture_uri(output_dir, figure):
    if figure is None:
        return None
    path = output_dir / figure
    kind = PICTURE_TYPES.get(path.suffix.lower())
    if kind is None:
        print(f"Not embedding {path}: not a PNG, JPEG or SVG picture", file=sys.stderr)
        return None
    try:
        data = path.read_bytes()
    except OSError as error:
        print(f"Cannot read the QC picture {path}: {error.strerror}", file=sys.stderr)
        return None
    return f"data:{kind};base64," + base64.b64encode(data).decode("ascii")

