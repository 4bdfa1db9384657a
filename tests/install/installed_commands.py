"""The install: `cmake --install` of the build into a temporary prefix, which is then moved, and every installed
command run from a folder outside the sources and the build, with VELHOME unset and only /usr/bin and /bin on the
PATH. Each must find its model, its Python packages, the review page's assets and the compiled commands it calls in
its own install; VELHOME, when set, still names the compiled programs' model.

Reads TESSALOID_SOURCE_DIR, TESSALOID_BINARY_DIR and TESSALOID_CMAKE. The sample BIDS dataset comes from
scripts/sample_bids.py, its heads cached under TESSALOID_BINARY_DIR/sample-data.
"""
import filecmp
import hashlib
import json
import os
import shutil
import signal
import subprocess
import tempfile
import unittest
import urllib.request

SOURCE = os.environ["TESSALOID_SOURCE_DIR"]
BINARY = os.environ["TESSALOID_BINARY_DIR"]
CMAKE = os.environ.get("TESSALOID_CMAKE", "cmake")
MODEL = os.path.join(SOURCE, "models", "T1acpc.mdl")
OTHER_MODEL = os.path.join(SOURCE, "tests", "models", "without-colin27.mdl")
TARGET = os.path.join(SOURCE, "data", "ixi", "IXI015-HH-1258_T1.nii.gz")
SUBJECT = os.path.join(SOURCE, "data", "ixi", "IXI132-HH-1415_T1.nii.gz")
COMMANDS = ["tessaloid", "tessaloid-acpc", "tessaloid-compose", "tessaloid-train", "tessaloid-bids",
            "tessaloid-review", "tessaloid-report"]


def sha256_of(path):
    with open(path, "rb") as stream:
        return hashlib.sha256(stream.read()).hexdigest()


def without_model_line(path):
    """A per-volume result's lines but the one naming the model, which says where the model was found."""
    with open(path) as stream:
        return [line for line in stream if not line.startswith("model\t")]


class Installed:
    """One install made for a test class: the prefix (moved after the install, a space in its name), a working
    folder outside the sources and the build, and the environment the commands run in."""

    def __init__(self):
        self.top = tempfile.mkdtemp(prefix="tessaloid-install-")
        for tree in (SOURCE, BINARY):
            if os.path.commonpath([os.path.realpath(self.top), os.path.realpath(tree)]) == os.path.realpath(tree):
                raise RuntimeError(f"the temporary folder {self.top} lies inside {tree}; set TMPDIR elsewhere")
        staged = os.path.join(self.top, "staged")
        completed = subprocess.run([CMAKE, "--install", BINARY, "--prefix", staged], capture_output=True, text=True)
        if completed.returncode != 0:
            raise RuntimeError(f"cmake --install {BINARY} failed:\n{completed.stdout}{completed.stderr}")
        self.prefix = os.path.join(self.top, "moved prefix")
        os.rename(staged, self.prefix)
        self.model = os.path.join(self.prefix, "share", "tessaloid", "models", "T1acpc.mdl")
        self.work = os.path.join(self.top, "work")
        os.makedirs(self.work)
        self.environment = {name: value for name, value in os.environ.items() if name != "VELHOME"}
        self.environment["PATH"] = "/usr/bin:/bin"

    def command(self, name):
        return os.path.join(self.prefix, "bin", name)

    def run(self, name, *arguments, velhome=None):
        environment = dict(self.environment, **({"VELHOME": velhome} if velhome is not None else {}))
        return subprocess.run([self.command(name), *arguments], cwd=self.work, env=environment,
                              capture_output=True, text=True, timeout=300)

    def remove(self):
        shutil.rmtree(self.top, ignore_errors=True)


def built(name, *arguments, cwd):
    """The build tree's command, for the output an installed one must match."""
    return subprocess.run([os.path.join(BINARY, name), *arguments], cwd=cwd, capture_output=True, text=True,
                          timeout=300, check=True)


class InstalledCommands(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.installed = Installed()
        # The version the build was configured with, which the install's commands name too.
        cls.version = built("tessaloid-compose", "--version", cwd=cls.installed.work).stdout.split()[1]

    @classmethod
    def tearDownClass(cls):
        cls.installed.remove()

    def test_the_install_carries_the_model_and_names_no_path_of_the_build(self):
        share = os.path.join(self.installed.prefix, "share", "tessaloid")
        for name in ["T1acpc.mdl", "T1acpc.mdl.ranges"]:
            with self.subTest(name=name):
                self.assertTrue(filecmp.cmp(os.path.join(SOURCE, "models", name),
                                            os.path.join(share, "models", name), shallow=False))
        for name in ["tessaloid-bids", "tessaloid-review", "tessaloid-report"]:
            with self.subTest(launcher=name), open(self.installed.command(name)) as stream:
                text = stream.read()
                self.assertNotIn(SOURCE, text)
                self.assertNotIn(BINARY, text)

    def test_version_of_every_command_names_the_installed_model(self):
        model_line = f"model {self.installed.model} (SHA-256 {sha256_of(MODEL)})\n"
        names_model = {"tessaloid", "tessaloid-acpc", "tessaloid-bids", "tessaloid-review"}
        for name in COMMANDS:
            with self.subTest(command=name):
                completed = self.installed.run(name, "--version")
                expected = f"{name} {self.version}\n" + (model_line if name in names_model else "")
                self.assertEqual((completed.returncode, completed.stdout, completed.stderr), (0, expected, ""))

    def test_help_of_every_command(self):
        cases = [  # command, its help option, how its help starts
            ("tessaloid", "-h", "\nUsage: tessaloid "),
            ("tessaloid-acpc", "--help", "\nUsage: tessaloid-acpc "),
            ("tessaloid-compose", "--help", "\nUsage: tessaloid-compose "),
            ("tessaloid-train", "-h", "\nUsage: tessaloid-train "),
            ("tessaloid-bids", "--help", "usage: tessaloid-bids "),
            ("tessaloid-review", "--help", "usage: tessaloid-review "),
            ("tessaloid-report", "--help", "usage: tessaloid-report "),
        ]
        for name, option, start in cases:
            with self.subTest(command=name):
                completed = self.installed.run(name, option)
                self.assertEqual((completed.returncode, completed.stderr), (0, ""))
                self.assertTrue(completed.stdout.startswith(start), completed.stdout[:80])

    def test_the_per_volume_command_and_the_pair_tool_read_the_installed_model(self):
        # Their outputs are those of the build's programs given the repository's model with -m.
        completed = self.installed.run("tessaloid-acpc", TARGET, "-o", "installed")
        self.assertEqual(completed.returncode, 0, completed.stderr)
        completed = self.installed.run("tessaloid", "-trg", TARGET, "-sub", SUBJECT, "-o", "installed_pair.txt")
        self.assertEqual((completed.returncode, completed.stdout), (0, ""))
        work = self.installed.work
        built("tessaloid-acpc", TARGET, "-m", MODEL, "-o", "built", cwd=work)
        built("tessaloid", "-m", MODEL, "-trg", TARGET, "-sub", SUBJECT, "-o", "built_pair.txt", cwd=work)

        result = os.path.join(work, "installed_acpc.txt")
        with open(result) as stream:
            self.assertIn(f"model\t{self.installed.model}\n", stream.read())
        self.assertEqual(without_model_line(result), without_model_line(os.path.join(work, "built_acpc.txt")))
        self.assertTrue(filecmp.cmp(os.path.join(work, "installed_pair.txt"), os.path.join(work, "built_pair.txt"),
                                    shallow=False))

    def test_velhome_names_the_model_over_the_installed_one(self):
        velhome = os.path.join(self.installed.top, "velhome")
        os.makedirs(velhome)
        for suffix in ["", ".ranges"]:
            shutil.copy(OTHER_MODEL + suffix, os.path.join(velhome, "T1acpc.mdl" + suffix))
        other = os.path.join(velhome, "T1acpc.mdl")
        for name in ["tessaloid", "tessaloid-acpc"]:
            with self.subTest(command=name):
                completed = self.installed.run(name, "--version", velhome=velhome)
                self.assertEqual(completed.stdout.splitlines()[1:], [f"model {other} (SHA-256 {sha256_of(other)})"])

        completed = self.installed.run("tessaloid-acpc", TARGET, "-o", "velhome", velhome=velhome)
        self.assertEqual(completed.returncode, 0, completed.stderr)
        with open(os.path.join(self.installed.work, "velhome_acpc.txt")) as stream:
            self.assertIn(f"model\t{other}\n", stream.read())
        # A VELHOME without a model is not passed over for the installed one.
        empty = os.path.join(self.installed.top, "empty")
        os.makedirs(empty)
        completed = self.installed.run("tessaloid", "-trg", TARGET, "-sub", SUBJECT, "-o", "none.txt", velhome=empty)
        self.assertEqual((completed.returncode, completed.stdout),
                         (1, f"\nI cannot open the model file: {empty}/T1acpc.mdl.\n\n"))

    def test_an_install_missing_its_model_names_the_path_looked_at(self):
        prefix = os.path.join(self.installed.top, "without model")
        os.makedirs(os.path.join(prefix, "bin"))
        os.makedirs(os.path.join(prefix, "share", "tessaloid"))
        shutil.copy(self.installed.command("tessaloid-acpc"), os.path.join(prefix, "bin"))
        command = os.path.join(prefix, "bin", "tessaloid-acpc")
        missing = os.path.join(prefix, "share", "tessaloid", "models", "T1acpc.mdl")
        environment = self.installed.environment
        version = subprocess.run([command, "--version"], cwd=self.installed.work, env=environment,
                                 capture_output=True, text=True)
        self.assertEqual((version.returncode, version.stdout.splitlines()[1:]),
                         (0, [f"model {missing} (cannot be read)"]))
        run = subprocess.run([command, TARGET, "-o", "none"], cwd=self.installed.work, env=environment,
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertIn(f"I cannot open the model file: {missing}.", run.stderr)


class InstalledCohortPath(unittest.TestCase):
    """The BIDS app, the report writer and the review server of the install on the sample BIDS dataset."""

    @classmethod
    def setUpClass(cls):
        cls.installed = Installed()
        cls.bids = os.path.join(cls.installed.top, "bids")
        subprocess.run(["/usr/bin/python3", os.path.join(SOURCE, "scripts", "sample_bids.py"), cls.bids, "--cache",
                        os.path.join(BINARY, "sample-data")], check=True, stdout=subprocess.DEVNULL)
        cls.output = os.path.join(cls.installed.top, "derivatives")
        cls.participant = cls.installed.run("tessaloid-bids", cls.bids, cls.output, "participant", "-j", "2",
                                            "--acpc-grid", "64x3")
        cls.group = cls.installed.run("tessaloid-bids", cls.bids, cls.output, "group")

    @classmethod
    def tearDownClass(cls):
        cls.installed.remove()

    def test_the_bids_app_runs_the_installed_per_volume_command_with_the_installed_model(self):
        self.assertEqual(self.participant.returncode, 0, self.participant.stderr)
        self.assertEqual(self.group.returncode, 0, self.group.stderr)
        with open(os.path.join(self.output, "dataset_description.json")) as stream:
            self.assertEqual(json.load(stream)["GeneratedBy"][0]["ModelSHA256"], sha256_of(MODEL))
        results = [os.path.join(parent, name) for parent, _, names in os.walk(self.output) for name in names
                   if name.endswith("_acpc.txt")]
        self.assertEqual(len(results), 5)
        for result in results:
            with self.subTest(result=os.path.relpath(result, self.output)), open(result) as stream:
                self.assertIn(f"model\t{self.installed.model}\n", stream.read())
        # The group level's report comes from the installed report writer.
        self.assertTrue(os.path.isfile(os.path.join(self.output, "report.html")))

    def test_the_installed_report_writer_writes_the_page(self):
        completed = self.installed.run("tessaloid-report", self.output, "-o", "again.html")
        self.assertEqual(completed.returncode, 0, completed.stderr)
        with open(os.path.join(self.installed.work, "again.html")) as stream:
            self.assertIn("sub-icbm_T1w.nii.gz", stream.read())

    def test_the_installed_review_server_serves_its_page_and_assets(self):
        server = subprocess.Popen([self.installed.command("tessaloid-review"), self.output, "--bids-dir", self.bids,
                                   "--no-browser"], cwd=self.installed.work, env=self.installed.environment,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            server.stdout.readline()
            url = server.stdout.readline().strip()
            self.assertTrue(url.startswith("http://127.0.0.1:"), url)
            with urllib.request.urlopen(url, timeout=30) as answer:
                self.assertIn("review_page.js", answer.read().decode())
            for asset in ["review_page.js", "review_page.css", "vendor/niivue.umd.js"]:
                with self.subTest(asset=asset), urllib.request.urlopen(url + asset, timeout=30) as answer:
                    with open(os.path.join(SOURCE, "src", "review", asset), "rb") as stream:
                        self.assertEqual(answer.read(), stream.read())
        finally:
            server.send_signal(signal.SIGTERM)
            out, errors = server.communicate(timeout=30)
        self.assertEqual(server.returncode, 0, errors)


if __name__ == "__main__":
    unittest.main()
