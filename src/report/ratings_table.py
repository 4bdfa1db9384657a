"""The ratings table as the page exports it (subject, session, file, rating, note): read, so that a new report
of the same folder starts from the ratings made before, and written by the review server."""
from report.report_failure import ReportFailure
from tessaloid_cohort.schema import RATINGS_NAME  # noqa: F401  (its readers and writers take the name from here)

COLUMNS = ("subject", "session", "file", "rating", "note")
RATINGS = ("pass", "fail", "unsure")
MISSING = "n/a"


def read_ratings(path):
    """The rating and note of each rated file: {file: {"rating": ..., "note": ...}}; unrated rows are left out."""
    return {row["file"]: {"rating": row["rating"], "note": row["note"]} for row in read_rows(path)
            if row["rating"] or row["note"]}


def table_text(rows):
    """The table of `rows`, each {column: value} of COLUMNS with "" for none, written as n/a; the reader's
    read_rows gives them back."""
    lines = ["\t".join(COLUMNS)] + ["\t".join(row[column] or MISSING for column in COLUMNS) for row in rows]
    return "\n".join(lines) + "\n"


def read_rows(path):
    """Every row of the table in its order, as {column: value} of COLUMNS, n/a read as ""; ReportFailure for a
    table that cannot be read or is not a ratings table."""
    try:
        with open(path, encoding="utf-8-sig", newline="") as table:
            lines = [line.rstrip("\r") for line in table.read().split("\n")]
    except OSError as error:
        raise ReportFailure(f"Cannot read the ratings {path}: {error.strerror}") from error
    except UnicodeDecodeError as error:
        raise ReportFailure(f"The ratings {path} are not UTF-8 text") from error
    header = lines[0].split("\t")
    missing = [column for column in COLUMNS if column not in header]
    if missing:
        raise ReportFailure(f"The ratings {path} lack the column(s) {', '.join(missing)}")
    rows = []
    for number, line in enumerate(lines[1:], start=2):
        if not line:
            continue
        fields = line.split("\t")
        if len(fields) != len(header):
            raise ReportFailure(f"The ratings {path} line {number} has {len(fields)} fields where the header has {len(header)}")
        row = dict(zip(header, fields))
        rating = "" if row["rating"] == MISSING else row["rating"]
        if rating and rating not in RATINGS:
            raise ReportFailure(f"The ratings {path} line {number}: '{rating}' is not pass, fail, unsure or n/a")
        note = "" if row["note"] == MISSING else row["note"]
        rows.append({"subject": "" if row["subject"] == MISSING else row["subject"],
                     "session": "" if row["session"] == MISSING else row["session"],
                     "file": row["file"], "rating": rating, "note": note})
    return rows
