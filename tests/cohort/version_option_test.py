"""--version of the Python commands, on standard output with status 0: the version they were made with and, for the
BIDS app and the review server, the model a run would use with the SHA-256 of its bytes (the --model given before it,
else the default)."""
import contextlib
import hashlib
import io
import os
import pathlib
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(os.environ["TESSALOID_SOURCE_DIR"])
sys.path[:0] = [str(SOURCE / "src"), str(SOURCE / "src" / "cohort")]
from report import report_command  # noqa: E402
from review import review_command  # noqa: E402
from tessaloid_cohort import bids_app  # noqa: E402


def printed_version(main, argv, **launcher):
    """(exit status, standard output, standard error) of a command's main with these arguments."""
    output, errors = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(output), contextlib.redirect_stderr(errors):
        try:
            status = main(argv, **launcher)
        except SystemExit as leaving:
            status = leaving.code
    return status, output.getvalue(), errors.getvalue()


class VersionOption(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.default = pathlib.Path(self.folder.name) / "default.mdl"
        self.default.write_bytes(b"a default model")
        self.other = pathlib.Path(self.folder.name) / "other.mdl"
        self.other.write_bytes(b"another model")

    def tearDown(self):
        self.folder.cleanup()

    def test_each_command_names_its_version_and_the_models_digest(self):
        commands = [
            ("tessaloid-bids", bids_app.main, {"tools_dir": "/nonexistent", "source_dir": str(SOURCE / "src")}),
            ("tessaloid-review", review_command.main, {"tools_dir": "/nonexistent"}),
        ]
        for program, main, launcher in commands:
            launcher = dict(launcher, default_model=str(self.default), version="1.2-test")
            for argv, model in ((["--version"], self.default), (["--model", str(self.other), "--version"], self.other)):
                with self.subTest(program=program, argv=argv):
                    digest = hashlib.sha256(model.read_bytes()).hexdigest()
                    self.assertEqual(printed_version(main, argv, **launcher),
                                     (0, f"{program} 1.2-test\nmodel {model} (SHA-256 {digest})\n", ""))

    def test_a_model_that_cannot_be_read_is_said_so(self):
        missing = pathlib.Path(self.folder.name) / "missing.mdl"
        status, output, _ = printed_version(bids_app.main, ["--version"], tools_dir="/nonexistent",
                                            source_dir=str(SOURCE / "src"), default_model=str(missing),
                                            version="1.2-test")
        self.assertEqual((status, output),
                         (0, f"tessaloid-bids 1.2-test\nmodel {missing} (cannot be read: No such file or directory)\n"))

    def test_the_report_writer_names_its_version(self):
        # It reads no model: its version alone.
        self.assertEqual(printed_version(report_command.main, ["--version"], version="1.2-test"),
                         (0, "tessaloid-report 1.2-test\n", ""))


if __name__ == "__main__":
    unittest.main()
