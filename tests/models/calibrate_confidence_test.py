"""The ranges scripts/calibrate_confidence.py writes beside a model, and its count of what they flag, on a small
table of results whose ranges are worked out by hand: only correct results (AC and PC within 5 mm) set the
levels, a gross error or a failed run changes none of them."""
import contextlib
import io
import os
import pathlib
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(os.environ.get("TESSALOID_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
sys.path.insert(0, str(SOURCE / "scripts"))

import calibrate_confidence  # noqa: E402


def result(name, ac_score, pc_score, rp_score, correlation, rp_offset, errors, needs_review=False):
    measures = {"acScore": ac_score, "pcScore": pc_score, "rpScore": rp_score, "planeCorrelation": correlation,
                "acpcDistanceMm": 27.0, "rpOffsetMm": rp_offset}
    return {"volume": name, "result": (measures, {"value": 0.2 if needs_review else 0.9, "needsReview": needs_review,
                                                  "reasons": ["a reason"] if needs_review else []}, errors)}


# Binary fractions, so that every level is exact: the edge lies below the lowest correct value by half its way
# to the median (above the largest, for the RP offset), rounded outwards.
FOUND = [
    result("c1", 3000, 8000, 2000, 0.9375, 1.0, [0.5, 1.0]),
    result("c2", 4000, 9000, 2600, 0.96875, 2.0, [1.5, 4.5]),
    result("c3", 5000, 9500, 3000, 0.984375, 4.0, [2.0, 0.25], needs_review=True),
    # A gross error with measures far outside the correct ones, and a failed run: neither moves a level.
    result("g1", 100, 100, 100, 0.5, 40.0, [1.0, 12.0], needs_review=True),
    {"volume": "f1", "result": None},
]


class WriteRanges(unittest.TestCase):
    def ranges_for(self, table_distances):
        calibrate_confidence.table_distances = lambda: table_distances
        with tempfile.TemporaryDirectory() as folder, contextlib.redirect_stdout(io.StringIO()):
            path = pathlib.Path(folder) / "model.mdl.ranges"
            calibrate_confidence.write_ranges(FOUND, path)
            return path.read_text().splitlines()

    def test_levels_come_from_the_correct_results_alone(self):
        lines = self.ranges_for([24.0, 29.95])
        self.assertEqual(lines[2], "# models/training-landmarks.tsv and 3 correct leave-heads-out results.")
        self.assertEqual(lines[3:], ["acpcDistanceMm 23.0 32.0 2.0", "acScore 2500 4000", "pcScore 7500 9000",
                                     "rpScore 1700 2600", "planeCorrelation 0.921 0.969", "rpOffsetMm 2 5"])

    def test_training_distances_beyond_the_adult_range_widen_it(self):
        self.assertEqual(self.ranges_for([22.04, 33.01])[3], "acpcDistanceMm 22.0 33.1 2.0")


class Check(unittest.TestCase):
    def test_counts_the_flagged_gross_errors_and_correct_results_and_the_failed_runs(self):
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            points = calibrate_confidence.check(FOUND, "model.mdl.ranges", None, None)
        lines = printed.getvalue().splitlines()
        self.assertEqual(lines[-3:], ["ranges model.mdl.ranges: 5 copies, 1 failed runs f1",
                                      "gross errors flagged: 1 of 1 g1",
                                      "correct results flagged: 1 of 3 c3"])
        self.assertEqual(points, [(0.9, 1.0), (0.9, 4.5), (0.2, 2.0), (0.2, 12.0)])


if __name__ == "__main__":
    unittest.main()
