"""The man pages that scripts/make_man_pages.py makes with help2man from the build's seven commands: one page a
command, named with its version, every option of the command's help an entry of its own, paths of a staging
folder shown under the install's prefix, and a command that cannot run named in the failure."""
import os
import pathlib
import re
import subprocess
import tempfile
import unittest

SOURCE = pathlib.Path(os.environ["TESSALOID_SOURCE_DIR"])
BINARY = pathlib.Path(os.environ["TESSALOID_BINARY_DIR"])
MAN_PAGES = SOURCE / "scripts" / "make_man_pages.py"
COMMANDS = ["tessaloid", "tessaloid-acpc", "tessaloid-compose", "tessaloid-train", "tessaloid-bids",
            "tessaloid-review", "tessaloid-report"]


def tagged_lines(help_text):
    """The option tags of a command's help: "-x ARG: text" and "-x ARG   text" lines of the compiled commands,
    "  -x ARG   text" lines of argparse's."""
    tags = []
    for line in help_text.splitlines():
        match = (re.match(r"^  (-\S.*?)(?: {2,}|$)", line) or re.match(r"^(-\S+(?: [^\s:]+)?) {2,}", line)
                 or re.match(r"^(-[^:]*?): ", line))
        if match:
            tags.append(match.group(1))
    return tags


class ManPages(unittest.TestCase):
    HELP_OPTIONS = {"tessaloid": "-help-all", "tessaloid-train": "-h"}

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.pages = pathlib.Path(cls.folder.name) / "man"
        # The build's Python commands show the repository's model as their default: as a package build shows its
        # staging folder's, under the prefix the package installs to.
        cls.made = subprocess.run(["/usr/bin/python3", "-B", str(MAN_PAGES), str(BINARY), str(cls.pages),
                                   "--prefix", "/opt/tessaloid-test", "--staged", str(SOURCE)],
                                  capture_output=True, text=True)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def rendered(self, command):
        # Plain text (no bold or underline), 100 columns, no hyphenation; every groff warning counts.
        completed = subprocess.run(["groff", "-ww", "-man", "-Tutf8", "-P-cbou", "-rLL=100n", "-rHY=0",
                                    str(self.pages / f"{command}.1")],
                                   capture_output=True, text=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
        self.assertEqual((completed.returncode, completed.stderr), (0, ""), command)
        return completed.stdout

    def test_one_page_a_command_with_its_version(self):
        self.assertEqual(self.made.returncode, 0, self.made.stderr)
        self.assertEqual(sorted(path.name for path in self.pages.iterdir()), sorted(f"{c}.1" for c in COMMANDS))
        for command in COMMANDS:
            with self.subTest(command=command):
                version = subprocess.run([str(BINARY / command), "--version"], capture_output=True, text=True,
                                         check=True).stdout.split("\n")[0].split()[1]
                page = (self.pages / f"{command}.1").read_text()
                self.assertIn(f'.TH {command.upper()} "1" ', page)
                self.assertIn(f'"tessaloid {version}" "User Commands"', page)

    def test_every_option_of_the_help_is_a_tagged_entry_of_the_page(self):
        self.assertEqual(self.made.returncode, 0, self.made.stderr)
        for command in COMMANDS:
            with self.subTest(command=command):
                help_text = subprocess.run([str(BINARY / command), self.HELP_OPTIONS.get(command, "--help")],
                                           capture_output=True, text=True, env=dict(os.environ, COLUMNS="80"),
                                           check=True).stdout
                tags = tagged_lines(help_text)
                page = self.rendered(command)
                self.assertRegex(page, rf"\nNAME\n +{re.escape(command)} +- +\w")
                self.assertRegex(page, rf"\nSYNOPSIS\n +{re.escape(command)} ")
                # A tag stands at the start of its own line, at the option list's indent.
                page_tags = [line.strip() for line in page.splitlines() if re.match(r"^ {7}-", line)]
                for tag in tags:
                    self.assertTrue(any(line == tag or line.startswith(tag + "  ") for line in page_tags),
                                    f"{command}: option {tag!r} has no entry of its own")
        self.assertGreaterEqual(len(tagged_lines(subprocess.run(
            [str(BINARY / "tessaloid"), "-help-all"], capture_output=True, text=True).stdout)), 20)

    def test_paths_of_the_staging_folder_show_under_the_prefix(self):
        self.assertEqual(self.made.returncode, 0, self.made.stderr)
        for command in ["tessaloid-bids", "tessaloid-review"]:
            with self.subTest(command=command):
                words = " ".join(self.rendered(command).split())
                self.assertNotIn(str(SOURCE), words)
                self.assertIn("(default: /opt/tessaloid-test/models/T1acpc.mdl)", words)
                self.assertIn("FILES /opt/tessaloid-test/share/tessaloid/models/T1acpc.mdl The default landmark model",
                              words)

    def test_a_command_that_cannot_be_run_is_named(self):
        with tempfile.TemporaryDirectory() as empty:
            completed = subprocess.run(["/usr/bin/python3", "-B", str(MAN_PAGES), empty, empty + "/man"],
                                       capture_output=True, text=True)
        self.assertEqual(completed.returncode, 1)
        self.assertIn(f"{empty}/tessaloid cannot be run", completed.stderr)


if __name__ == "__main__":
    unittest.main()
