"""Reads a ratings table as the page exports it (subject, session, file, rating, note), so that a new
report of the same folder starts from the ratings made before."""
from report.report_failure import ReportFailure

RATINGS_NAME = "acpc_ratings.tsv"
COLUMNS = ("subject", "session", "file", "rating", "note")
RATINGS = ("pass", "fail", "unsure")
MISSING = "n/a"


def read_ratings(path):
    """The rating and note of each rated file: {file: {"rating": ..., "note": ...}}; unrated rows are left out."""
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
    ratings = {}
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
        if rating or note:
            ratings[row["file"]] = {"rating": rating, "note": note}
    return ratings
