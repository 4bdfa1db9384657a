"""The BIDS app's pieces that need no estimation: finding scans, finding fix files, the plane's angles, the
group row of a scan without a record, and the progress lines."""
import io
import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.environ["TESSALOID_SOURCE_DIR"], "src", "cohort"))

from tessaloid_cohort import files, fix_files, group_table, progress, scans, schema  # noqa: E402

SOURCE = os.environ["TESSALOID_SOURCE_DIR"]


def touch(root, relative):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, "w").close()


class WritingInPlace(unittest.TestCase):
    def test_a_file_replaces_the_old_one_whole_with_the_mode_of_an_ordinary_write(self):
        folder = tempfile.mkdtemp()
        path = os.path.join(folder, "record.json")
        with open(path, "w") as stream:
            stream.write("the old record")
        for umask, mode in ((0o022, 0o644), (0o027, 0o640), (0o077, 0o600)):
            with self.subTest(umask=oct(umask)):
                earlier = os.umask(umask)
                try:
                    files.write_json_in_place(path, {"status": "ok"})
                finally:
                    os.umask(earlier)
                self.assertEqual(oct(os.stat(path).st_mode & 0o777), oct(mode))
                with open(path) as stream:
                    self.assertEqual(stream.read(), '{\n  "status": "ok"\n}\n')
                self.assertEqual(os.listdir(folder), ["record.json"])


class TheCppSideAgrees(unittest.TestCase):
    """The Python side names the per-volume command's outputs and defaults in its schema; these read the C++
    headers that the command is built from, so that a suffix or default changed on one side alone fails here."""

    def read_source(self, relative):
        with open(os.path.join(SOURCE, relative), encoding="utf-8") as stream:
            return stream.read()

    def test_every_output_suffix_of_the_per_volume_command_and_no_other(self):
        header = self.read_source("src/cohort/volume_settings.h")
        cpp = {re.sub(r"([A-Z])", r"_\1", name).upper() + "_SUFFIX": suffix
               for name, suffix in re.findall(r'inline constexpr const char\* (\w+)Suffix = "([^"]*)";', header)}
        python = {name: getattr(schema, name) for name in dir(schema) if name.endswith("_SUFFIX")}
        self.assertEqual(len(cpp), 8)
        self.assertEqual(python, cpp)

    def test_the_default_grid_and_compression_level(self):
        images = self.read_source("src/outputs/nifti_output_options.h")
        volume = self.read_source("src/cohort/volume_settings.h")
        cases = [(schema.DEFAULT_GRID_SIZE, int(re.search(r"\bint gridSize = (\d+);", images)[1])),
                 (schema.DEFAULT_GRID_VOXEL, float(re.search(r"\bfloat gridVoxel = ([0-9.]+)f;", images)[1])),
                 (schema.DEFAULT_COMPRESSION_LEVEL, int(re.search(r"defaultCompressionLevel = (\d+);", volume)[1]))]
        for python, cpp in cases:
            with self.subTest(cpp=cpp):
                self.assertEqual(python, cpp)
        self.assertEqual(schema.DEFAULT_GRID, "256x1")


class FindingScans(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        for relative in ["sub-01/anat/sub-01_T1w.nii.gz",
                         "sub-01/anat/sub-01_acq-mp2_ce-gd_rec-norm_run-2_T1w.nii",
                         "sub-01/anat/sub-01_T2w.nii.gz",              # another contrast
                         "sub-01/anat/sub-01_T1w.json",                # a sidecar
                         "sub-01/anat/sub-02_T1w.nii.gz",              # another subject's name
                         "sub-01/anat/sub-01_run-x_T1w.nii.gz",        # run is a number
                         "sub-01/func/sub-01_T1w.nii.gz",              # not anat
                         "sub-02/ses-a/anat/sub-02_ses-a_T1w.nii.gz",
                         "sub-02/ses-b/anat/sub-02_ses-b_T1w.nii.gz",
                         "sub-02/ses-b/anat/sub-02_ses-a_T1w.nii.gz",  # another session's name
                         "derivatives/sub-03/anat/sub-03_T1w.nii.gz"]:
            touch(self.root, relative)

    def test_every_t1w_and_nothing_else(self):
        found = scans.find_t1w_scans(self.root)
        self.assertEqual([(scan.subject, scan.session, scan.file, scan.entities) for scan in found], [
            ("01", None, "sub-01/anat/sub-01_T1w.nii.gz", "sub-01"),
            ("01", None, "sub-01/anat/sub-01_acq-mp2_ce-gd_rec-norm_run-2_T1w.nii", "sub-01_acq-mp2_ce-gd_rec-norm_run-2"),
            ("02", "a", "sub-02/ses-a/anat/sub-02_ses-a_T1w.nii.gz", "sub-02_ses-a"),
            ("02", "b", "sub-02/ses-b/anat/sub-02_ses-b_T1w.nii.gz", "sub-02_ses-b"),
        ])

    def test_labels_select_with_or_without_their_prefix(self):
        cases = [((["01"], []), ["sub-01", "sub-01_acq-mp2_ce-gd_rec-norm_run-2"]),
                 ((["sub-02"], ["ses-b"]), ["sub-02_ses-b"]),
                 (([], ["a"]), ["sub-02_ses-a"]),
                 ((["04"], []), [])]
        for (participants, sessions), expected in cases:
            with self.subTest(participants=participants, sessions=sessions):
                found = scans.find_t1w_scans(self.root, participants, sessions)
                self.assertEqual([scan.entities for scan in found], expected)

    def test_one_scan_by_its_path(self):
        self.assertEqual(scans.scan_of_file(self.root, "/sub-02/ses-a/anat/sub-02_ses-a_T1w.nii.gz").entities,
                         "sub-02_ses-a")
        with self.assertRaisesRegex(ValueError, "sub-01_T2w.nii.gz is not a T1w scan"):
            scans.scan_of_file(self.root, "sub-01/anat/sub-01_T2w.nii.gz")


class FixFiles(unittest.TestCase):
    def test_a_fix_belongs_to_exactly_the_scan_its_entities_name(self):
        root = tempfile.mkdtemp()
        for relative in ["a/sub-01_desc-landmarks_markups.mrk.json", "sub-01_run-1.fcsv",
                         "sub-01_run-12_notes.txt", "sub-011_x.fcsv"]:
            touch(root, relative)
        scan = lambda entities: scans.Scan("01", None, "", entities)  # noqa: E731
        self.assertEqual(fix_files.fix_file_of(root, scan("sub-01")),
                         os.path.join(root, "a", "sub-01_desc-landmarks_markups.mrk.json"))
        self.assertEqual(fix_files.fix_file_of(root, scan("sub-01_run-1")), os.path.join(root, "sub-01_run-1.fcsv"))
        self.assertIsNone(fix_files.fix_file_of(root, scan("sub-01_run-12")))
        touch(root, "b/sub-01.fcsv")
        with self.assertRaisesRegex(ValueError, "several corrected landmark files"):
            fix_files.fix_file_of(root, scan("sub-01"))


class GroupTable(unittest.TestCase):
    def test_plane_angles(self):
        cases = [((1, 0, 0), (0.0, 0.0)), ((-1, 0, 0), (0.0, 0.0)),
                 ((1, 1, 0), (45.0, 0.0)), ((-1, 0, -1), (0.0, 45.0)),
                 ((0.5, -0.5 * 3 ** 0.5, 0), (-60.0, 0.0))]
        for normal, (yaw, roll) in cases:
            with self.subTest(normal=normal):
                angles = group_table.plane_angles(normal)
                self.assertAlmostEqual(angles[0], yaw, places=12)
                self.assertAlmostEqual(angles[1], roll, places=12)

    def test_a_scan_without_record_is_a_failed_row_with_every_column(self):
        scan = scans.Scan("01", "2", "sub-01/ses-2/anat/sub-01_ses-2_T1w.nii.gz", "sub-01_ses-2")
        row = group_table.group_row(tempfile.mkdtemp(), scan)
        self.assertEqual(tuple(row), schema.GROUP_TABLE_COLUMNS)
        self.assertEqual((row["subject"], row["session"], row["status"], row["corrected"], row["flags"]),
                         ("01", "2", "failed", "no", ""))
        self.assertTrue(row["message"].startswith("not run"))
        self.assertEqual({row[c] for c in schema.GROUP_TABLE_COLUMNS[5:17] + ("figure", "landmarks")}, {"n/a"})

    def test_a_workflow_job_that_failed_keeps_its_message_in_the_row(self):
        # Snakemake removes a failed job's outputs, its run record among them, and keeps its log.
        scan = scans.Scan("01", None, "sub-01/anat/sub-01_T1w.nii.gz", "sub-01")
        output = tempfile.mkdtemp()
        os.makedirs(os.path.join(output, "logs"))
        with open(os.path.join(output, "logs", "sub-01_job.txt"), "w") as log:
            log.write("17\nfailed sub-01/anat/sub-01_T1w.nii.gz (1/1): Error: cannot read it.\n"
                      "1 scans estimated, 0 already complete, 1 failed, 0 need review\n"
                      "failed: sub-01/anat/sub-01_T1w.nii.gz: Error: cannot read it.\n")
        row = group_table.group_row(output, scan)
        self.assertEqual((row["status"], row["message"]), ("failed", "Error: cannot read it."))


class ProgressLines(unittest.TestCase):
    def test_one_line_per_scan_without_terminal(self):
        stream = io.StringIO()
        shown = progress.Progress(stream, on_terminal=False)
        shown.start(2)
        shown.finished(scans.Scan("1", None, "a.nii", "a"), {"status": "ok", "wallSeconds": 4.25, "message": ""})
        shown.finished(scans.Scan("1", None, "b.nii", "b"), {"status": "failed", "wallSeconds": 0.5,
                                                              "message": "Error: cannot read b.nii"})
        shown.close()
        self.assertEqual(stream.getvalue(), "ok a.nii (1/2): 4.2 s\nfailed b.nii (2/2): Error: cannot read b.nii\n")

    def test_terminal_line_counts_scans_and_failures(self):
        stream = io.StringIO()
        shown = progress.Progress(stream, on_terminal=True)
        shown.start(3)
        shown.finished(scans.Scan("1", None, "b.nii", "b"), {"status": "failed", "wallSeconds": 0.5, "message": "m"})
        last = stream.getvalue().split("\r\033[K")[-1]
        self.assertRegex(last, r"^1/3 scans, [0-9.]+ per minute, \d+:\d\d:\d\d left, 1 failed$")
        self.assertIn("FAILED b.nii: m\n", stream.getvalue())


if __name__ == "__main__":
    unittest.main()
