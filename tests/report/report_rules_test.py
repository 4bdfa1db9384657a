"""The report's arithmetic and rules: robust statistics, reading the group table, the outlier flags."""
import pathlib
import sys
import tempfile
import unittest

sys.path[:0] = [str(pathlib.Path(__file__).parent), str(pathlib.Path(__file__).parents[2] / "src"),
                 str(pathlib.Path(__file__).parents[2] / "src" / "cohort")]

import cohort_fixture  # noqa: E402
from report.group_table import NUMBER_COLUMNS, STAGE_COLUMNS, Scan, read_group_table  # noqa: E402
from report.outlier_rules import cohort_ranges, flags_of_scan  # noqa: E402
from report.report_failure import ReportFailure  # noqa: E402
from report.robust_statistics import median, quantile, robust_sd  # noqa: E402


def make_scan(name, failed=False, needs_review=None, run_flags=(), **numbers):
    values = dict.fromkeys(NUMBER_COLUMNS + STAGE_COLUMNS)
    values.update(numbers)
    return Scan(
        line=0, subject=name, session=None, file=f"sub-{name}/anat/sub-{name}_T1w.nii.gz", failed=failed,
        corrected=False, needs_review=needs_review, numbers=values, run_flags=list(run_flags), message="",
        figure=None, landmarks=None,
    )


class RobustStatisticsTest(unittest.TestCase):
    def test_median_quantile_and_spread(self):
        # values, median, first quartile, third quartile, robust SD; all exact in binary.
        cases = (
            ([5.0], 5.0, 5.0, 5.0, 0.0),
            ([4.0, 1.0], 2.5, 1.75, 3.25, 1.4826 * 1.5),
            ([3.0, 1.0, 2.0], 2.0, 1.5, 2.5, 1.4826),
            ([1.0, 2.0, 3.0, 4.0, 100.0], 3.0, 2.0, 4.0, 1.4826),
            ([7.0, 7.0, 7.0, 9.0], 7.0, 7.0, 7.5, 0.0),
            ([-2.0, 0.0, 2.0, 4.0], 1.0, -0.5, 2.5, 1.4826 * 2),
        )
        for values, middle, first, third, spread in cases:
            with self.subTest(values=values):
                self.assertEqual(median(values), middle)
                self.assertEqual(quantile(values, 0.25), first)
                self.assertEqual(quantile(values, 0.75), third)
                self.assertEqual(quantile(values, 0.0), min(values))
                self.assertEqual(quantile(values, 1.0), max(values))
                self.assertEqual(robust_sd(values), spread)

    def test_no_values(self):
        for function in (median, robust_sd, lambda values: quantile(values, 0.5)):
            with self.assertRaises(ValueError):
                function([])


class GroupTableTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = pathlib.Path(self.folder.name) / "group_acpc.tsv"

    def tearDown(self):
        self.folder.cleanup()

    def test_reads_every_scan_with_missing_values_as_none(self):
        rows = cohort_fixture.write_cohort(self.folder.name)
        scans = read_group_table(self.path)
        self.assertEqual([scan.file for scan in scans], [row["file"] for row in rows])
        by_subject = {(scan.subject, scan.session): scan for scan in scans}
        first = by_subject[("01", "1")]
        self.assertEqual(first.name, "sub-01 ses-1")
        self.assertEqual(first.numbers["acpc_length_mm"], 27.1)
        self.assertEqual(first.numbers["seconds_writing"], 0.05)
        self.assertEqual(first.figure, "figures/sub-01_ses-1_acpc.png")
        self.assertEqual(first.needs_review, False)
        failed = by_subject[("09", None)]
        self.assertTrue(failed.failed)
        self.assertEqual(failed.name, "sub-09")
        self.assertEqual(failed.numbers["acpc_length_mm"], None)
        self.assertEqual(failed.numbers["seconds_reading"], 0.02)
        self.assertEqual((failed.figure, failed.landmarks, failed.needs_review), (None, None, None))
        self.assertEqual(failed.message, "Cannot read sub-09/anat/sub-09_T1w.nii.gz: not a NIfTI-1 file")
        self.assertEqual(by_subject[("03", None)].run_flags, ["4d-first-volume"])
        self.assertEqual(by_subject[("04", None)].corrected, True)
        self.assertEqual(by_subject[("10", None)].needs_review, True)
        self.assertEqual(by_subject[("11", None)].numbers["confidence"], None)

    def test_extra_columns_windows_line_ends_and_a_byte_order_mark(self):
        cohort_fixture.write_cohort(self.folder.name)
        lines = self.path.read_text(encoding="utf-8").splitlines()
        lines = [lines[0] + "\textra"] + [line + "\tanything" for line in lines[1:]]
        self.path.write_bytes(b"\xef\xbb\xbf" + "\r\n".join(lines).encode() + b"\r\n")
        scans = read_group_table(self.path)
        self.assertEqual(len(scans), len(cohort_fixture.SCANS))
        self.assertEqual(scans[0].subject, "01")
        self.assertEqual(scans[-1].landmarks, "sub-11_landmarks.json")

    def test_refuses_a_damaged_table_naming_the_place(self):
        cohort_fixture.write_cohort(self.folder.name)
        good = self.path.read_text(encoding="utf-8").splitlines()
        header = good[0].split("\t")

        def with_field(line_number, column, value):
            lines = list(good)
            fields = lines[line_number - 1].split("\t")
            fields[header.index(column)] = value
            lines[line_number - 1] = "\t".join(fields)
            return "\n".join(lines) + "\n"

        without_confidence = "\n".join(
            "\t".join(f for at, f in enumerate(line.split("\t")) if at != header.index("confidence")) for line in good
        )
        duplicate = "\n".join(good + [good[1]]) + "\n"
        cases = (
            ("", "is empty: it has no header line"),
            (without_confidence, "lacks the column(s) confidence"),
            (with_field(3, "status", "done"), "line 3 column status: 'done' is neither ok nor failed"),
            (with_field(4, "corrected", "true"), "line 4 column corrected: 'true' is not yes or no"),
            (with_field(5, "needs_review", ""), "line 5 column needs_review: '' is not yes or no"),
            (with_field(2, "acpc_length_mm", "27,1"), "line 2 column acpc_length_mm: '27,1' is not a number"),
            (with_field(2, "ac_score", "nan"), "line 2 column ac_score: 'nan' is not a number"),
            (with_field(2, "seconds_reading", "inf"), "line 2 column seconds_reading: 'inf' is not a number"),
            (with_field(6, "subject", "n/a"), "line 6 column subject: the subject label is missing"),
            (with_field(6, "file", ""), "line 6 column file: the scan's file is missing"),
            (good[0] + "\n" + good[1] + "\textra\n", "line 2 has 22 fields where the header has 21"),
            (duplicate, "names the scan sub-01/ses-1/anat/sub-01_ses-1_T1w.nii.gz twice, on lines 2 and 14"),
        )
        for text, message in cases:
            with self.subTest(message=message):
                self.path.write_text(text, encoding="utf-8")
                with self.assertRaises(ReportFailure) as caught:
                    read_group_table(self.path)
                self.assertEqual(str(caught.exception), f"The group table {self.path} {message}")

    def test_unreadable_tables(self):
        with self.assertRaises(ReportFailure) as caught:
            read_group_table(self.path)
        self.assertEqual(str(caught.exception), f"Cannot read the group table {self.path}: No such file or directory")
        self.path.write_bytes(b"subject\xff\n")
        with self.assertRaises(ReportFailure) as caught:
            read_group_table(self.path)
        self.assertEqual(str(caught.exception), f"The group table {self.path} is not UTF-8 text")


class OutlierRulesTest(unittest.TestCase):
    def test_the_fixture_cohort(self):
        with tempfile.TemporaryDirectory() as folder:
            cohort_fixture.write_cohort(folder)
            scans = read_group_table(pathlib.Path(folder) / "group_acpc.tsv")
        ranges = cohort_ranges(scans)
        reasons = {scan.subject: [flag.reason for flag in flags_of_scan(scan, ranges)] for scan in scans if scan.session != "2"}
        self.assertEqual({subject for subject, found in reasons.items() if found}, cohort_fixture.FLAGGED)
        self.assertEqual(
            reasons["07"],
            [
                "AC-PC length 35.40 mm: outside the cohort's 25.52 mm to 29.08 mm (median 27.30 mm ± 3 robust SD)",
                "AC-PC length 35.40 mm: outside the adult 23 to 32 mm",
            ],
        )
        self.assertEqual(reasons["05"], ["plane yaw 14.00°: outside the cohort's -2.61° to 3.61° (median 0.50° ± 3 robust SD)"])
        self.assertEqual(reasons["08"], ["AC detection score 0.410: below the cohort's 0.621 (median 0.710 − 3 robust SD)"])
        self.assertEqual(reasons["10"], ["confidence 0.30: below 0.5", "the estimation asks for a review"])
        self.assertEqual(reasons["03"], ["the run noted: 4d-first-volume"])
        # The failed scan's missing values neither count in the cohort nor earn flags.
        self.assertEqual(reasons["09"], [])
        self.assertEqual(ranges["acpc_length_mm"].count, 11)

    def test_cohort_range_edges_and_spread_floor(self):
        # Seven equal lengths have no spread: the floor of 0.5 mm makes the range 27 +- 1.5 mm, edges included.
        cohort = [make_scan(f"{n}", acpc_length_mm=27.0) for n in range(7)]
        ranges = cohort_ranges(cohort)
        self.assertEqual((ranges["acpc_length_mm"].low, ranges["acpc_length_mm"].high), (25.5, 28.5))
        for length, flagged in ((28.5, False), (25.5, False), (28.5000001, True), (25.4999999, True)):
            with self.subTest(length=length):
                found = flags_of_scan(make_scan("x", acpc_length_mm=length), ranges)
                self.assertEqual([flag.column for flag in found], ["acpc_length_mm"] if flagged else [])

    def test_adult_range_confidence_and_review_edges(self):
        cases = (
            ({"acpc_length_mm": 23.0}, []),
            ({"acpc_length_mm": 32.0}, []),
            ({"acpc_length_mm": 22.99}, ["AC-PC length 22.99 mm: outside the adult 23 to 32 mm"]),
            ({"acpc_length_mm": 32.01}, ["AC-PC length 32.01 mm: outside the adult 23 to 32 mm"]),
            ({"confidence": 0.5}, []),
            ({"confidence": 0.49}, ["confidence 0.49: below 0.5"]),
            ({"needs_review": False}, []),
            ({"needs_review": None}, []),
            ({"run_flags": ["a", "b"]}, ["the run noted: a", "the run noted: b"]),
        )
        for settings, expected in cases:
            with self.subTest(settings=settings):
                self.assertEqual([flag.reason for flag in flags_of_scan(make_scan("x", **settings), {})], expected)

    def test_cohort_rules_need_five_successful_values(self):
        # Four usable lengths (a failed scan and a missing value do not count): no cohort rule applies.
        scans = [make_scan(f"{n}", acpc_length_mm=27.0 + n) for n in range(4)]
        scans += [make_scan("f", failed=True, acpc_length_mm=27.0), make_scan("m")]
        self.assertNotIn("acpc_length_mm", cohort_ranges(scans))
        scans.append(make_scan("5", acpc_length_mm=31.0))
        self.assertEqual(cohort_ranges(scans)["acpc_length_mm"].count, 5)

    def test_scores_only_stand_out_below_and_angles_on_both_sides(self):
        cohort = [make_scan(f"{n}", ac_score=0.7, plane_roll_deg=0.0) for n in range(9)]
        ranges = cohort_ranges(cohort)
        cases = (
            ({"ac_score": 0.99}, []),
            ({"ac_score": 0.7}, []),
            ({"ac_score": 0.69}, ["ac_score"]),
            ({"plane_roll_deg": 3.0}, []),
            ({"plane_roll_deg": -3.0}, []),
            ({"plane_roll_deg": 3.01}, ["plane_roll_deg"]),
            ({"plane_roll_deg": -3.01}, ["plane_roll_deg"]),
        )
        for settings, expected in cases:
            with self.subTest(settings=settings):
                self.assertEqual([flag.column for flag in flags_of_scan(make_scan("x", **settings), ranges)], expected)
        self.assertEqual(flags_of_scan(make_scan("x", failed=True, ac_score=0.1, needs_review=True), ranges), [])


if __name__ == "__main__":
    unittest.main()
