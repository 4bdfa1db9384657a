"""What the review server does for each request, apart from HTTP: the page, a scan's viewer data, saving its
landmarks, applying its fix and storing a rating. Scans are named by their place in the page's list, never by a
path; every path is built here from the scan's entities and the derivative names of the BIDS app."""
import os
import re
import threading
import urllib.parse

from report.group_table import read_group_table
from report.outlier_rules import cohort_ranges, flags_of_scan
from report.report_page import json_script, render_page
from tessaloid_cohort import derivatives, fix_files, group_table, participant, scans

from review import landmark_fix, scan_frames, served_paths
from review.ratings_store import RatingsStore

HEADER_ONLY = "{entities}_space-ACPC_desc-headeronly_T1w.nii.gz"
ITK_TRANSFORM = derivatives.DERIVATIVE_OF_OUTPUT["_itk.txt"]
MARKUPS = derivatives.DERIVATIVE_OF_OUTPUT["_markups.mrk.json"]
RESULT = derivatives.DERIVATIVE_OF_OUTPUT["_acpc.txt"]
FIGURE = derivatives.DERIVATIVE_OF_OUTPUT["_qc.png"]
SCAN_PATH = re.compile(r"sub-(?P<subject>[a-zA-Z0-9]+)/(?:ses-(?P<session>[a-zA-Z0-9]+)/)?anat/(?P<name>[^/]+)")


class NotFound(Exception):
    """The request names no scan or file there is."""


class Conflict(Exception):
    """The request cannot be done in the present state (no fix saved, no dataset to apply it to)."""


def cohort_scan(file):
    """The BIDS app's scan of a group table's file: only a T1w path of the layout the app finds is taken, so the
    derivative paths built from it stay in the output folder."""
    match = SCAN_PATH.fullmatch(file)
    name = scans.T1W_NAME.match(match["name"]) if match else None
    if not name or name["subject"] != match["subject"] or name["session"] != match["session"]:
        raise ValueError(f"the group table's file {file!r} is not a T1w scan's path")
    return scans.Scan(match["subject"], match["session"], file, name[1])


class ReviewSite:
    def __init__(self, output_dir, fix_dir, apply_settings, title):
        """`apply_settings`: the BIDS app's Settings for running a scan (its dataset, model and grid), or None
        when the server was given no dataset, and so cannot apply fixes."""
        self.output_dir = output_dir
        self.fix_dir = fix_dir
        self.apply_settings = apply_settings
        self.title = title
        self.table_path = os.path.join(output_dir, "group_acpc.tsv")
        self.apply_lock = threading.Lock()  # POSIX locks do not keep two threads of one process apart
        table = read_group_table(self.table_path)
        self.table_scans = [cohort_scan(scan.file) for scan in table]
        self.ratings = RatingsStore(output_dir, table)
        # The page lists flagged scans first, in table order, then the others; the order stays while the
        # server runs, so a page's scan numbers keep naming the same scans after a fix is applied.
        flags = [flags_of_scan(scan, cohort_ranges(table)) for scan in table]
        self.order = sorted(range(len(table)), key=lambda index: not flags[index])

    def page(self, assets):
        """The report page of the present group table, in the server's order, with the viewer added."""
        table = read_group_table(self.table_path)
        if [scan.file for scan in table] != [scan.file for scan in self.table_scans]:
            raise Conflict("the group table lists other scans than when the server started: start it again")
        ranges = cohort_ranges(table)
        listed = [table[index] for index in self.order]
        flags = [flags_of_scan(scan, ranges) for scan in listed]
        pictures = [self._url(scan.figure) if scan.figure else None for scan in listed]
        given = dict(self.ratings.ratings)
        settings = {"canApply": self.apply_settings is not None}
        additions = json_script("review-settings", settings) + assets
        return render_page(listed, flags, ranges, pictures, given, self.title, additions)

    def scan(self, number):
        try:
            return self.table_scans[self.order[int(number)]]
        except (ValueError, IndexError):
            raise NotFound(f"there is no scan {number}") from None

    def _path(self, scan, pattern):
        return os.path.join(self.output_dir, derivatives.derivative_path(scan, pattern))

    def _url(self, relative):
        """A file of the output folder as the page fetches it, named by its time, so a file replaced by a fix
        is fetched anew rather than taken from the browser's cache."""
        try:
            version = os.stat(os.path.join(self.output_dir, relative)).st_mtime_ns
        except OSError:
            return None
        return f"files/{urllib.parse.quote(relative)}?v={version}"

    def scan_view(self, number):
        """What the viewer shows of a scan: its header-only AC-PC image, its landmarks in that image's world
        (AC-PC RAS mm), its QC picture and its result file."""
        scan = self.scan(number)
        record = participant.read_record(self.output_dir, scan)
        if not record or record.get("status") != "ok":
            raise NotFound(f"{scan.file} has no results to view: its run failed or has not been made")
        to_viewer = scan_frames.viewer_to_scan(self._path(scan, ITK_TRANSFORM)).inverse()
        points = landmark_fix.read_points(self._path(scan, MARKUPS))
        with open(self._path(scan, RESULT), encoding="utf-8") as stream:
            result = stream.read()
        fix = fix_files.fix_file_of(self.fix_dir, scan) if os.path.isdir(self.fix_dir) else None
        return {
            "file": scan.file,
            "volume": self._url(derivatives.derivative_path(scan, HEADER_ONLY)),
            "figure": self._url(derivatives.derivative_path(scan, FIGURE)),
            "landmarks": {name: to_viewer(point) for name, point in points.items()},
            "result": result,
            "corrected": bool(record.get("corrected")),
            "fixFile": os.path.relpath(fix, self.fix_dir) if fix else None,
        }

    def save(self, number, value):
        """Writes the landmarks of a request (viewer frame) into the scan's fix file, in the scan's world."""
        scan = self.scan(number)
        points = landmark_fix.landmarks_of_request(value)
        to_scan = scan_frames.viewer_to_scan(self._path(scan, ITK_TRANSFORM))
        os.makedirs(self.fix_dir, exist_ok=True)
        path = landmark_fix.write_fix(self.fix_dir, scan, self._path(scan, MARKUPS),
                                      {name: to_scan(point) for name, point in points.items()})
        return {"fixFile": os.path.relpath(path, os.path.realpath(self.fix_dir))}

    def apply(self, number):
        """Runs the scan again with its fix file, as the BIDS app's participant level does with --fix (under the
        scan's lock), then rewrites the group table; returns the scan's new view."""
        scan = self.scan(number)
        if self.apply_settings is None:
            raise Conflict("the server was started without --bids-dir, so it cannot run the scan again")
        with self.apply_lock:
            fix = fix_files.fix_file_of(self.fix_dir, scan) if os.path.isdir(self.fix_dir) else None
            if fix is None:
                raise Conflict(f"{scan.file} has no fix in {self.fix_dir}: save its landmarks first")
            record = participant.ScanJob(self.apply_settings, scan, fix).run(on_wait=lambda: None)
            group_table.write_group_table(self.output_dir, self.table_scans)
        if record is not None and record["status"] != "ok":
            raise Conflict(f"{scan.file} failed with its fix: {record['message']}")
        return self.scan_view(number)

    def rate(self, value):
        self.ratings.rate(value)
        return {"stored": True}

    def output_file(self, quoted_path):
        """The real path of a file of the output folder named by a request; Refused or NotFound."""
        path = served_paths.inside(self.output_dir, served_paths.names_of(quoted_path))
        if not os.path.isfile(path):
            raise NotFound(f"no file {urllib.parse.unquote(quoted_path)} in the output folder")
        return path
