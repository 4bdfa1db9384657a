"""The BIDS app on the sample BIDS dataset: the derivatives tree and its validity, the group table, resume,
fault isolation and an interrupted run.

Reads TESSALOID_SOURCE_DIR and TESSALOID_BINARY_DIR. The dataset comes from scripts/sample_bids.py, its heads
cached under TESSALOID_BINARY_DIR/sample-data.
"""
import csv
import fnmatch
import gzip
import hashlib
import json
import os
import re
import resource
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

import nibabel
import numpy
from bids_validator import BIDSValidator

SOURCE = os.environ["TESSALOID_SOURCE_DIR"]
BINARY = os.environ["TESSALOID_BINARY_DIR"]
MODEL = os.path.join(SOURCE, "models", "T1acpc.mdl")
APP = os.path.join(BINARY, "tessaloid-bids")
# An address-space limit (as ulimit -v sets it) under which the app and a 1 mm scan fit (they do from 250 MiB) and a
# 0.5 mm one does not (its voxels alone, read as real values, take 555 MB).
MEMORY_LIMIT_MIB = 450
CONTRACT_COLUMNS = ["subject", "session", "file", "status", "corrected", "acpc_length_mm", "plane_yaw_deg",
                    "plane_roll_deg", "rp_score", "ac_score", "pc_score", "confidence", "needs_review",
                    "seconds_reading", "seconds_plane_search", "seconds_detection", "seconds_writing", "flags",
                    "message", "figure", "landmarks"]
DERIVATIVE_SUFFIXES = ["_space-ACPC_T1w.nii.gz", "_space-ACPC_T1w.json", "_from-T1w_to-ACPC_mode-image_xfm.txt",
                       "_from-T1w_to-ACPC_mode-image_desc-flirt_xfm.mat", "_desc-landmarks_markups.mrk.json",
                       "_acpc.txt"]
# Written on request only (--header-only-image).
HEADER_ONLY_SUFFIXES = ["_space-ACPC_desc-headeronly_T1w.nii.gz", "_space-ACPC_desc-headeronly_T1w.json"]


def make_sample_dataset(folder):
    subprocess.run(["/usr/bin/python3", os.path.join(SOURCE, "scripts", "sample_bids.py"), folder, "--cache",
                    os.path.join(BINARY, "sample-data")], check=True, stdout=subprocess.DEVNULL)


def make_two_scan_dataset(folder):
    """The sample dataset cut down to its subject of two scans, in folder/bids; returns that path."""
    full = os.path.join(folder, "full")
    make_sample_dataset(full)
    bids = os.path.join(folder, "bids")
    os.makedirs(bids)
    for keep in ["dataset_description.json", "sub-icbm"]:
        (shutil.copytree if os.path.isdir(os.path.join(full, keep)) else shutil.copy)(
            os.path.join(full, keep), os.path.join(bids, keep))
    return bids


def run_app(*arguments, check_status=0):
    completed = subprocess.run([APP, *arguments], capture_output=True, text=True)
    if check_status is not None and completed.returncode != check_status:
        raise AssertionError(f"{arguments}: status {completed.returncode}\n{completed.stdout}{completed.stderr}")
    return completed


def tree_digest(folder, skip=("logs/", ".work/", "group_acpc.tsv", "report.html")):
    """Path -> SHA-256 of every derivative file."""
    digests = {}
    for parent, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(parent, name)
            relative = os.path.relpath(path, folder)
            if not relative.startswith(skip):
                with open(path, "rb") as stream:
                    digests[relative] = hashlib.sha256(stream.read()).hexdigest()
    return digests


# BIDS' entities in the order a file name holds them (the entity table of BIDS 1.8), with the transforms' from, to
# and mode, which BIDS derivatives put in the names of xfm files, before desc, which always comes last.
ENTITY_ORDER = ("sub", "ses", "sample", "task", "acq", "ce", "trc", "stain", "rec", "dir", "run", "mod", "echo",
                "flip", "inv", "mt", "part", "proc", "hemi", "space", "split", "recording", "chunk", "res", "den",
                "label", "from", "to", "mode", "desc")
DERIVATIVE_ENTITIES = {"space", "from", "to", "mode", "desc"}
# The derivatives a T1w scan may have: suffix -> (its extensions, the entities it needs).
DERIVATIVE_KINDS = {"T1w": ({".nii.gz", ".json"}, {"space"}), "xfm": ({".txt", ".mat"}, {"from", "to", "mode"})}


def derivative_name_faults(relative, scans, validator):
    """What is wrong with the name of the derivative of a T1w scan at `relative` in the output folder, as a list
    (empty when nothing is). Debian's bids_validator holds the file-name rules of raw data only, and passes any path
    under /derivatives/ without reading its name (as "associated data"), so it cannot judge a derivative's name as
    written. The name is taken apart here instead: entities that BIDS knows, as key-value pairs, in BIDS' order and
    each once; those that are not derivative entities name a T1w scan of the dataset in the same folder, which the
    validator accepts; then a derivative's suffix and extension, with the entities that suffix needs."""
    folder, name = os.path.split(relative)
    *pairs, last = name.split("_")
    suffix, dot, extension = last.partition(".")
    faults = []
    keys, raw = [], []
    for pair in pairs:
        key, dash, value = pair.partition("-")
        if not (dash and key in ENTITY_ORDER and re.fullmatch(r"[a-zA-Z0-9]+", value)):
            faults.append(f"{pair!r} is not an entity that BIDS knows")
            continue
        keys.append(key)
        if key not in DERIVATIVE_ENTITIES:
            raw.append(pair)
    if keys != sorted(set(keys), key=ENTITY_ORDER.index):
        faults.append(f"its entities {keys} are not in BIDS' order, each once")
    scan = f"{folder}/{'_'.join(raw)}_T1w.nii.gz"
    if scan not in scans or not validator.is_bids("/" + scan):
        faults.append(f"its scan's entities name no T1w scan of the dataset ({scan})")
    extensions, needed = DERIVATIVE_KINDS.get(suffix, (set(), set()))
    if dot + extension not in extensions:
        faults.append(f"{suffix}{dot}{extension} is not a suffix and extension of a T1w scan's derivative")
    if needed - set(keys):
        faults.append(f"a {suffix} derivative needs the entities {sorted(needed)}")
    return faults


def is_ignored(relative, patterns):
    """As .bidsignore patterns match: "name/" any folder of that name, a pattern with "*" the file name."""
    for pattern in patterns:
        if pattern.endswith("/") and pattern[:-1] in relative.split("/")[:-1]:
            return True
        if fnmatch.fnmatchcase(os.path.basename(relative) if "*" in pattern else relative, pattern):
            return True
    return False


def read_table(output):
    with open(os.path.join(output, "group_acpc.tsv"), newline="", encoding="utf-8") as stream:
        header = stream.readline().rstrip("\n").split("\t")
        rows = list(csv.DictReader(stream, fieldnames=header, delimiter="\t"))
    return header, rows


class BidsApp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tessaloid-bids-")
        cls.bids = os.path.join(cls.folder, "bids")
        make_sample_dataset(cls.bids)
        cls.output = os.path.join(cls.folder, "derivatives")
        cls.first = run_app(cls.bids, cls.output, "participant", "-j", "2")
        cls.scans = sorted(os.path.relpath(os.path.join(parent, name), cls.bids)
                           for parent, _, names in os.walk(cls.bids) for name in names if name.endswith("_T1w.nii.gz"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_every_scan_has_its_derivatives_and_the_tree_is_bids(self):
        self.assertIn("5 scans estimated, 0 already complete, 0 failed", self.first.stdout)
        validator = BIDSValidator()
        for scan in self.scans:
            self.assertTrue(validator.is_bids("/" + scan), scan)
            stem = scan[:-len("_T1w.nii.gz")]
            for suffix in DERIVATIVE_SUFFIXES:
                self.assertTrue(os.path.isfile(os.path.join(self.output, stem + suffix)), stem + suffix)
            for suffix in HEADER_ONLY_SUFFIXES:
                self.assertFalse(os.path.exists(os.path.join(self.output, stem + suffix)), stem + suffix)
            subject = scan.split("/")[0]
            self.assertTrue(os.path.isfile(os.path.join(self.output, subject, "figures",
                                                        os.path.basename(stem) + "_acpc.png")))
        with open(os.path.join(self.output, ".bidsignore")) as stream:
            ignored = [line.strip() for line in stream if line.strip()]
        for relative in tree_digest(self.output):
            if relative == ".bidsignore" or is_ignored(relative, ignored):
                continue
            with self.subTest(relative=relative):
                if relative.startswith("sub-"):
                    self.assertEqual(derivative_name_faults(relative, self.scans, validator), [])
                else:  # the dataset's own files are named as a raw dataset's are
                    self.assertTrue(validator.is_bids("/" + relative), relative)
        self.assertEqual(os.listdir(os.path.join(self.output, ".work")), ["locks"])

    def test_every_file_written_has_the_mode_of_an_ordinary_write(self):
        # Files written under a temporary name keep no private mode: the group reads the sidecars and run
        # records as it reads the images beside them.
        umask = os.umask(0)
        os.umask(umask)
        modes = {relative: oct(os.stat(os.path.join(self.output, relative)).st_mode & 0o777)
                 for relative in tree_digest(self.output)}
        self.assertEqual({relative: mode for relative, mode in modes.items() if mode != oct(0o666 & ~umask)}, {})

    def test_the_compression_level_changes_the_images_bytes_not_what_they_hold(self):
        subject = "sub-icbm"
        output = os.path.join(self.folder, "level-9")
        run_app(self.bids, output, "participant", "--participant-label", subject, "--compression-level", "9")
        images = [relative for relative in tree_digest(output) if relative.endswith(".nii.gz")]
        self.assertEqual(len(images), 2)  # the resampled image of each of the subject's two scans
        for relative in images:
            with self.subTest(image=relative):
                with open(os.path.join(self.output, relative), "rb") as stream:
                    default = stream.read()
                with open(os.path.join(output, relative), "rb") as stream:
                    other = stream.read()
                self.assertNotEqual(other, default)
                self.assertEqual(gzip.decompress(other), gzip.decompress(default))
        for level in ["0", "13", "fast", "6.5", "+3", " 7"]:
            with self.subTest(level=level):
                completed = run_app(self.bids, output, "participant", "--compression-level", level, check_status=2)
                self.assertIn(f"argument --compression-level: '{level}' is not a whole number from 1 to 12",
                              completed.stderr)

    def test_dataset_description_names_the_version_and_the_model(self):
        with open(os.path.join(self.output, "dataset_description.json")) as stream:
            description = json.load(stream)
        self.assertEqual(description["DatasetType"], "derivative")
        generated = description["GeneratedBy"][0]
        self.assertEqual(generated["Name"], "tessaloid")
        self.assertTrue(generated["Version"])
        with open(MODEL, "rb") as stream:
            self.assertEqual(generated["ModelSHA256"], hashlib.sha256(stream.read()).hexdigest())

    def test_landmarks_agree_across_the_sidecars_images_and_transforms(self):
        for scan in self.scans:
            with self.subTest(scan=scan):
                stem = os.path.join(self.output, scan[:-len("_T1w.nii.gz")])
                # The resampled image's sidecar carries the landmark report, and its own voxels: the AC at the
                # grid's centre.
                with open(stem + "_space-ACPC_T1w.json") as stream:
                    resampled = json.load(stream)
                volume = resampled["TessaloidLandmarks"]["volumes"][0]
                self.assertEqual(volume["file"], scan)
                self.assertNotIn("stageSeconds", volume)
                numpy.testing.assert_allclose(resampled["AnatomicalLandmarkCoordinates"]["AC"], [127.5] * 3,
                                              atol=1e-3)
                image = nibabel.load(stem + "_space-ACPC_T1w.nii.gz")
                self.assertEqual(image.shape, (256, 256, 256))
                numpy.testing.assert_allclose(
                    nibabel.affines.apply_affine(image.affine, resampled["AnatomicalLandmarkCoordinates"]["PC"]),
                    [0, -volume["acpcDistanceMm"], 0], atol=1e-3)
                # ITK maps AC-PC LPS mm to the scan's LPS mm: the origin goes to the AC.
                with open(stem + "_from-T1w_to-ACPC_mode-image_xfm.txt") as stream:
                    parameters = [float(v) for v in re.search(r"^Parameters: (.*)$", stream.read(), re.M)[1].split()]
                ac_world = numpy.array(volume["landmarks"]["AC"]["worldRasMm"])
                numpy.testing.assert_allclose(parameters[9:], ac_world * [-1, -1, 1], atol=1e-3)

    def test_the_header_only_image_is_written_on_request_and_kept_until_the_scan_is_run_again(self):
        bids = make_two_scan_dataset(tempfile.mkdtemp(dir=self.folder))
        output = os.path.join(os.path.dirname(bids), "derivatives")
        scan = next(name for name in self.scans if name.startswith("sub-icbm/"))
        stem = os.path.join(output, scan[:-len("_T1w.nii.gz")])
        run_app(bids, output, "participant", "--scan", scan)
        # Asked for where the scan lacks it, the scan is run again; the landmark report moves to its sidecar.
        completed = run_app(bids, output, "participant", "--scan", scan, "--header-only-image")
        self.assertIn("1 scans estimated, 0 already complete, 0 failed", completed.stdout)
        with open(stem + "_space-ACPC_desc-headeronly_T1w.json") as stream:
            sidecar = json.load(stream)
        with open(stem + "_space-ACPC_T1w.json") as stream:
            self.assertNotIn("TessaloidLandmarks", json.load(stream))
        volume = sidecar["TessaloidLandmarks"]["volumes"][0]
        ac_voxel = numpy.array(sidecar["AnatomicalLandmarkCoordinates"]["AC"])
        numpy.testing.assert_array_equal(ac_voxel, volume["landmarks"]["AC"]["voxel"])
        # The header-only image puts the AC at the world origin, the PC at (0, -L, 0).
        header_only = nibabel.load(stem + "_space-ACPC_desc-headeronly_T1w.nii.gz")
        numpy.testing.assert_allclose(nibabel.affines.apply_affine(header_only.affine, ac_voxel), 0, atol=1e-3)
        numpy.testing.assert_allclose(
            nibabel.affines.apply_affine(header_only.affine, sidecar["AnatomicalLandmarkCoordinates"]["PC"]),
            [0, -volume["acpcDistanceMm"], 0], atol=1e-3)
        with open(os.path.join(output, "logs", os.path.basename(stem) + "_run.json")) as stream:
            self.assertEqual(json.load(stream)["landmarks"],
                             os.path.relpath(stem + "_space-ACPC_desc-headeronly_T1w.json", output))
        # Not asked for, a scan keeps the image it has while complete; run again (a newer input), it loses the
        # image, which would no longer match its other derivatives.
        completed = run_app(bids, output, "participant", "--scan", scan)
        self.assertIn("0 scans estimated, 1 already complete, 0 failed", completed.stdout)
        os.utime(os.path.join(bids, scan))
        completed = run_app(bids, output, "participant", "--scan", scan)
        self.assertIn("1 scans estimated, 0 already complete, 0 failed", completed.stdout)
        for suffix in HEADER_ONLY_SUFFIXES:
            self.assertFalse(os.path.exists(stem + suffix), suffix)
        with open(stem + "_space-ACPC_T1w.json") as stream:
            self.assertEqual(json.load(stream)["TessaloidLandmarks"]["volumes"][0]["file"], scan)

    def test_group_table_has_the_agreed_columns_and_the_report_values(self):
        run_app(self.bids, self.output, "group")
        header, rows = read_table(self.output)
        self.assertEqual(header, CONTRACT_COLUMNS)
        self.assertEqual([row["file"] for row in rows], self.scans)
        for row in rows:
            with self.subTest(file=row["file"]):
                self.assertEqual((row["status"], row["corrected"], row["message"], row["flags"]), ("ok", "no", "", ""))
                self.assertEqual(row["session"], re.search(r"ses-(\w+?)/", row["file"])[1] if "ses-" in row["file"]
                                 else "n/a")
                with open(os.path.join(self.output, row["landmarks"])) as stream:
                    volume = json.load(stream)["TessaloidLandmarks"]["volumes"][0]
                self.assertEqual(row["acpc_length_mm"], f"{volume['acpcDistanceMm']:.3f}")
                self.assertEqual(row["ac_score"], f"{volume['detection']['chosen']['acScore']:.6f}")
                self.assertTrue(os.path.isfile(os.path.join(self.output, row["figure"])))
                self.assertLess(abs(float(row["plane_yaw_deg"])), 20)
                # Every stage took time, reading the compressed scan included.
                for stage in ("reading", "plane_search", "detection", "writing"):
                    self.assertGreater(float(row[f"seconds_{stage}"]), 0.0, stage)
        # The scans stored unturned have their plane on the scanner's left-right axis.
        unturned = {row["file"]: row for row in rows}["sub-colin/ses-1/anat/sub-colin_ses-1_T1w.nii.gz"]
        self.assertLess(abs(float(unturned["plane_yaw_deg"])), 1.5)
        self.assertLess(abs(float(unturned["plane_roll_deg"])), 1.5)

    def test_each_run_record_accounts_for_the_time_of_its_scan(self):
        logs = os.path.join(self.output, "logs")
        records = [name for name in os.listdir(logs) if name.endswith("_run.json")]
        self.assertEqual(len(records), len(self.scans))
        for name in records:
            with self.subTest(record=name), open(os.path.join(logs, name)) as stream:
                record = json.load(stream)
                seconds = record["stageSeconds"]
                self.assertEqual(set(seconds), {"reading", "planeSearch", "detection", "writing", "outputs", "placing"})
                self.assertTrue(all(value >= 0.0 for value in seconds.values()), seconds)
                # The images are compressed after the estimation: that time is the outputs', not nobody's.
                self.assertGreater(seconds["outputs"], 0.0)
                self.assertLessEqual(sum(seconds.values()), record["wallSeconds"] + 0.01)

    def test_resume_skips_complete_scans_and_redoes_a_newer_input(self):
        before = tree_digest(self.output)
        times = {path: os.stat(os.path.join(self.output, path)).st_mtime_ns for path in before}
        again = run_app(self.bids, self.output, "participant")
        self.assertIn("0 scans estimated, 5 already complete, 0 failed", again.stdout)
        self.assertEqual({path: os.stat(os.path.join(self.output, path)).st_mtime_ns for path in before}, times)
        touched = os.path.join(self.bids, "sub-icbm", "anat", "sub-icbm_T1w.nii.gz")
        os.utime(touched, (time.time() + 5, time.time() + 5))
        redone = run_app(self.bids, self.output, "participant")
        self.assertIn("1 scans estimated, 4 already complete, 0 failed", redone.stdout)
        self.assertEqual(tree_digest(self.output), before)


class FaultsAndInterruptions(unittest.TestCase):
    """On a dataset of two good scans (and, for fault isolation, one that cannot be read)."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tessaloid-bids-faults-")
        self.bids = make_two_scan_dataset(self.folder)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_a_scan_that_fails_is_reported_and_the_others_complete(self):
        broken = os.path.join(self.bids, "sub-broken", "anat")
        os.makedirs(broken)
        with open(os.path.join(broken, "sub-broken_T1w.nii.gz"), "wb") as stream:
            stream.write(b"not a volume")
        output = os.path.join(self.folder, "out")
        completed = run_app(self.bids, output, "participant", check_status=1)
        self.assertIn("3 scans estimated, 0 already complete, 1 failed", completed.stdout)
        self.assertIn("failed: sub-broken/anat/sub-broken_T1w.nii.gz: ", completed.stdout)
        run_app(self.bids, output, "group", check_status=1)
        _, rows = read_table(output)
        by_file = {row["file"]: row for row in rows}
        failed = by_file["sub-broken/anat/sub-broken_T1w.nii.gz"]
        self.assertEqual(failed["status"], "failed")
        self.assertIn("sub-broken_T1w.nii.gz", failed["message"])
        self.assertEqual((failed["figure"], failed["landmarks"], failed["acpc_length_mm"]), ("n/a", "n/a", "n/a"))
        self.assertEqual([row["status"] for row in rows if row is not failed], ["ok", "ok"])
        self.assertFalse(os.path.exists(os.path.join(output, "sub-broken")))
        # A failed scan is tried again by the next run; the complete ones are not.
        completed = run_app(self.bids, output, "participant", check_status=1)
        self.assertIn("1 scans estimated, 2 already complete, 1 failed", completed.stdout)

    def test_a_cut_or_damaged_scan_is_told_in_one_line_and_never_estimated(self):
        with open(os.path.join(self.bids, "sub-icbm", "anat", "sub-icbm_T1w.nii.gz"), "rb") as stream:
            whole = stream.read()
        flipped = bytearray(whole)
        flipped[len(whole) // 2] ^= 0xFF
        broken = {"sub-cut": (whole[:len(whole) // 3], "the file ends before its compressed data does"),
                  "sub-flipped": (bytes(flipped), r"it holds .+"),
                  "sub-crc": (whole[:-8] + bytes([whole[-8] ^ 0xFF]) + whole[-7:],
                              "it holds a CRC that does not match its content")}
        for subject, (content, _) in broken.items():
            os.makedirs(os.path.join(self.bids, subject, "anat"))
            with open(os.path.join(self.bids, subject, "anat", subject + "_T1w.nii.gz"), "wb") as stream:
                stream.write(content)
        output = os.path.join(self.folder, "out")
        completed = run_app(self.bids, output, "participant", check_status=1)
        self.assertIn("5 scans estimated, 0 already complete, 3 failed", completed.stdout)
        failed = sorted(line for line in completed.stdout.splitlines() if line.startswith("failed: "))
        self.assertEqual(len(failed), 3, completed.stdout)
        # The image library's own words go nowhere a user reads.
        self.assertNotIn("nifti", (completed.stdout + completed.stderr).lower())
        run_app(self.bids, output, "group", check_status=1)
        _, rows = read_table(output)
        by_file = {row["file"]: row for row in rows}
        for line, (subject, (_, reason)) in zip(failed, sorted(broken.items())):
            name = f"{subject}/anat/{subject}_T1w.nii.gz"
            message = (f"Error: cannot read {name}: its compressed data is damaged: {reason}\\. "
                       r"Error: I could not read the input image\.")
            self.assertRegex(line, f"^failed: {name}: {message}$")
            self.assertRegex(by_file[name]["message"], f"^{message}$")
            self.assertFalse(os.path.exists(os.path.join(output, subject)))

    def test_an_output_folder_that_cannot_be_written_is_told_before_any_scan(self):
        output = os.path.join(self.folder, "locked")
        os.makedirs(output)
        if os.geteuid() == 0:  # root writes through permissions: a read-only file system instead
            mounting = subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=1m", "tmpfs", output],
                                      stderr=subprocess.PIPE, text=True)
            self.assertEqual(mounting.returncode, 0, f"root could not mount a read-only tmpfs: {mounting.stderr}")
            self.addCleanup(subprocess.run, ["umount", output])
            reason = "Read-only file system"
        else:
            os.chmod(output, 0o500)
            self.addCleanup(os.chmod, output, 0o700)
            reason = "Permission denied"
        for level in ("participant", "group"):
            with self.subTest(level=level):
                completed = run_app(self.bids, output, level, check_status=2)
                self.assertEqual(completed.stdout, "")
                self.assertEqual(completed.stderr,
                                 f"tessaloid-bids: cannot write to the output folder {output}: {reason}\n")

    def test_a_scan_too_large_for_the_memory_limit_fails_cleanly_and_the_others_finish(self):
        # A copy of a scan at 0.5 mm, eight times its voxels, beside the two scans of 1 mm.
        large = os.path.join(self.bids, "sub-large", "anat")
        os.makedirs(large)
        source = nibabel.load(os.path.join(self.bids, "sub-icbm", "anat", "sub-icbm_T1w.nii.gz"))
        voxels = numpy.asanyarray(source.dataobj)
        doubled = voxels.repeat(2, axis=0).repeat(2, axis=1).repeat(2, axis=2)
        affine = source.affine.copy()
        affine[:3, :3] /= 2
        nibabel.Nifti1Image(doubled, affine).to_filename(os.path.join(large, "sub-large_T1w.nii.gz"))
        output = os.path.join(self.folder, "out")
        limit = MEMORY_LIMIT_MIB * 1024 * 1024
        completed = subprocess.run(
            [APP, self.bids, output, "participant", "-j", "1"], capture_output=True, text=True,
            preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
        self.assertEqual(completed.returncode, 1, completed.stdout + completed.stderr)
        self.assertIn("3 scans estimated, 0 already complete, 1 failed", completed.stdout)
        self.assertIn("failed: sub-large/anat/sub-large_T1w.nii.gz: Out of memory: the volume does not fit in the "
                      "memory available.", completed.stdout)
        self.assertNotIn("Traceback", completed.stderr)
        self.assertFalse(os.path.exists(os.path.join(output, "sub-large")))
        self.assertEqual(os.listdir(os.path.join(output, ".work")), ["locks"])

    def test_an_output_folder_that_vanishes_during_the_run_is_told_in_one_line(self):
        output = os.path.join(self.folder, "vanishing")
        run = subprocess.Popen([APP, self.bids, output, "participant", "-j", "1"], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not os.path.isdir(os.path.join(output, ".work")):
            time.sleep(0.05)
        time.sleep(0.5)
        shutil.rmtree(output)
        printed, complained = run.communicate()
        self.assertIn(run.returncode, (1, 2), printed + complained)
        self.assertNotIn("Traceback", complained)
        if run.returncode == 2:
            self.assertRegex(complained, "^tessaloid-bids: cannot write to the output folder " + re.escape(output) +
                             ": .*: No such file or directory\n$")
        # A rerun makes the folder whole again.
        rerun = run_app(self.bids, output, "participant")
        self.assertRegex(rerun.stdout, r"\d scans estimated, \d already complete, 0 failed")

    def test_two_runs_on_one_output_folder_estimate_each_scan_once(self):
        reference = os.path.join(self.folder, "reference")
        run_app(self.bids, reference, "participant")
        output = os.path.join(self.folder, "out")
        runs = [subprocess.Popen([APP, self.bids, output, "participant", "-j", "1"], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True) for _ in range(2)]
        finished = [(run.communicate(), run.returncode) for run in runs]
        self.assertEqual([status for _, status in finished], [0, 0], finished)
        estimated = [int(re.search(r"(\d+) scans estimated", out).group(1)) for (out, _), _ in finished]
        self.assertEqual(sum(estimated), 2, finished)
        self.assertEqual(tree_digest(output), tree_digest(reference))
        self.assertEqual(sorted(os.listdir(os.path.join(output, ".work"))), ["locks"])

    def test_scans_that_need_review_are_counted_apart_and_strict_runs_end_with_status_3(self):
        # Ranges beside a copy of the model that ask for an AC-PC distance no head has: every scan needs review.
        model = os.path.join(self.folder, "strict.mdl")
        shutil.copyfile(MODEL, model)
        with open(model + ".ranges", "w") as ranges:
            ranges.write("acpcDistanceMm 200 300 1\n")
        output = os.path.join(self.folder, "out")
        completed = run_app(self.bids, output, "participant", "--model", model, "--strict", check_status=3)
        self.assertIn("2 scans estimated, 0 already complete, 0 failed, 2 need review", completed.stdout)
        self.assertRegex(completed.stdout, r"needs review: sub-icbm/anat/sub-icbm_T1w.nii.gz: AC-PC distance "
                                           r"[0-9.]+ mm is outside 200\u2013300 mm")
        run_app(self.bids, output, "participant", "--model", model, check_status=0)
        completed = run_app(self.bids, output, "group", "--model", model)
        self.assertIn("0 failed, 2 need review", completed.stdout)
        _, rows = read_table(output)
        self.assertEqual([(row["status"], row["needs_review"], row["confidence"]) for row in rows],
                         [("ok", "yes", "0.000")] * 2)
        self.assertTrue(all("AC-PC distance" in row["flags"] for row in rows))
        run_app(self.bids, output, "group", "--model", model, "--strict", check_status=3)

    def test_a_run_killed_at_any_moment_leaves_only_whole_scans_and_the_next_run_finishes(self):
        # The time of an uninterrupted run, the shorter of two (a machine busy with other work slows one): the
        # kills fall at fractions of it, the last well before its end, so that each falls inside its run.
        run_seconds = []
        for name in ("reference", "timed"):
            started = time.monotonic()
            run_app(self.bids, os.path.join(self.folder, name), "participant", "-j", "1")
            run_seconds.append(time.monotonic() - started)
        run_seconds = min(run_seconds)
        reference = os.path.join(self.folder, "reference")
        expected = tree_digest(reference)
        # Killed twice in one folder, the second run resuming what the first left, then once in each of four fresh
        # folders, from the start to late in the second scan.
        output = os.path.join(self.folder, "out")
        moments = [(output, 0.25), (output, 0.25)]
        moments += [(os.path.join(self.folder, f"at-{fraction}"), fraction) for fraction in (0.05, 0.3, 0.5, 0.7)]
        killed = []
        for folder, fraction in moments:
            with self.subTest(folder=os.path.basename(folder), fraction=fraction):
                process = subprocess.Popen([APP, self.bids, folder, "participant", "-j", "1"],
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
                time.sleep(fraction * run_seconds)
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
                killed.append(process.pid)
                self.assertEqual(process.returncode, -signal.SIGKILL,
                                 f"the run had ended before the kill at {fraction * run_seconds:.2f} s of a "
                                 f"{run_seconds:.2f} s run")
                self.assert_only_whole_scans(folder, reference, killed)
                if folder != output:
                    run_app(self.bids, folder, "participant")
                    self.assertEqual(tree_digest(folder), expected)
                    self.assertEqual(os.listdir(os.path.join(folder, ".work")), ["locks"])
        finished = run_app(self.bids, output, "participant")
        self.assertRegex(finished.stdout, r"\d scans estimated, \d already complete, 0 failed")
        self.assertEqual(tree_digest(output), expected)
        self.assertEqual(os.listdir(os.path.join(output, ".work")), ["locks"])

    def test_a_corrected_markups_file_changes_exactly_that_scans_outputs(self):
        output = os.path.join(self.folder, "out")
        run_app(self.bids, output, "participant")
        before = tree_digest(output)
        times = {path: os.stat(os.path.join(output, path)).st_mtime_ns for path in before}
        fixed_stem = "sub-icbm/anat/sub-icbm"
        # A person moves the AC 3 mm anterior and 1 mm right in Slicer and saves the markups, in LPS as
        # Slicer does.
        with open(os.path.join(output, fixed_stem + "_desc-landmarks_markups.mrk.json")) as stream:
            markups = json.load(stream)
        points = {point["label"]: point for point in markups["markups"][0]["controlPoints"]}
        given_ac = numpy.array(points["AC"]["position"]) + [1.0, 3.0, 0.0]
        given_pc = numpy.array(points["PC"]["position"])
        markups["markups"][0]["coordinateSystem"] = "LPS"
        for point in points.values():
            point["position"] = [-point["position"][0], -point["position"][1], point["position"][2]]
        points["AC"]["position"] = list(given_ac * [-1, -1, 1])
        fix_dir = os.path.join(self.folder, "fixes")
        os.makedirs(fix_dir)
        with open(os.path.join(fix_dir, "sub-icbm_desc-landmarks_markups.mrk.json"), "w") as stream:
            json.dump(markups, stream)

        completed = run_app(self.bids, output, "participant", "--fix", fix_dir)
        self.assertIn("1 scans estimated, 1 already complete, 0 failed", completed.stdout)
        after = tree_digest(output)
        self.assertEqual(set(after), set(before))
        changed = {path for path in after if after[path] != before[path]}
        with open(os.path.join(output, "logs", "sub-icbm_run.json")) as stream:
            self.assertEqual(changed, set(json.load(stream)["outputs"]))
        for path in set(before) - changed:
            self.assertEqual(os.stat(os.path.join(output, path)).st_mtime_ns, times[path], path)

        with open(os.path.join(output, fixed_stem + "_space-ACPC_T1w.json")) as stream:
            volume = json.load(stream)["TessaloidLandmarks"]["volumes"][0]
        numpy.testing.assert_allclose(volume["landmarks"]["AC"]["worldRasMm"], given_ac, atol=1e-3)
        numpy.testing.assert_allclose(volume["landmarks"]["PC"]["worldRasMm"], given_pc, atol=1e-3)
        self.assertAlmostEqual(volume["acpcDistanceMm"], numpy.linalg.norm(given_ac - given_pc), places=3)
        # The detected landmarks' move onto the commissures does not describe the person's.
        self.assertNotIn("bundleCentres", volume)
        run_app(self.bids, output, "group")
        _, rows = read_table(output)
        self.assertEqual({row["file"]: row["corrected"] for row in rows},
                         {"sub-icbm/anat/sub-icbm_T1w.nii.gz": "yes", "sub-icbm/anat/sub-icbm_rec-asr_T1w.nii.gz": "no"})
        # Neither the same fix again nor a run without fixes redoes anything: the correction stays.
        for arguments in (["--fix", fix_dir], []):
            again = run_app(self.bids, output, "participant", *arguments)
            self.assertIn("0 scans estimated, 2 already complete, 0 failed", again.stdout)
        self.assertEqual(tree_digest(output), after)

    def assert_only_whole_scans(self, output, reference, killed_pids):
        """What a killed run left in `output`, against the uninterrupted run's `reference` folder: every file
        outside the logs and the staging folder is whole (the same bytes as the reference's); a scan with a record
        has all its derivatives; a scan without one is not complete, and whatever of it was placed is whole, since
        a scan's files are placed one whole file at a time and its record last. No temporary file is left beside
        the derivatives or the records (each is made in its run's staging folder), and the staging folder holds
        only the killed runs' own folders, which the next run clears."""
        expected = tree_digest(reference)
        actual = tree_digest(output)
        for path, digest in actual.items():
            self.assertEqual(digest, expected.get(path), path)
        logs = os.path.join(output, "logs")
        for name in os.listdir(logs) if os.path.isdir(logs) else []:
            self.assertIn(name, os.listdir(os.path.join(reference, "logs")))
            with open(os.path.join(logs, name)) as stream:
                record = json.load(stream)
            self.assertEqual(record["status"], "ok", name)
            with open(os.path.join(reference, "logs", name)) as stream:
                self.assertEqual(record["outputs"], json.load(stream)["outputs"], name)
            missing = [path for path in record["outputs"] if path not in actual]
            self.assertEqual(missing, [], f"{name} says the scan is done")
        staging = os.path.join(output, ".work")
        left = set(os.listdir(staging)) - {"locks"} if os.path.isdir(staging) else set()
        prefixes = tuple(f"{socket.gethostname()}-{pid}-" for pid in killed_pids)
        self.assertEqual({name for name in left if not name.startswith(prefixes)}, set())


if __name__ == "__main__":
    unittest.main()
