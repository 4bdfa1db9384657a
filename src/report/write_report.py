"""write_report: the group table and the pictures it names in, one self-contained report.html out."""
import base64
import os
import pathlib
import secrets
import sys

from report.group_table import read_group_table
from report.outlier_rules import cohort_ranges, flags_of_scan
from report.ratings_table import RATINGS_NAME, read_ratings
from report.report_failure import ReportFailure
from report.report_page import render_page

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
    _write_in_place(pathlib.Path(report_path), render_page(scans, flags, ranges, pictures, given_ratings, title))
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


def _create_temporary(folder, prefix, suffix):
    """A new file of a name no other has in the folder, open for writing, with the mode an ordinary write gives
    (0666 less the umask; mkstemp's files are private)."""
    while True:
        temporary = folder / f"{prefix}{secrets.token_hex(6)}{suffix}"
        try:
            return os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o666), temporary
        except FileExistsError:
            continue


def _write_in_place(path, text):
    folder = path.parent if str(path.parent) else pathlib.Path(".")
    try:
        descriptor, temporary = _create_temporary(folder, f".{path.name}.", ".tmp")
    except OSError as error:
        raise ReportFailure(f"Cannot write the report {path}: {error.strerror}") from error
    try:
        with os.fdopen(descriptor, "w", encoding="utf-8") as page:
            page.write(text)
            page.flush()
            os.fsync(page.fileno())
        os.replace(temporary, path)
    except OSError as error:
        os.unlink(temporary)
        raise ReportFailure(f"Cannot write the report {path}: {error.strerror}") from error
