"""tessaloid-review's failures before it serves anything: each names the file or value at fault and exits with 2,
a group table whose file column could lead out of the output folder included."""
import contextlib
import io
import os
import pathlib
import socket
import stat
import sys
import tempfile
import unittest
from unittest import mock

SOURCE = pathlib.Path(os.environ["TESSALOID_SOURCE_DIR"])
sys.path[:0] = [str(SOURCE / "src"), str(SOURCE / "src" / "cohort"), str(SOURCE / "tests" / "report")]
import cohort_fixture  # noqa: E402
from review.review_command import main  # noqa: E402

MODEL = str(SOURCE / "models" / "T1acpc.mdl")


def run(*arguments):
    """(exit status, standard error) of the command, which must fail before it listens."""
    errors = io.StringIO()
    with contextlib.redirect_stderr(errors):
        status = main(list(arguments), tools_dir="/nonexistent", default_model=MODEL, version="test")
    return status, errors.getvalue()


class Failures(unittest.TestCase):
    def setUp(self):
        self.temporary = tempfile.TemporaryDirectory()
        self.top = pathlib.Path(self.temporary.name)
        self.output = self.top / "output"
        self.rows = cohort_fixture.write_cohort(self.output)

    def tearDown(self):
        self.temporary.cleanup()

    def test_unusable_folders_model_ratings_and_port(self):
        empty = self.top / "empty"
        empty.mkdir()
        (self.top / "ratings").mkdir()
        damaged = self.top / "ratings" / "acpc_ratings.tsv"
        damaged.write_text("subject\tfile\n")
        taken = socket.socket()
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        port = taken.getsockname()[1]
        cases = [  # arguments, the whole message
            ([str(self.top / "missing")], f"the output folder {self.top / 'missing'} does not exist"),
            ([str(empty)], f"{empty} holds neither group_acpc.tsv nor per-volume results (*_landmarks.json)"),
            ([str(self.output), "--bids-dir", str(self.top / "nobids")],
             f"the BIDS folder {self.top / 'nobids'} does not exist"),
            ([str(empty), "--bids-dir", str(empty)],
             f"{empty} has no group_acpc.tsv: --bids-dir is for the BIDS app's output folder"),
            ([str(self.output), "--bids-dir", str(empty), "--model", str(self.top / "none.mdl")],
             f"the model {self.top / 'none.mdl'} does not exist"),
            ([str(self.output), "--port", str(port), "--no-browser"],
             f"cannot listen on 127.0.0.1:{port}: Address already in use"),
        ]
        try:
            for arguments, message in cases:
                with self.subTest(arguments=arguments):
                    self.assertEqual(run(*arguments), (2, f"tessaloid-review: {message}\n"))
        finally:
            taken.close()
        os.replace(damaged, self.output / "acpc_ratings.tsv")
        status, errors = run(str(self.output))
        self.assertEqual((status, errors.strip()), (2, f"tessaloid-review: The ratings {self.output / 'acpc_ratings.tsv'}"
                                                         " lack the column(s) session, rating, note"))

    def test_a_group_table_file_that_is_not_a_scan_path_of_the_dataset_is_refused(self):
        table = self.output / "group_acpc.tsv"
        original = table.read_text(encoding="utf-8")
        good = self.rows[2]["file"]  # sub-02/anat/sub-02_T1w.nii.gz
        for bad in ["../sub-02/anat/sub-02_T1w.nii.gz", "sub-02/anat/../../../sub-02/anat/sub-02_T1w.nii.gz",
                    "/sub-02/anat/sub-02_T1w.nii.gz", "sub-02/anat/sub-03_T1w.nii.gz",
                    "sub-02/ses-1/anat/sub-02_T1w.nii.gz", "sub-02/func/sub-02_T1w.nii.gz",
                    "sub-02/anat/sub-02_T2w.nii.gz", "sub-02/anat/x/sub-02_T1w.nii.gz"]:
            with self.subTest(file=bad):
                table.write_text(original.replace(good, bad), encoding="utf-8")
                status, errors = run(str(self.output))
                self.assertEqual((status, errors.strip()),
                                 (2, f"tessaloid-review: the group table's file {bad!r} is not a T1w scan's path"))


class BrowserStart(unittest.TestCase):
    def test_the_browser_gets_a_private_page_that_leads_to_the_address_never_the_address_itself(self):
        opened = []
        listening = []

        def serve_forever(server):
            """Where the server's own socket listens, instead of serving."""
            listening.append(server.socket.getsockname())
            raise KeyboardInterrupt

        def open_in_browser(address):
            """What the browser would find: the page's path, its folder's and its own modes, its text."""
            path = address[len("file://"):]
            opened.append((address, stat.S_IMODE(os.stat(os.path.dirname(path)).st_mode),
                           stat.S_IMODE(os.stat(path).st_mode), pathlib.Path(path).read_text(encoding="utf-8")))

        with tempfile.TemporaryDirectory() as folder:
            cohort_fixture.write_cohort(pathlib.Path(folder) / "output")
            printed = io.StringIO()
            with mock.patch("webbrowser.open", open_in_browser), \
                    mock.patch("review.review_server.ReviewServer.serve_forever", autospec=True,
                               side_effect=serve_forever), \
                    contextlib.redirect_stdout(printed):
                status = main([str(pathlib.Path(folder) / "output")], tools_dir="/nonexistent", default_model=MODEL,
                              version="test")
        self.assertEqual(status, 0)
        url = printed.getvalue().splitlines()[1].strip()
        # The socket listens on the loopback address alone, and the printed address is the socket's.
        [(host, port)] = listening
        self.assertEqual(host, "127.0.0.1")
        self.assertRegex(url, rf"^http://127\.0\.0\.1:{port}/[A-Za-z0-9_-]{{32}}/$")
        [(address, folder_mode, mode, page)] = opened
        self.assertTrue(address.startswith("file:///"), address)
        self.assertNotIn(url.split("/")[3], address)
        self.assertEqual((folder_mode, mode), (0o700, 0o600))
        self.assertIn(f'<meta http-equiv="refresh" content="0;url={url}">', page)
        self.assertFalse(os.path.exists(os.path.dirname(address[len("file://"):])))  # gone with the server


if __name__ == "__main__":
    unittest.main()
