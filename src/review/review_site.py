"""What the review server does for each request, apart from HTTP: the page, a scan's viewer data, saving its
landmarks, applying its fix and storing a rating. Scans are named by their place in the page's list, never by a
path; every path is built by the cohort (the BIDS app's output or a folder of per-volume results) from what it
found itself."""
import os
import threading
import urllib.parse

from report.outlier_rules import cohort_ranges, flags_of_scan
from report.report_page import json_script, render_page

from review import landmark_fix, scan_frames, served_paths
from review.ratings_store import RatingsStore
from review.request_faults import Conflict, NotFound

# The page's icon, an empty one of its own: without it the browser asks for /favicon.ico, a request without the
# token that the server refuses, and the refusal is an error in the page's console.
NO_ICON = '<link rel="icon" href="data:,">\n'


class ReviewSite:
    def __init__(self, output_dir, fix_dir, cohort, title):
        """`cohort`: a BidsOutput or VolumeResults of the output folder."""
        self.output_dir = output_dir
        self.fix_dir = fix_dir
        self.cohort = cohort
        self.title = title
        table = cohort.table()
        self.files = [scan.file for scan in table]
        self.ratings = RatingsStore(output_dir, table)
        # One lock per scan, held by a save and through an apply: a fix saved while the scan runs with the one
        # before would be older than nothing in the run's record, and so never be run.
        self.scan_locks = [threading.Lock() for _ in table]
        # The page lists flagged scans first, in table order, then the others; the order stays while the
        # server runs, so a page's scan numbers keep naming the same scans after a fix is applied.
        flags = [flags_of_scan(scan, cohort_ranges(table)) for scan in table]
        self.order = sorted(range(len(table)), key=lambda index: not flags[index])

    def page(self, assets):
        """The report page of the present table, in the server's order, with the viewer added."""
        table = self.cohort.table()
        if [scan.file for scan in table] != self.files:
            raise Conflict("the output folder lists other scans than when the server started: start it again")
        ranges = cohort_ranges(table)
        listed = [table[index] for index in self.order]
        flags = [flags_of_scan(scan, ranges) for scan in listed]
        pictures = [self._url(scan.figure) if scan.figure else None for scan in listed]
        settings = {"canApply": self.cohort.can_apply}
        additions = json_script("review-settings", settings) + assets
        return render_page(listed, flags, ranges, pictures, dict(self.ratings.ratings), self.title, additions,
                           NO_ICON)

    def index(self, number):
        """The scan's place in the cohort from its place in the page: ASCII digits only, since int() would also
        take a sign (a negative number counting from the end), spaces, "_" and other scripts' digits."""
        if not (isinstance(number, str) and number.isascii() and number.isdigit() and int(number) < len(self.order)):
            raise NotFound(f"there is no scan {number}")
        return self.order[int(number)]

    def _path(self, relative):
        return os.path.join(self.output_dir, relative)

    def _url(self, relative):
        """A file of the output folder as the page fetches it, named by its time, so a file replaced by a fix
        is fetched anew rather than taken from the browser's cache."""
        try:
            version = os.stat(self._path(relative)).st_mtime_ns
        except OSError:
            return None
        return f"files/{urllib.parse.quote(relative)}?v={version}"

    def scan_view(self, number):
        """What the viewer shows of a scan: its AC-PC image (header-only or resampled), its landmarks in that image's world
        (AC-PC RAS mm), its QC picture and its result file."""
        index = self.index(number)
        problem = self.cohort.why_nothing_to_view(index)
        if problem:
            raise NotFound(problem)
        paths = self.cohort.paths(index)
        to_viewer = scan_frames.viewer_to_scan(self._path(paths["itk"])).inverse()
        points = landmark_fix.read_points(self._path(paths["markups"]))
        with open(self._path(paths["result"]), encoding="utf-8") as stream:
            result = stream.read()
        fix = self.cohort.existing_fix(index)
        return {
            "file": self.files[index],
            "volume": self._url(paths["image"]),
            "figure": self._url(paths["figure"]),
            "landmarks": {name: to_viewer(point) for name, point in points.items()},
            "result": result,
            "fixFile": os.path.relpath(fix, self.fix_dir) if fix else None,
        }

    def save(self, number, value):
        """Writes the landmarks of a request (viewer frame) into the scan's fix file, in the scan's world."""
        index = self.index(number)
        points = landmark_fix.landmarks_of_request(value)
        if not self.scan_locks[index].acquire(blocking=False):
            raise Conflict(f"{self.files[index]} is being run again with its fix (or saved by another request): "
                           f"save once that is done")
        try:
            paths = self.cohort.paths(index)
            to_scan = scan_frames.viewer_to_scan(self._path(paths["itk"]))
            os.makedirs(self.fix_dir, exist_ok=True)
            path = self.cohort.fix_path(index)
            landmark_fix.write_fix(path, self._path(paths["markups"]),
                                   {name: to_scan(p) for name, p in points.items()})
        finally:
            self.scan_locks[index].release()
        return {"fixFile": os.path.relpath(path, os.path.realpath(self.fix_dir))}

    def apply(self, number):
        """Runs the scan again with its fix; returns its new view. An apply of the scan already running is
        waited for, then this one runs."""
        index = self.index(number)
        with self.scan_locks[index]:
            self.cohort.apply(index)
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
