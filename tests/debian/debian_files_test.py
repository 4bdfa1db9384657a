"""The Debian package's files agree with the sources: the changelog and control name one source, the build
dependencies cover the libraries the build links, the run-time dependencies cover what the installed Python code
imports, and the copyright file gives each bundled file its licence. Building the package itself
(scripts/build-deb.sh) is too slow for a test; tests/debian/man_pages_test.py checks its man pages."""
import ast
import fnmatch
import os
import pathlib
import re
import subprocess
import sys
import unittest

SOURCE = pathlib.Path(os.environ["TESSALOID_SOURCE_DIR"])
DEBIAN = SOURCE / "debian"
# The folders of the Python code the package installs, each an importable package of its own.
PYTHON_PACKAGES = {"tessaloid_cohort": SOURCE / "src" / "cohort" / "tessaloid_cohort",
                   "report": SOURCE / "src" / "report", "review": SOURCE / "src" / "review"}
LAUNCHERS = [SOURCE / "src" / "cohort" / "tessaloid-bids.in", SOURCE / "src" / "review" / "tessaloid-review.in",
             SOURCE / "src" / "report" / "tessaloid-report.in"]


def paragraphs(path):
    """The deb822 paragraphs of a file, each a dict of field -> value (continuation lines joined by newlines)."""
    result = []
    for block in re.split(r"\n\s*\n", path.read_text()):
        fields, name = {}, None
        for line in block.splitlines():
            if line.startswith("#"):
                continue
            if line[:1] in (" ", "\t") and name:
                fields[name] += "\n" + line.strip()
            elif ":" in line:
                name, value = line.split(":", 1)
                fields[name] = value.strip()
        if fields:
            result.append(fields)
    return result


def relation_names(value):
    """Package names of a relation field, without versions, alternatives' second choices or substitutions."""
    names = set()
    for item in value.replace("\n", " ").split(","):
        item = item.strip().split("|")[0].strip()
        if item and not item.startswith("${"):
            names.add(re.split(r"[\s(\[:]", item)[0])
    return names


def control():
    source, *binaries = paragraphs(DEBIAN / "control")
    return source, binaries


class ChangelogAndControl(unittest.TestCase):
    def test_changelog_parses_and_names_the_source_and_a_native_version(self):
        fields = {}
        for field in ["Source", "Version", "Distribution"]:
            completed = subprocess.run(["dpkg-parsechangelog", "-l", str(DEBIAN / "changelog"), "-S", field],
                                       capture_output=True, text=True)
            self.assertEqual((completed.returncode, completed.stderr), (0, ""), field)
            fields[field] = completed.stdout.strip()
        source, binaries = control()
        self.assertEqual(fields["Source"], source["Source"])
        self.assertEqual([binary["Package"] for binary in binaries], ["tessaloid"])
        # A native package's version has no Debian revision.
        self.assertEqual((DEBIAN / "source" / "format").read_text().strip(), "3.0 (native)")
        self.assertRegex(fields["Version"], r"^[0-9][0-9A-Za-z.+~]*$")

    def test_build_depends_hold_every_library_and_tool_the_build_needs(self):
        script = (SOURCE / "scripts" / "install-dependencies.sh").read_text()
        main_packages = set(re.search(r"main_packages=\(([^)]*)\)", script).group(1).split())
        needed = {package for package in main_packages if package.endswith("-dev") or package == "cmake"}
        needed |= {"help2man", "python3"}
        source, _ = control()
        build_depends = relation_names(source["Build-Depends"])
        self.assertEqual(needed - build_depends, set())
        self.assertIn("debhelper-compat (= 13)", source["Build-Depends"])
        self.assertFalse((DEBIAN / "compat").exists(), "debhelper-compat in Build-Depends replaces debian/compat")

    def test_runtime_depends_cover_every_module_the_installed_python_code_imports(self):
        _, (binary,) = control()
        self.assertIn("${shlibs:Depends}", binary["Depends"])
        self.assertIn("${misc:Depends}", binary["Depends"])
        depends = relation_names(binary["Depends"])
        suggests = relation_names(binary.get("Suggests", ""))
        self.assertIn("python3", depends)
        imported_by = {}  # outside module -> the files importing it
        imported_own = set()  # own modules imported by another file
        files = LAUNCHERS + [path for folder in PYTHON_PACKAGES.values() for path in folder.glob("*.py")]
        for path in files:
            for node in ast.walk(ast.parse(path.read_text(), str(path))):
                if isinstance(node, ast.Import):
                    modules = [alias.name for alias in node.names]
                elif isinstance(node, ast.ImportFrom):
                    # "from A import b" may import the module A.b; "from . import b" is A.b of this package.
                    module = node.module if node.level == 0 else ".".join(
                        filter(None, [path.parent.name, node.module]))
                    modules = [module] + [f"{module}.{alias.name}" for alias in node.names]
                else:
                    continue
                for module in modules:
                    top = module.split(".")[0]
                    if top in PYTHON_PACKAGES:
                        imported_own.add(module)
                    elif top not in sys.stdlib_module_names:
                        imported_by.setdefault(top, set()).add(path)
        self.assertIn("nipype", imported_by, "the nipype interface is found by this scan")
        for module, importers in imported_by.items():
            with self.subTest(module=module):
                package = f"python3-{module.lower()}"
                if package in depends:
                    continue
                # A module only suggested must be imported by optional modules alone, ones no command loads.
                self.assertIn(package, suggests, f"{module} is imported by {sorted(map(str, importers))}")
                for importer in importers:
                    self.assertNotIn(f"{importer.parent.name}.{importer.stem}", imported_own)


class Copyright(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.header, *rest = paragraphs(DEBIAN / "copyright")
        cls.files = [paragraph for paragraph in rest if "Files" in paragraph]
        cls.licences = {paragraph["License"].split("\n")[0]: paragraph["License"]
                        for paragraph in rest if "Files" not in paragraph}
        cls.repository_files = subprocess.run(["git", "ls-files"], cwd=SOURCE, capture_output=True, text=True,
                                              check=True).stdout.split()

    def licence_of(self, path):
        """The licence of a file: that of the last Files paragraph whose pattern matches it."""
        found = None
        for paragraph in self.files:
            if any(fnmatch.fnmatchcase(path, pattern) for pattern in paragraph["Files"].split()):
                found = paragraph
        return found["License"].split("\n")[0], found

    def test_the_header_is_machine_readable(self):
        self.assertEqual(self.header["Format"], "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        self.assertEqual(self.files[0]["Files"], "*")

    def test_every_pattern_matches_a_file_and_every_licence_has_its_text(self):
        for paragraph in self.files:
            for pattern in paragraph["Files"].split():
                with self.subTest(pattern=pattern):
                    self.assertTrue(any(fnmatch.fnmatchcase(path, pattern) for path in self.repository_files))
            for name in re.split(r" and | or ", paragraph["License"].split("\n")[0]):
                with self.subTest(licence=name):
                    self.assertIn(name, self.licences)
                    self.assertIn("\n", self.licences[name], f"{name} has a name and no text")
        # The licences of the model and the landmarks, which Debian does not keep, in full.
        self.assertIn("Attribution-ShareAlike 3.0 Unported", self.licences["CC-BY-SA-3.0"])
        self.assertIn("Attribution 4.0 International", self.licences["CC-BY-4.0"])
        self.assertIn("/usr/share/common-licenses/CC0-1.0", self.licences["CC0-1.0"])

    def test_each_bundled_file_has_its_licence(self):
        cases = [  # file, licence, a credit its paragraph must give
            ("models/T1acpc.mdl", "CC-BY-SA-3.0", "IXI dataset"),
            ("models/T1acpc.mdl.ranges", "CC-BY-SA-3.0", "IXI dataset"),
            ("tests/models/without-colin27.mdl", "CC-BY-SA-3.0", "IXI dataset"),
            ("data/ixi/IXI015-HH-1258_T1.nii.gz", "CC-BY-SA-3.0", "IXI dataset"),
            ("data/afids_landmarks.csv", "CC-BY-4.0", "AFIDs"),
            ("data/brains/ds002748-sub-07_T1w.nii.gz", "CC0-1.0", "ds002748"),
            ("src/review/vendor/niivue.umd.js", "BSD-2-clause and BSD-3-clause", "niivue"),
            ("src/front/run.cpp", "no-licence-named", ""),
        ]
        for path, licence, credit in cases:
            with self.subTest(path=path):
                self.assertIn(path, self.repository_files)
                found, paragraph = self.licence_of(path)
                self.assertEqual(found, licence)
                self.assertIn(credit, paragraph["Copyright"] + paragraph.get("Comment", ""))
        self.assertIn("AFIDs", self.licence_of("models/T1acpc.mdl")[1]["Comment"])


if __name__ == "__main__":
    unittest.main()
