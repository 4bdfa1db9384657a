"""Reads the group table (group_acpc.tsv): one row per scan, failed ones included, "n/a" for a missing value."""
import dataclasses
import math

from report.report_failure import ReportFailure
from tessaloid_cohort.schema import GROUP_TABLE_COLUMNS, MISSING, NUMBER_COLUMNS, STAGE_COLUMNS


@dataclasses.dataclass
class Scan:
    """One row of the group table. Numbers are floats, or None where the table says n/a."""

    line: int  # line of the table holding this scan (the header is line 1)
    subject: str
    session: str | None
    file: str  # the T1w path relative to the BIDS folder; unique, it keys the scan's rating
    failed: bool
    corrected: bool
    needs_review: bool | None
    numbers: dict  # column name -> float or None, for NUMBER_COLUMNS and STAGE_COLUMNS
    run_flags: list  # the run's own machine flags
    message: str  # failure message, or ""
    figure: str | None  # QC picture path relative to the output folder
    landmarks: str | None  # landmark sidecar path relative to the output folder

    @property
    def name(self):
        """The short name shown on plots: sub-S or sub-S ses-T."""
        return f"sub-{self.subject}" + (f" ses-{self.session}" if self.session is not None else "")


def read_group_table(path):
    """All scans of the table at `path`, in table order."""
    try:
        with open(path, encoding="utf-8-sig", newline="") as table:
            text = table.read()
    except OSError as error:
        raise ReportFailure(f"Cannot read the group table {path}: {error.strerror}") from error
    except UnicodeDecodeError as error:
        raise ReportFailure(f"The group table {path} is not UTF-8 text") from error
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    lines = [line[:-1] if line.endswith("\r") else line for line in lines]
    if not lines:
        raise ReportFailure(f"The group table {path} is empty: it has no header line")
    header = lines[0].split("\t")
    # Every column the group level writes, in any order; more may follow.
    missing = [column for column in GROUP_TABLE_COLUMNS if column not in header]
    if missing:
        raise ReportFailure(f"The group table {path} lacks the column(s) {', '.join(missing)}")
    scans = []
    seen = {}
    for number, line in enumerate(lines[1:], start=2):
        if line == "":
            continue
        fields = line.split("\t")
        if len(fields) != len(header):
            raise ReportFailure(
                f"The group table {path} line {number} has {len(fields)} fields where the header has {len(header)}"
            )
        scan = scan_of_row(path, number, dict(zip(header, fields)))
        if scan.file in seen:
            raise ReportFailure(
                f"The group table {path} names the scan {scan.file} twice, on lines {seen[scan.file]} and {number}"
            )
        seen[scan.file] = number
        scans.append(scan)
    return scans


def scan_of_row(path, line, row):
    """The Scan of one row ({column: text}) of a table at `path`, its values checked; `line` names it in messages."""
    def where(column):
        return f"The group table {path} line {line} column {column}"

    def text_or_none(column):
        value = row[column]
        return None if value in (MISSING, "") else value

    def yes_no(column, allow_missing):
        value = row[column]
        if value == "yes":
            return True
        if value == "no":
            return False
        if allow_missing and value == MISSING:
            return None
        raise ReportFailure(f"{where(column)}: '{value}' is not yes or no")

    def number(column):
        value = row[column]
        if value == MISSING:
            return None
        try:
            parsed = float(value)
        except ValueError:
            parsed = math.nan
        if not math.isfinite(parsed):
            raise ReportFailure(f"{where(column)}: '{value}' is not a number")
        return parsed

    status = row["status"]
    if status not in ("ok", "failed"):
        raise ReportFailure(f"{where('status')}: '{status}' is neither ok nor failed")
    if not row["subject"] or row["subject"] == MISSING:
        raise ReportFailure(f"{where('subject')}: the subject label is missing")
    if not row["file"] or row["file"] == MISSING:
        raise ReportFailure(f"{where('file')}: the scan's file is missing")
    return Scan(
        line=line,
        subject=row["subject"],
        session=text_or_none("session"),
        file=row["file"],
        failed=status == "failed",
        corrected=yes_no("corrected", allow_missing=False),
        needs_review=yes_no("needs_review", allow_missing=True),
        numbers={column: number(column) for column in NUMBER_COLUMNS + STAGE_COLUMNS},
        run_flags=[flag for flag in row["flags"].split(";") if flag and flag != MISSING],
        message="" if row["message"] == MISSING else row["message"],
        figure=text_or_none("figure"),
        landmarks=text_or_none("landmarks"),
    )
