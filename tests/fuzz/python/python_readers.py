"""The Python readers of outside input that the seeded mutation fuzzer and its corpus replay exercise.

Each reader takes a file path. A refusal is its documented error type; any other exception escaping,
or a result that breaks the reader's promise, is a defect. READERS maps a name to (read, refusals,
check); every name has a corpus folder NAME_corpus/ beside this file: seeds and every input that
once showed a defect.
"""
import math
import pathlib
import sys

SOURCE = pathlib.Path(__file__).resolve().parents[3]  # tests/fuzz/python -> the source tree
sys.path[:0] = [str(SOURCE / "src"), str(SOURCE / "src" / "cohort")]

from report.group_table import read_group_table  # noqa: E402
from report.ratings_table import RATINGS, read_ratings  # noqa: E402
from report.report_failure import ReportFailure  # noqa: E402


def check_ratings(ratings):
    for file, entry in ratings.items():
        assert isinstance(file, str)
        assert entry["rating"] in RATINGS or entry["rating"] == "", entry
        assert entry["rating"] or entry["note"], entry


def check_group_table(scans):
    files = [scan.file for scan in scans]
    assert len(files) == len(set(files)), "a scan named twice"
    for scan in scans:
        assert scan.subject and scan.file
        for value in scan.numbers.values():
            assert value is None or math.isfinite(value), value


READERS = {
    "ratings_table": (read_ratings, (ReportFailure,), check_ratings),
    "group_table": (read_group_table, (ReportFailure,), check_group_table),
}


def corpus_folder(name):
    return pathlib.Path(__file__).resolve().parent / f"{name}_corpus"


def run_reader(name, path):
    """None when the reader accepted or refused the file as it should; else the defect, as text."""
    read, refusals, check = READERS[name]
    try:
        result = read(str(path))
    except refusals:
        return None
    except Exception as error:  # noqa: BLE001 - anything else escaping is what is looked for
        return f"{type(error).__name__}: {error}"
    try:
        check(result)
    except AssertionError as error:
        return f"broken result: {error}"
    return None
