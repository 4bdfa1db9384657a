"""The written page: one row per scan, pictures embedded byte for byte, names that cannot break the page,
the plots' outliers, the file written in place, and the command's failures."""
import base64
import contextlib
import html.parser
import io
import json
import os
import pathlib
import sys
import tempfile
import unittest

sys.path[:0] = [str(pathlib.Path(__file__).parent), str(pathlib.Path(__file__).parents[2] / "src"),
                 str(pathlib.Path(__file__).parents[2] / "src" / "cohort")]

import cohort_fixture  # noqa: E402
from report.ratings_table import read_ratings  # noqa: E402
from report.report_command import main  # noqa: E402
from report.report_failure import ReportFailure  # noqa: E402
from report.write_report import write_report  # noqa: E402



def current_umask():
    earlier = os.umask(0)
    os.umask(earlier)
    return earlier

class PageParts(html.parser.HTMLParser):
    """The table rows, the JSON scripts, the plots' dots and names, and the summary's cells of a page."""

    def __init__(self, text):
        super().__init__()
        self.rows, self.scripts, self.dots, self.names, self.cells = [], {}, {}, {}, {}
        self._script = None
        self._plot = None
        self._cell = None
        self._text_of = None
        self.feed(text)

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        if tag == "tr" and "data-index" in attributes:
            self.rows.append(attributes)
        if tag == "script" and attributes.get("type") == "application/json":
            self._script = attributes["id"]
            self.scripts[self._script] = ""
        if tag == "svg":
            self._plot = attributes["data-metric"]
            self.dots[self._plot], self.names[self._plot] = [], []
        if tag == "circle":
            self.dots[self._plot].append((int(attributes["data-scan"]), "outlier" in attributes["class"]))
        if tag == "text" and attributes.get("class") == "name":
            self._text_of = self._plot
        if tag == "td" and "data-stat" in attributes:
            self._cell = attributes["data-stat"]
        if tag == "span" and attributes.get("id", "").startswith("count-"):
            self._cell = attributes["id"]

    def handle_endtag(self, tag):
        if tag == "script":
            self._script = None
        self._text_of = None
        self._cell = None

    def handle_data(self, data):
        if self._script:
            self.scripts[self._script] += data
        if self._text_of:
            self.names[self._text_of].append(data)
        if self._cell:
            self.cells.setdefault(self._cell, []).append(data)


class WriteReportTest(unittest.TestCase):
    def setUp(self):
        self.temporary = tempfile.TemporaryDirectory()
        self.folder = pathlib.Path(self.temporary.name)
        self.rows = cohort_fixture.write_cohort(self.folder)
        self.table = self.folder / "group_acpc.tsv"
        self.page_path = self.folder / "report.html"

    def tearDown(self):
        self.temporary.cleanup()

    def write_and_parse(self):
        self.assertEqual(write_report(self.folder, self.table, self.page_path), len(self.rows))
        return PageParts(self.page_path.read_text(encoding="utf-8"))

    def test_one_row_per_scan_and_each_picture_embedded(self):
        page = self.write_and_parse()
        self.assertEqual([row["data-index"] for row in page.rows], [str(n) for n in range(len(self.rows))])
        self.assertEqual(
            [row["data-failed"] == "yes" for row in page.rows], [row["status"] == "failed" for row in self.rows]
        )
        self.assertEqual(
            {self.rows[n]["subject"] for n, row in enumerate(page.rows) if row["data-flagged"] == "yes"},
            cohort_fixture.FLAGGED,
        )
        records = json.loads(page.scripts["scan-records"])
        self.assertEqual([record["file"] for record in records], [row["file"] for row in self.rows])
        self.assertEqual(records[2]["session"], None)
        pictures = json.loads(page.scripts["scan-pictures"])
        self.assertEqual(set(pictures), {str(n) for n, row in enumerate(self.rows) if row["figure"] != "n/a"})
        for index, uri in pictures.items():
            prefix = "data:image/png;base64,"
            self.assertTrue(uri.startswith(prefix))
            expected = (self.folder / self.rows[int(index)]["figure"]).read_bytes()
            self.assertEqual(base64.b64decode(uri[len(prefix):]), expected)
        self.assertEqual(page.cells["count-scans"], ["12"])
        self.assertEqual(page.cells["count-failed"], ["1"])
        self.assertEqual(page.cells["count-flagged"], ["5"])
        self.assertEqual(page.cells["count-corrected"], ["1"])
        # Nothing is fetched from elsewhere: no source or style outside the page.
        text = self.page_path.read_text(encoding="utf-8")
        for outside in ("src=\"http", "href=\"http", "<link", "src=\"//", "@import", "url("):
            self.assertNotIn(outside, text)

    def test_plots_mark_and_name_the_outliers(self):
        page = self.write_and_parse()
        successful = [n for n, row in enumerate(self.rows) if row["status"] == "ok"]
        for metric, outliers in (
            ("acpc_length_mm", [7]),
            ("plane_yaw_deg", [5]),
            ("ac_score", [8]),
            ("confidence", [10]),
            ("plane_roll_deg", []),
            ("seconds_plane_search", [6]),
            # Times of 0.05 and 0.06 s: a difference too small to stand out.
            ("seconds_writing", []),
        ):
            with self.subTest(metric=metric):
                dots = page.dots[metric]
                expected_scans = [n for n in successful if self.rows[n][metric] != "n/a"]
                self.assertEqual([scan for scan, _ in dots], expected_scans)
                self.assertEqual([scan for scan, outlier in dots if outlier], outliers)
                self.assertEqual(page.names[metric], [f"sub-{self.rows[n]['subject']}" for n in outliers])

    def test_names_that_look_like_markup_stay_text(self):
        hostile_file = "sub-x/anat/</script><script>document.title='x'</script>_T1w.nii.gz"
        lines = self.table.read_text(encoding="utf-8").splitlines()
        fields = lines[1].split("\t")
        fields[0], fields[2] = "<b>x&amp;", hostile_file
        lines[1] = "\t".join(fields)
        self.table.write_text("\n".join(lines) + "\n", encoding="utf-8")
        page = self.write_and_parse()
        self.assertEqual(len(page.rows), len(self.rows))
        records = json.loads(page.scripts["scan-records"])
        self.assertEqual((records[0]["subject"], records[0]["file"]), ("<b>x&amp;", hostile_file))
        self.assertEqual(len(page.scripts), 3)

    def test_a_table_without_scans(self):
        self.table.write_text("\t".join(cohort_fixture.HEADER) + "\n", encoding="utf-8")
        self.rows = []
        page = self.write_and_parse()
        self.assertEqual(page.rows, [])
        self.assertEqual((page.cells["count-scans"], page.cells["count-flagged"]), (["0"], ["0"]))
        self.assertEqual(page.cells["count"], ["0"] * 11)
        self.assertEqual(page.dots, {})

    def test_a_missing_picture_is_announced_and_left_out(self):
        (self.folder / self.rows[0]["figure"]).unlink()
        with contextlib.redirect_stderr(io.StringIO()) as errors:
            page = self.write_and_parse()
        self.assertEqual(
            errors.getvalue(),
            f"Cannot read the QC picture {self.folder / self.rows[0]['figure']}: No such file or directory\n",
        )
        self.assertNotIn("0", json.loads(page.scripts["scan-pictures"]))
        self.assertEqual(len(page.rows), len(self.rows))

    def test_the_page_gets_the_mode_of_an_ordinary_write(self):
        for umask, mode in ((0o022, 0o644), (0o027, 0o640), (0o002, 0o664)):
            with self.subTest(umask=oct(umask)):
                earlier = os.umask(umask)
                try:
                    self.write_and_parse()
                finally:
                    os.umask(earlier)
                self.assertEqual(oct(self.page_path.stat().st_mode & 0o777), oct(mode))

    def test_written_in_place(self):
        self.page_path.write_text("the old page", encoding="utf-8")
        self.write_and_parse()
        self.assertTrue(self.page_path.read_text(encoding="utf-8").startswith("<!DOCTYPE html>"))
        self.assertEqual(oct(self.page_path.stat().st_mode & 0o777), oct(0o666 & ~current_umask()))
        leftovers = [path.name for path in self.folder.iterdir() if path.name.startswith(".report.html")]
        self.assertEqual(leftovers, [])
        if os.geteuid() != 0:
            locked = self.folder / "locked"
            locked.mkdir(mode=0o500)
            with self.assertRaises(ReportFailure) as caught:
                write_report(self.folder, self.table, locked / "report.html")
            self.assertEqual(str(caught.exception), f"Cannot write the report {locked / 'report.html'}: Permission denied")
        missing = self.folder / "no-such-folder" / "report.html"
        with self.assertRaises(ReportFailure) as caught:
            write_report(self.folder, self.table, missing)
        self.assertEqual(str(caught.exception), f"Cannot write the report {missing}: No such file or directory")


class RatingsTest(unittest.TestCase):
    HEADER = "subject\tsession\tfile\trating\tnote\n"

    def setUp(self):
        self.temporary = tempfile.TemporaryDirectory()
        self.folder = pathlib.Path(self.temporary.name)
        self.rows = cohort_fixture.write_cohort(self.folder)
        self.path = self.folder / "acpc_ratings.tsv"

    def tearDown(self):
        self.temporary.cleanup()

    def test_reads_what_the_page_exports(self):
        self.path.write_text(
            self.HEADER + "01\t1\ta.nii.gz\tpass\tn/a\n02\tn/a\tb.nii.gz\tn/a\tn/a\n"
            "03\tn/a\tc.nii.gz\tn/a\tlook again\n04\tn/a\td.nii.gz\tunsure\tblurred\n",
            encoding="utf-8",
        )
        self.assertEqual(
            read_ratings(self.path),
            {
                "a.nii.gz": {"rating": "pass", "note": ""},
                "c.nii.gz": {"rating": "", "note": "look again"},
                "d.nii.gz": {"rating": "unsure", "note": "blurred"},
            },
        )

    def test_refuses_damaged_ratings(self):
        cases = (
            ("subject\tfile\trating\n", "lack the column(s) session, note"),
            (self.HEADER + "01\tn/a\ta.nii.gz\tgood\tn/a\n", "line 2: 'good' is not pass, fail, unsure or n/a"),
            (self.HEADER + "01\tn/a\ta.nii.gz\tpass\n", "line 2 has 4 fields where the header has 5"),
        )
        for text, message in cases:
            with self.subTest(message=message):
                self.path.write_text(text, encoding="utf-8")
                with self.assertRaises(ReportFailure) as caught:
                    read_ratings(self.path)
                self.assertEqual(str(caught.exception), f"The ratings {self.path} {message}")

    def test_the_page_starts_from_the_folders_ratings_or_the_ones_named(self):
        first, second = self.rows[0]["file"], self.rows[1]["file"]
        self.path.write_text(self.HEADER + f"01\t1\t{first}\tfail\tn/a\n99\tn/a\tnot/in/table.nii.gz\tpass\tn/a\n")
        named = self.folder / "other.tsv"
        named.write_text(self.HEADER + f"01\t2\t{second}\tpass\tfine\n")
        for ratings_path, expected in (
            (None, {first: {"rating": "fail", "note": ""}}),
            (named, {second: {"rating": "pass", "note": "fine"}}),
        ):
            with self.subTest(ratings_path=ratings_path):
                write_report(self.folder, self.folder / "group_acpc.tsv", self.folder / "report.html", ratings_path)
                page = PageParts((self.folder / "report.html").read_text(encoding="utf-8"))
                self.assertEqual(json.loads(page.scripts["given-ratings"]), expected)
        self.path.unlink()
        write_report(self.folder, self.folder / "group_acpc.tsv", self.folder / "report.html")
        page = PageParts((self.folder / "report.html").read_text(encoding="utf-8"))
        self.assertEqual(json.loads(page.scripts["given-ratings"]), {})


class CommandTest(unittest.TestCase):
    def run_command(self, *arguments):
        with contextlib.redirect_stdout(io.StringIO()) as printed, contextlib.redirect_stderr(io.StringIO()) as errors:
            status = main(list(arguments))
        return status, printed.getvalue(), errors.getvalue()

    def test_writes_the_page_in_the_folder_or_where_asked(self):
        with tempfile.TemporaryDirectory() as folder:
            cohort_fixture.write_cohort(folder)
            self.assertEqual(self.run_command(folder), (0, f"Wrote {folder}/report.html (12 scans)\n", ""))
            elsewhere = f"{folder}/figures/page.html"
            self.assertEqual(self.run_command(folder, "-o", elsewhere), (0, f"Wrote {elsewhere} (12 scans)\n", ""))
            self.assertIn("data:image/png;base64,", pathlib.Path(elsewhere).read_text(encoding="utf-8"))

    def test_failures(self):
        with tempfile.TemporaryDirectory() as folder:
            cases = (
                (f"{folder}/absent", f"No such folder: {folder}/absent\n"),
                (
                    folder,
                    f"No group table in {folder}: {folder}/group_acpc.tsv is missing"
                    " (the group level of tessaloid-bids writes it)\n",
                ),
            )
            for argument, message in cases:
                with self.subTest(argument=argument):
                    self.assertEqual(self.run_command(argument), (1, "", message))
            pathlib.Path(folder, "group_acpc.tsv").write_text("subject\n", encoding="utf-8")
            status, _, message = self.run_command(folder)
            self.assertEqual(status, 1)
            self.assertTrue(message.startswith(f"The group table {folder}/group_acpc.tsv lacks the column(s) session, file,"))
            self.assertFalse(pathlib.Path(folder, "report.html").exists())
            cohort_fixture.write_cohort(folder)
            absent = f"{folder}/absent.tsv"
            self.assertEqual(
                self.run_command(folder, "--ratings", absent),
                (1, "", f"Cannot read the ratings {absent}: No such file or directory\n"),
            )


if __name__ == "__main__":
    unittest.main()
