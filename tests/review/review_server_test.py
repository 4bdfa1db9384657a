"""The review server on the report's fixture cohort, without a browser: the token, path tricks, what a save writes
and in which frame, what is refused before anything is written, the ratings table and the page's order."""
import contextlib
import http.client
import io
import json
import os
import pathlib
import socket
import sys
import tempfile
import threading
import unittest

import numpy

SOURCE = pathlib.Path(os.environ["TESSALOID_SOURCE_DIR"])
sys.path[:0] = [str(SOURCE / "src"), str(SOURCE / "src" / "cohort"), str(SOURCE / "tests" / "report"),
                str(SOURCE / "tests" / "review")]
import cohort_fixture  # noqa: E402
import itk_by_hand  # noqa: E402
from review import bids_output as cohort_bids  # noqa: E402
from review.bids_output import BidsOutput  # noqa: E402
from review import landmark_fix  # noqa: E402
from review.request_faults import NotFound  # noqa: E402
from tessaloid_cohort import participant  # noqa: E402
from review.review_server import ReviewServer  # noqa: E402
from review.review_site import ReviewSite  # noqa: E402
from review.volume_results import VolumeResults  # noqa: E402

TOKEN = "t0ken-of-this-test-0123456789abcdef"
SECRET = "text that lies outside the output folder"
# The scan whose derivatives the save tests need, its ITK transform (AC-PC LPS -> scan LPS: a turn of 90° about
# the superior axis, a shift, about a centre that is not the origin) and its markups.
SAVED_SCAN = "sub-02/anat/sub-02_T1w.nii.gz"
ROTATION = [[0.0, -1.0, 0.0], [1.0, 0.0, 0.0], [0.0, 0.0, 1.0]]
SHIFT = [4.0, -6.0, 10.0]
CENTRE = [1.0, 2.0, 3.0]
MARKUPS = {"markups": [{"type": "Fiducial", "coordinateSystem": "RAS", "coordinateUnits": "mm", "controlPoints": [
    {"id": "1", "label": "AC", "position": [1.0, 20.0, -5.0]},
    {"id": "2", "label": "PC", "position": [1.0, -7.0, -4.0]},
    {"id": "3", "label": "RP", "position": [1.0, 5.0, -9.0]}]}]}


ITK_TEXT = ("#Insight Transform File V1.0\n#Transform 0\nTransform: AffineTransform_double_3_3\n"
            f"Parameters: {' '.join(map(repr, [value for row in ROTATION for value in row] + SHIFT))}\n"
            f"FixedParameters: {' '.join(map(repr, CENTRE))}\n")


def viewer_to_scan_by_hand(point):
    """Viewer RAS -> scan RAS through ITK's own definition of the transform."""
    matrix, shift = itk_by_hand.viewer_to_scan(ITK_TEXT)
    return matrix @ numpy.asarray(point, float) + shift


class ServedCohort(unittest.TestCase):
    IDLE_SECONDS = 30

    def setUp(self):
        self.temporary = tempfile.TemporaryDirectory()
        top = pathlib.Path(self.temporary.name)
        self.output = top / "output"
        self.rows = cohort_fixture.write_cohort(self.output)
        (top / "secret.txt").write_text(SECRET)
        (self.output / "secret-link.txt").symlink_to(top / "secret.txt")
        (self.output / "outside-link").symlink_to(top)
        anat = self.output / "sub-02" / "anat"
        anat.mkdir(parents=True)
        (anat / "sub-02_from-T1w_to-ACPC_mode-image_xfm.txt").write_text(ITK_TEXT)
        (anat / "sub-02_desc-landmarks_markups.mrk.json").write_text(json.dumps(MARKUPS))
        self.fixes = self.output / "fixes"
        self.start()

    def cohort(self):
        return BidsOutput(str(self.output), str(self.fixes), None)

    def start(self):
        site = ReviewSite(str(self.output), str(self.fixes), self.cohort(), "output")
        self.server = ReviewServer(0, site, TOKEN, idle_seconds=self.IDLE_SECONDS)
        self.thread = threading.Thread(target=self.server.serve_forever)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join()

    def tearDown(self):
        self.stop()
        self.temporary.cleanup()

    def request(self, method, path, body=None, headers=None):
        """(status, body text) of a request sent with the path exactly as given (and `headers` added)."""
        connection = http.client.HTTPConnection("127.0.0.1", self.server.server_address[1], timeout=60)
        data = body if isinstance(body, (bytes, type(None))) else json.dumps(body).encode()
        sent = {"Content-Type": "application/json"} if data else {}
        connection.request(method, path, body=data, headers=dict(sent, **(headers or {})))
        response = connection.getresponse()
        text = response.read().decode("utf-8", "replace")
        connection.close()
        return response.status, text

    def scan_number(self, file):
        """The scan's place in the page's list, as the page names it to the server."""
        return self.server.site.order.index([row["file"] for row in self.rows].index(file))

    def make_saved_scan_viewable(self):
        """Gives SAVED_SCAN what the viewer needs beside its transform and markups: a run record and a result."""
        record = self.output / participant.record_path("", cohort_bids.cohort_scan(SAVED_SCAN))
        record.parent.mkdir(parents=True, exist_ok=True)
        record.write_text(json.dumps({"status": "ok"}))
        (self.output / "sub-02" / "anat" / "sub-02_acpc.txt").write_text("# tessaloid AC-PC result\n")

    def written_files(self):
        return sorted(str(path.relative_to(self.output)) for path in self.output.rglob("*") if path.is_file()
                      and not path.is_symlink())


class TokenAndPaths(ServedCohort):
    def test_requests_without_the_token_or_with_path_tricks_are_refused(self):
        cases = [  # method, path, status
            ("GET", "/", 403),
            ("GET", "/files/group_acpc.tsv", 403),
            ("GET", f"/{TOKEN}", 403),
            ("GET", f"/{TOKEN[:-1]}/", 403),
            ("GET", f"/{TOKEN}x/files/group_acpc.tsv", 403),
            ("GET", f"/wrong/{TOKEN}/files/group_acpc.tsv", 403),
            ("GET", "/%s/files/group_acpc.tsv" % TOKEN.upper(), 403),
            ("POST", "/wrong/api/ratings", 403),
            ("PUT", f"/x{TOKEN}/files/group_acpc.tsv", 403),
            ("GET", f"/{TOKEN}/files/../secret.txt", 403),
            ("GET", f"/{TOKEN}/files/figures/../../secret.txt", 403),
            ("GET", f"/{TOKEN}/files/%2e%2e/secret.txt", 403),
            ("GET", f"/{TOKEN}/files/figures%2F..%2F..%2Fsecret.txt", 403),
            ("GET", f"/{TOKEN}/files//etc/passwd", 403),
            ("GET", f"/{TOKEN}/files/%2Fetc%2Fpasswd", 403),
            ("GET", f"/{TOKEN}/files/./group_acpc.tsv", 403),
            ("GET", f"/{TOKEN}/files/figures%00.png", 403),
            ("GET", f"/{TOKEN}/files/secret-link.txt", 403),
            ("GET", f"/{TOKEN}/files/outside-link/secret.txt", 403),
            ("GET", f"/{TOKEN}/files/", 403),
            ("GET", f"/{TOKEN}/files/missing.png", 404),
            ("GET", f"/{TOKEN}/files/figures", 404),
            ("GET", f"/{TOKEN}/api/scans/99", 404),
            ("GET", f"/{TOKEN}/api/scans/..%2F..", 404),
            ("DELETE", f"/{TOKEN}/files/group_acpc.tsv", 404),
        ]
        port = self.server.server_address[1]
        rating = {"file": self.rows[0]["file"], "rating": "pass", "note": ""}
        from_elsewhere = [  # method, path, body, headers: each refused with 403
            ("GET", f"/{TOKEN}/", None, {"Host": f"evil.example:{port}"}),
            ("GET", f"/{TOKEN}/files/group_acpc.tsv", None, {"Host": f"localhost.evil.example:{port}"}),
            ("GET", f"/{TOKEN}/files/group_acpc.tsv", None, {"Host": f"127.0.0.1:{port + 1}"}),
            ("GET", f"/{TOKEN}/files/group_acpc.tsv", None, {"Host": "127.0.0.1"}),
            ("GET", f"/{TOKEN}/files/group_acpc.tsv", None, {"Host": ""}),
            ("GET", f"/{TOKEN}/files/group_acpc.tsv", None, {"Host": f"0.0.0.0:{port}"}),
            ("POST", f"/{TOKEN}/api/ratings", rating, {"Host": f"evil.example:{port}"}),
            ("POST", f"/{TOKEN}/api/ratings", rating, {"Origin": "http://evil.example"}),
            ("POST", f"/{TOKEN}/api/ratings", rating, {"Origin": "null"}),
            ("POST", f"/{TOKEN}/api/ratings", rating, {"Origin": f"http://127.0.0.1:{port + 1}"}),
            ("POST", f"/{TOKEN}/api/ratings", rating, {"Origin": f"https://127.0.0.1:{port}"}),
            ("POST", f"/{TOKEN}/api/ratings", rating, {"Origin": f"http://localhost.evil.example:{port}"}),
            ("POST", f"/{TOKEN}/api/scans/{self.scan_number(SAVED_SCAN)}/landmarks",
             {"AC": [0, 0, 0], "PC": [0, -27, 0], "RP": [0, -15, -3]}, {"Origin": "http://evil.example"}),
        ]
        before = self.written_files()
        for method, path, status in cases:
            with self.subTest(method=method, path=path):
                answer, text = self.request(method, path)
                self.assertEqual(answer, status, text)
                self.assertNotIn(SECRET, text)
        for method, path, body, headers in from_elsewhere:
            with self.subTest(method=method, path=path, headers=headers):
                answer, text = self.request(method, path, body, headers)
                self.assertEqual(answer, 403, text)
                self.assertTrue(text.startswith("forbidden: "), text)
        self.assertEqual(self.written_files(), before)
        for headers in ({"Host": f"localhost:{port}"}, {"Host": f"LOCALHOST:{port}"},
                        {"Origin": f"http://127.0.0.1:{port}"}, {"Host": f"localhost:{port}", "Origin": f"http://localhost:{port}"}):
            with self.subTest(headers=headers):
                self.assertEqual(self.request("POST", f"/{TOKEN}/api/ratings", rating, headers),
                                 (200, '{"stored": true}\n'))
        self.assertEqual((self.output / "group_acpc.tsv").read_text(encoding="utf-8"),
                         self.request("GET", f"/{TOKEN}/files/group_acpc.tsv")[1])

    def test_the_server_listens_on_the_loopback_address_alone(self):
        self.assertEqual(self.server.socket.getsockname(), ("127.0.0.1", self.server.server_address[1]))

    def test_every_answer_keeps_its_address_to_itself_and_files_of_the_output_folder_are_sandboxed(self):
        (self.output / "planted.html").write_text("<script>fetch('api/ratings', {method: 'POST'})</script>")
        cases = [  # method, path, status, whether it is a file of the output folder
            ("GET", f"/{TOKEN}/", 200, False),
            ("GET", f"/{TOKEN}/review_page.js", 200, False),
            ("GET", f"/{TOKEN}/files/planted.html", 200, True),
            ("GET", f"/{TOKEN}/files/group_acpc.tsv", 200, True),
            ("GET", f"/{TOKEN}/files/figures", 404, False),
            ("GET", "/", 403, False),
            ("POST", f"/{TOKEN}/api/ratings", 400, False),
            ("HEAD", f"/{TOKEN}/", 501, False),
            ("BREW", f"/{TOKEN}/", 501, False),
        ]
        for method, path, status, sandboxed in cases:
            with self.subTest(method=method, path=path):
                connection = http.client.HTTPConnection("127.0.0.1", self.server.server_address[1], timeout=60)
                connection.request(method, path)
                response = connection.getresponse()
                body = response.read()
                connection.close()
                self.assertEqual(response.status, status)
                self.assertEqual((response.getheader("Referrer-Policy"), response.getheader("X-Content-Type-Options"),
                                  response.getheader("Content-Security-Policy")),
                                 ("no-referrer", "nosniff", "sandbox" if sandboxed else None))
                if method == "HEAD":
                    self.assertEqual(body, b"")

    def test_the_page_lists_flagged_scans_first_and_keeps_the_token_out_of_its_links(self):
        status, page = self.request("GET", f"/{TOKEN}/")
        self.assertEqual(status, 200)
        start = page.index('id="scan-records">') + len('id="scan-records">')
        listed = [record["subject"] for record in json.JSONDecoder().raw_decode(page[start:])[0]]
        subjects = [row["subject"] for row in self.rows]
        flagged = [subject for subject in subjects if subject in cohort_fixture.FLAGGED]
        self.assertEqual(listed, flagged + [subject for subject in subjects if subject not in cohort_fixture.FLAGGED])
        self.assertNotIn(TOKEN, page)  # every link is relative to the page's address, which holds it
        for asset in ("review_page.js", "review_page.css", "vendor/niivue.umd.js"):
            self.assertEqual(self.request("GET", f"/{TOKEN}/{asset}")[0], 200, asset)


class ScanNumbers(ServedCohort):
    def test_only_a_scan_number_of_ascii_digits_names_a_scan(self):
        self.make_saved_scan_viewable()
        number = self.scan_number(SAVED_SCAN)
        self.assertEqual(number, 7)  # so that "0_7" reads as it by int()
        status, text = self.request("GET", f"/{TOKEN}/api/scans/{number}")
        self.assertEqual((status, json.loads(text)["file"]), (200, SAVED_SCAN))
        for spelling in [f"-{len(self.rows) - number}", f"+{number}", f"0_{number}", f"0{number}.0", f"0x{number}"]:
            with self.subTest(spelling=spelling):
                self.assertEqual(self.request("GET", f"/{TOKEN}/api/scans/{spelling}"),
                                 (404, f"there is no scan {spelling}\n"))
        # Spellings a request line cannot carry, asked of the site itself.
        for spelling in [f" {number}", f"{number} ", f"\t{number}", "\u0667", "\uff17", "1_0", "+2", "-1", "", "99"]:
            with self.subTest(spelling=spelling):
                with self.assertRaises(NotFound):
                    self.server.site.index(spelling)
        self.assertEqual(self.server.site.index(f"0{number}"), self.server.site.order[number])


class SavingLandmarks(ServedCohort):
    def test_a_save_writes_the_markups_in_the_scans_world_in_place(self):
        viewer = {"AC": [0.0, 0.0, 0.0], "PC": [0.25, -27.5, 1.0], "RP": [-0.5, -15.0, -3.25]}
        umask = os.umask(0o022)
        os.umask(umask)
        status, text = self.request("POST", f"/{TOKEN}/api/scans/{self.scan_number(SAVED_SCAN)}/landmarks", viewer)
        self.assertEqual(status, 200, text)
        self.assertEqual(json.loads(text), {"fixFile": "sub-02_desc-landmarks_markups.mrk.json"})
        path = self.fixes / "sub-02_desc-landmarks_markups.mrk.json"
        self.assertEqual(os.listdir(self.fixes), [path.name])  # no temporary file left beside it
        self.assertEqual(path.stat().st_mode & 0o777, 0o666 & ~umask)
        written = json.loads(path.read_text())["markups"][0]
        self.assertEqual(written["coordinateSystem"], "RAS")
        positions = {point["label"]: point["position"] for point in written["controlPoints"]}
        for name, point in viewer.items():
            numpy.testing.assert_allclose(positions[name], viewer_to_scan_by_hand(point), rtol=0, atol=1e-12)

        # Saved again, the same file is replaced: one fix per scan, as the BIDS app requires.
        viewer["AC"] = [1.0, 2.0, 3.0]
        self.assertEqual(self.request("POST", f"/{TOKEN}/api/scans/{self.scan_number(SAVED_SCAN)}/landmarks",
                                      viewer)[0], 200)
        self.assertEqual(os.listdir(self.fixes), [path.name])
        written = json.loads(path.read_text())["markups"][0]["controlPoints"][0]
        numpy.testing.assert_allclose(written["position"], viewer_to_scan_by_hand(viewer["AC"]), atol=1e-12)

    def test_landmarks_that_are_not_three_points_of_a_head_are_refused_before_anything_is_written(self):
        good = {"AC": [0, 0, 0], "PC": [0, -27, 0], "RP": [0, -15, -3]}
        cases = [  # body, what the refusal names
            (b"not json", "not JSON"),
            (b"", "must hold 1 to"),
            ([1, 2, 3], "exactly AC, PC and RP"),
            ({"AC": [0, 0, 0], "PC": [0, -27, 0]}, "exactly AC, PC and RP"),
            (dict(good, EXTRA=[0, 0, 0]), "exactly AC, PC and RP"),
            (dict(good, RP=[0, -15]), "RP must be three finite numbers"),
            (dict(good, RP=[0, -15, -3, 1]), "RP must be three finite numbers"),
            (dict(good, AC=["0", 0, 0]), "AC must be three finite numbers"),
            (dict(good, AC=[True, 0, 0]), "AC must be three finite numbers"),
            (dict(good, PC=[0, 600, 0]), "PC must be three finite numbers"),
            (b'{"AC": [NaN, 0, 0], "PC": [0, -27, 0], "RP": [0, -15, -3]}', "AC must be three finite numbers"),
            (b'{"AC": [Infinity, 0, 0], "PC": [0, -27, 0], "RP": [0, -15, -3]}', "AC must be three finite"),
            (dict(good, PC=[0, 0.5, 0]), "less than 1 mm apart"),
        ]
        number = self.scan_number(SAVED_SCAN)
        for body, words in cases:
            with self.subTest(body=body):
                status, text = self.request("POST", f"/{TOKEN}/api/scans/{number}/landmarks", body)
                self.assertEqual(status, 400, text)
                self.assertIn(words, text)
        self.assertFalse(self.fixes.exists())

    def test_a_fix_file_that_links_out_of_the_fix_folder_is_not_written_through(self):
        self.fixes.mkdir()
        outside = pathlib.Path(self.temporary.name) / "secret.txt"
        (self.fixes / "sub-02_desc-landmarks_markups.mrk.json").symlink_to(outside)
        status, text = self.request("POST", f"/{TOKEN}/api/scans/{self.scan_number(SAVED_SCAN)}/landmarks",
                                    {"AC": [0, 0, 0], "PC": [0, -27, 0], "RP": [0, -15, -3]})
        self.assertEqual(status, 403, text)
        self.assertEqual(outside.read_text(), SECRET)

    def test_a_fix_already_in_the_fix_folder_is_replaced_and_a_fiducial_table_left_alone(self):
        landmarks = {"AC": [0, 0, 0], "PC": [0, -27, 0], "RP": [0, -15, -3]}
        number = self.scan_number(SAVED_SCAN)
        (self.fixes / "by-hand").mkdir(parents=True)
        earlier = self.fixes / "by-hand" / "sub-02_corrected.mrk.json"
        earlier.write_text("{}")
        self.assertEqual(self.request("POST", f"/{TOKEN}/api/scans/{number}/landmarks", landmarks),
                         (200, json.dumps({"fixFile": "by-hand/sub-02_corrected.mrk.json"}) + "\n"))
        self.assertEqual(sorted(str(path.relative_to(self.fixes)) for path in self.fixes.rglob("*")),
                         ["by-hand", "by-hand/sub-02_corrected.mrk.json"])
        numpy.testing.assert_allclose(json.loads(earlier.read_text())["markups"][0]["controlPoints"][1]["position"],
                                      viewer_to_scan_by_hand(landmarks["PC"]), atol=1e-12)

        earlier.unlink()
        table = self.fixes / "by-hand" / "sub-02.fcsv"
        table.write_text("# Markups fiducial file version = 4.11\n")
        status, text = self.request("POST", f"/{TOKEN}/api/scans/{number}/landmarks", landmarks)
        self.assertEqual((status, text.strip()),
                         (400, f"{table} already holds this scan's fix as a fiducial table: remove it to save here"))
        self.assertEqual(sorted(path.name for path in self.fixes.rglob("*")), ["by-hand", "sub-02.fcsv"])

    def test_a_save_while_the_scan_is_applied_is_refused_and_one_after_it_is_written(self):
        running, finish = threading.Event(), threading.Event()

        def apply_in_progress(index):
            running.set()
            finish.wait(120)

        self.server.site.cohort.apply = apply_in_progress
        number = self.scan_number(SAVED_SCAN)
        applying = threading.Thread(target=self.request, args=("POST", f"/{TOKEN}/api/scans/{number}/apply"))
        applying.start()
        self.assertTrue(running.wait(120))
        landmarks = {"AC": [0, 0, 0], "PC": [0, -27, 0], "RP": [0, -15, -3]}
        try:
            self.assertEqual(self.request("POST", f"/{TOKEN}/api/scans/{number}/landmarks", landmarks),
                             (409, f"{SAVED_SCAN} is being run again with its fix (or saved by another request): "
                                   "save once that is done\n"))
            self.assertFalse(self.fixes.exists())
        finally:
            finish.set()
            applying.join()
        self.assertEqual(self.request("POST", f"/{TOKEN}/api/scans/{number}/landmarks", landmarks),
                         (200, json.dumps({"fixFile": "sub-02_desc-landmarks_markups.mrk.json"}) + "\n"))

    def test_apply_needs_the_dataset(self):
        status, text = self.request("POST", f"/{TOKEN}/api/scans/{self.scan_number(SAVED_SCAN)}/apply")
        self.assertEqual(status, 409)
        self.assertIn("without --bids-dir", text)


class ShownImage(ServedCohort):
    def test_the_header_only_image_is_shown_where_the_scan_has_it_else_the_resampled_one(self):
        cohort = self.cohort()
        index = [scan.file for scan in cohort.scans].index(SAVED_SCAN)
        self.assertEqual(cohort.paths(index)["image"], "sub-02/anat/sub-02_space-ACPC_T1w.nii.gz")
        (self.output / "sub-02" / "anat" / "sub-02_space-ACPC_desc-headeronly_T1w.nii.gz").write_bytes(b"")
        self.assertEqual(cohort.paths(index)["image"], "sub-02/anat/sub-02_space-ACPC_desc-headeronly_T1w.nii.gz")


class MarkupsFrames(ServedCohort):
    """The frame of a markups file, read by the rule of the per-volume command's reader: RAS or LPS in any case of
    ASCII letters, LPS when the file states none; any other is refused, naming the file and the value."""

    def write_markups(self, path, system, points):
        point_list = {"type": "Fiducial", "controlPoints": [{"label": name, "position": position}
                                                            for name, position in points.items()]}
        if system is not None:
            point_list["coordinateSystem"] = system
        path.write_text(json.dumps({"markups": [point_list]}))

    def test_ras_and_lps_are_read_in_any_case_and_every_other_frame_is_refused(self):
        ras = {"AC": [1.5, -2.25, 3.0], "PC": [0.5, -27.0, 2.0], "RP": [-0.5, -40.0, 20.0]}
        lps = {name: [-x, -y, z] for name, (x, y, z) in ras.items()}
        cases = [  # coordinateSystem (None: not stated), the positions stored, whether it is refused
            ("RAS", ras, False),
            ("LPS", lps, False),
            (None, lps, False),
            ("ras", ras, False),
            ("Lps", lps, False),
            ("IJK", ras, True),
            ("", ras, True),
            ("RAS ", ras, True),
            ("ra\u017f", ras, True),  # its upper case is "RAS" in Unicode, not in the ASCII the C++ upper-cases
        ]
        path = self.output / "frame.mrk.json"
        for system, stored, refused in cases:
            with self.subTest(system=system):
                self.write_markups(path, system, stored)
                if refused:
                    with self.assertRaises(ValueError) as raised:
                        landmark_fix.read_points(str(path))
                    self.assertEqual(str(raised.exception), f"no landmarks could be read from {path}: the "
                                                            f"coordinate system '{system}' is neither RAS nor LPS")
                else:
                    self.assertEqual(landmark_fix.read_points(str(path)), ras)

    def test_a_scan_whose_markups_are_in_another_frame_is_not_shown(self):
        self.make_saved_scan_viewable()
        markups = self.output / "sub-02" / "anat" / "sub-02_desc-landmarks_markups.mrk.json"
        self.write_markups(markups, "IJK", {"AC": [1.0, 20.0, -5.0], "PC": [1.0, -7.0, -4.0], "RP": [1.0, 5.0, -9.0]})
        self.assertEqual(self.request("GET", f"/{TOKEN}/api/scans/{self.scan_number(SAVED_SCAN)}"),
                         (400, f"no landmarks could be read from {markups}: the coordinate system 'IJK' is neither "
                               "RAS nor LPS\n"))


class Ratings(ServedCohort):
    def test_ratings_are_stored_in_the_output_folder_and_read_again_after_a_restart(self):
        first, second = self.rows[0]["file"], self.rows[7]["file"]
        for body in ({"file": first, "rating": "pass", "note": ""},
                     {"file": second, "rating": "fail", "note": "AC on the fornix"},
                     {"file": first, "rating": "unsure", "note": "motion"}):
            self.assertEqual(self.request("POST", f"/{TOKEN}/api/ratings", body)[0], 200)
        expected = ["subject\tsession\tfile\trating\tnote"]
        for row in self.rows:
            rating, note = {first: ("unsure", "motion"), second: ("fail", "AC on the fornix")}.get(row["file"],
                                                                                                 ("n/a", "n/a"))
            expected.append("\t".join([row["subject"], row["session"], row["file"], rating, note]))
        self.assertEqual((self.output / "acpc_ratings.tsv").read_text(encoding="utf-8"), "\n".join(expected) + "\n")

        self.stop()
        self.start()
        page = self.request("GET", f"/{TOKEN}/")[1]
        start = page.index('id="given-ratings">') + len('id="given-ratings">')
        self.assertEqual(json.JSONDecoder().raw_decode(page[start:])[0],
                         {first: {"rating": "unsure", "note": "motion"},
                          second: {"rating": "fail", "note": "AC on the fornix"}})

    def test_ratings_sent_at_once_are_all_kept(self):
        rated = {row["file"]: ("fail" if index % 2 else "pass", f"note {index}")
                 for index, row in enumerate(self.rows[:8])}
        starting = threading.Barrier(len(rated))
        answers = {}

        def rate(file):
            starting.wait(120)
            answers[file] = self.request("POST", f"/{TOKEN}/api/ratings",
                                         {"file": file, "rating": rated[file][0], "note": rated[file][1]})

        threads = [threading.Thread(target=rate, args=(file,)) for file in rated]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(answers, {file: (200, '{"stored": true}\n') for file in rated})
        expected = ["subject\tsession\tfile\trating\tnote"]
        for row in self.rows:
            rating, note = rated.get(row["file"], ("n/a", "n/a"))
            expected.append("\t".join([row["subject"], row["session"], row["file"], rating, note]))
        self.assertEqual((self.output / "acpc_ratings.tsv").read_text(encoding="utf-8"), "\n".join(expected) + "\n")

    def test_rows_of_scans_the_group_table_does_not_list_are_kept_after_its_rows(self):
        first, second = self.rows[0], self.rows[1]
        header = "subject\tsession\tfile\trating\tnote"
        others = ["99\tn/a\tsub-99/anat/sub-99_T1w.nii.gz\tfail\tAC in the ventricle",
                  "98\t2\tsub-98/ses-2/anat/sub-98_ses-2_T1w.nii.gz\tn/a\tn/a"]
        (self.output / "acpc_ratings.tsv").write_text(
            "\n".join([header, f"{first['subject']}\t{first['session']}\t{first['file']}\tpass\tn/a"] + others) + "\n",
            encoding="utf-8")
        self.stop()
        self.start()
        self.assertEqual(self.request("POST", f"/{TOKEN}/api/ratings",
                                      {"file": second["file"], "rating": "unsure", "note": "blurred"})[0], 200)
        expected = [header]
        for row in self.rows:
            rating, note = {first["file"]: ("pass", "n/a"), second["file"]: ("unsure", "blurred")}.get(row["file"],
                                                                                                      ("n/a", "n/a"))
            expected.append("\t".join([row["subject"], row["session"], row["file"], rating, note]))
        self.assertEqual((self.output / "acpc_ratings.tsv").read_text(encoding="utf-8"),
                         "\n".join(expected + others) + "\n")

    def test_ratings_that_are_not_one_row_of_the_table_are_refused(self):
        file = self.rows[0]["file"]
        cases = [
            {"file": "sub-99/anat/sub-99_T1w.nii.gz", "rating": "pass", "note": ""},
            {"file": file, "rating": "great", "note": ""},
            {"file": file, "rating": "pass", "note": "two\tfields"},
            {"file": file, "rating": "pass", "note": "two\nlines"},
            {"file": file, "rating": "pass", "note": "x" * 2001},
            {"file": file, "rating": "pass", "note": 3},
            {"file": file, "rating": "pass"},
            {"file": file, "rating": "pass", "note": "", "subject": "01"},
        ]
        for body in cases:
            with self.subTest(body=body):
                self.assertEqual(self.request("POST", f"/{TOKEN}/api/ratings", body)[0], 400)
        self.assertFalse((self.output / "acpc_ratings.tsv").exists())


class BadRequests(ServedCohort):
    def test_bodies_that_do_not_hold_a_value_of_the_right_types_are_refused(self):
        rating = {"file": self.rows[0]["file"], "rating": "pass", "note": ""}
        cases = [  # body, its Content-Length when not its own, what the refusal names
            (b"{}", "-5", "must hold 1 to 65536 bytes"),
            (b"{}", "two", "needs its Content-Length"),
            (b"{}", "0x2", "needs its Content-Length"),
            (b"", "65537", "must hold 1 to 65536 bytes"),
            (b"[" * 60000, None, "nested too deeply"),
            (b'{"file": ' * 7000, None, "nested too deeply"),
            (dict(rating, file=["sub-01/anat/sub-01_T1w.nii.gz"]), None, "not a scan of the group table"),
            (dict(rating, file={"sub-01": 1}), None, "not a scan of the group table"),
            (dict(rating, file=None), None, "not a scan of the group table"),
            (dict(rating, rating=["pass"]), None, "the rating must be one of"),
            (dict(rating, rating={"pass": 1}), None, "the rating must be one of"),
        ]
        for body, length, words in cases:
            with self.subTest(body=body[:20] if isinstance(body, bytes) else body, length=length):
                status, text = self.request("POST", f"/{TOKEN}/api/ratings", body,
                                            {"Content-Length": length} if length else None)
                self.assertEqual(status, 400, text)
                self.assertIn(words, text)
        self.assertFalse((self.output / "acpc_ratings.tsv").exists())

    def test_a_fault_of_the_server_is_answered_500_without_its_trace_and_the_server_goes_on(self):
        def failing_rate(value):
            raise KeyError("a fault of the server's own")

        self.server.site.rate = failing_rate
        errors = io.StringIO()
        with contextlib.redirect_stderr(errors):
            answer = self.request("POST", f"/{TOKEN}/api/ratings", {"file": "x", "rating": "", "note": ""})
        self.assertEqual(answer, (500, "the server failed on this request: its standard error tells why\n"))
        self.assertIn("KeyError: \"a fault of the server's own\"", errors.getvalue())
        self.assertEqual(self.request("GET", f"/{TOKEN}/files/group_acpc.tsv")[0], 200)


class IdleConnections(ServedCohort):
    IDLE_SECONDS = 1

    def connect(self):
        connection = socket.create_connection(("127.0.0.1", self.server.server_address[1]), timeout=60)
        self.addCleanup(connection.close)
        return connection

    def test_a_body_shorter_than_announced_is_refused_once_the_connection_idles(self):
        connection = self.connect()
        connection.sendall(f"POST /{TOKEN}/api/ratings HTTP/1.1\r\nHost: 127.0.0.1:{self.server.server_address[1]}"
                           "\r\nContent-Length: 100\r\n\r\n{}".encode())
        answer = connection.makefile("rb").read()
        self.assertTrue(answer.startswith(b"HTTP/1.0 400 "), answer)
        self.assertIn(b"the request body did not come: 100 bytes were announced", answer)

    def test_connections_that_send_nothing_or_half_a_request_do_not_keep_the_server_from_stopping(self):
        silent = self.connect()
        half = self.connect()
        half.sendall(f"GET /{TOKEN}/ HTTP/1.1\r\nHost: 127.0.0.1".encode())
        self.assertEqual(self.request("GET", f"/{TOKEN}/files/group_acpc.tsv")[0], 200)  # both are being served
        stopping = threading.Thread(target=self.stop)
        stopping.start()
        stopping.join(timeout=300)
        self.assertFalse(stopping.is_alive(), "the server did not stop while connections idled")
        self.assertEqual((silent.recv(100), half.recv(100)), (b"", b""))


class PerVolumeResults(ServedCohort):
    """A folder of tessaloid-acpc results: "head" whole, "cut" without its transform and image."""

    def setUp(self):
        self.temporary = tempfile.TemporaryDirectory()
        top = pathlib.Path(self.temporary.name)
        self.output = top / "results"
        self.output.mkdir()
        self.fixes = top / "fixes"
        volume = {"acpcDistanceMm": 27.25, "confidence": {"value": 0.4, "needsReview": True, "reasons": ["low PC score"]},
                  "detection": {"chosen": {"scoreSum": 1.5, "acScore": 0.75, "pcScore": 0.75}},
                  "midSagittalPlane": {"worldRasMm": {"normal": [-1.0, 0.0, 0.0], "offset": 0.0},
                                       "centredMm": {"normal": [0.0, 0.0, 1.0], "offset": 0.0}},
                  "stageSeconds": {"reading": 0.25, "planeSearch": 0.5, "detection": 0.75, "writing": 0.125}}
        for name in ("head", "cut"):
            (self.output / f"{name}_landmarks.json").write_text(json.dumps({"volumes": [volume]}))
            (self.output / f"{name}_markups.mrk.json").write_text(json.dumps(MARKUPS))
            (self.output / f"{name}_acpc.txt").write_text("# tessaloid AC-PC result\n")
            (self.output / f"{name}_qc.png").write_bytes(b"\x89PNG")
        (self.output / "head_itk.txt").write_text(ITK_TEXT)
        (self.output / "head_acpc.nii.gz").write_bytes(b"\x1f\x8b")
        self.start()

    def cohort(self):
        return VolumeResults(str(self.output), str(self.fixes))

    def test_results_are_listed_viewed_and_saved_for_tessaloid_acpc_but_not_applied(self):
        page = self.request("GET", f"/{TOKEN}/")[1]
        start = page.index('id="scan-records">') + len('id="scan-records">')
        self.assertEqual([record["file"] for record in json.JSONDecoder().raw_decode(page[start:])[0]], ["head", "cut"])
        self.assertIn("low PC score", page)
        self.assertIn("cut has no cut_acpc.nii.gz, cut_itk.txt: run tessaloid-acpc with -all", page)

        status, text = self.request("GET", f"/{TOKEN}/api/scans/1")
        self.assertEqual((status, text.strip()), (404, "cut has no cut_acpc.nii.gz, cut_itk.txt: run tessaloid-acpc with -all"))
        status, text = self.request("GET", f"/{TOKEN}/api/scans/0")
        self.assertEqual(status, 200, text)
        view = json.loads(text)
        self.assertEqual(view["volume"].split("?")[0], "files/head_acpc.nii.gz")
        for name, point in view["landmarks"].items():
            numpy.testing.assert_allclose(viewer_to_scan_by_hand(point), MARKUPS["markups"][0]["controlPoints"][
                "AC PC RP".split().index(name)]["position"], atol=1e-12)

        viewer = {"AC": [0.5, 0.0, 0.0], "PC": [0.0, -27.0, 0.0], "RP": [0.0, -15.0, -3.0]}
        self.assertEqual(self.request("POST", f"/{TOKEN}/api/scans/0/landmarks", viewer),
                         (200, json.dumps({"fixFile": "head_markups.mrk.json"}) + "\n"))
        written = json.loads((self.fixes / "head_markups.mrk.json").read_text())["markups"][0]["controlPoints"]
        numpy.testing.assert_allclose(written[0]["position"], viewer_to_scan_by_hand(viewer["AC"]), atol=1e-12)
        status, text = self.request("POST", f"/{TOKEN}/api/scans/0/apply")
        self.assertEqual(status, 409)
        self.assertIn(f"tessaloid-acpc again: VOLUME -o {self.output / 'head'} -all -fix {self.fixes / 'head_markups.mrk.json'}",
                      text)


if __name__ == "__main__":
    unittest.main()
