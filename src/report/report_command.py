"""tessaloid-report DIR [-o FILE]: the report of the group table DIR/group_acpc.tsv."""
import argparse
import pathlib
import sys

from report.ratings_table import RATINGS_NAME
from report.report_failure import ReportFailure
from report.write_report import write_report
from tessaloid_cohort.schema import GROUP_TABLE_NAME, REPORT_NAME


def main(arguments=None, version="unknown"):
    parser = argparse.ArgumentParser(
        prog="tessaloid-report",
        description="Writes one self-contained HTML page (report.html) from a folder's group table"
        f" ({GROUP_TABLE_NAME}) and the QC pictures it names.",
    )
    parser.add_argument("folder", help=f"the output folder holding {GROUP_TABLE_NAME}")
    parser.add_argument("-o", "--output", help=f"the page to write (default: FOLDER/{REPORT_NAME})")
    parser.add_argument(
        "--ratings",
        help=f"exported ratings the page starts from (default: FOLDER/{RATINGS_NAME} when it exists)",
    )
    parser.add_argument("--version", action="version", version=f"%(prog)s {version}",
                        help="print the version and exit")
    options = parser.parse_args(arguments)
    folder = pathlib.Path(options.folder)
    table = folder / GROUP_TABLE_NAME
    report = pathlib.Path(options.output) if options.output else folder / REPORT_NAME
    try:
        if not folder.is_dir():
            raise ReportFailure(f"No such folder: {folder}")
        if not table.is_file():
            raise ReportFailure(f"No group table in {folder}: {table} is missing (the group level of tessaloid-bids writes it)")
        count = write_report(folder, table, report, options.ratings)
    except ReportFailure as failure:
        print(failure, file=sys.stderr)
        return 1
    print(f"Wrote {report} ({count} scans)")
    return 0
