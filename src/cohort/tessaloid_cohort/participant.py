"""The participant level: each scan through the per-volume command, on several workers, resumable.

A scan's derivatives are made in a staging folder inside the output folder, moved into place one whole file
at a time, and its run record (logs/<entities>_run.json) is written last: a scan counts as done only when its
record says so, so a run killed at any moment leaves no scan that looks complete and is not, and the next run
does the rest. A scan that fails gets a record with its message and does not stop the others.

Several runs may share one output folder (one per participant on a cluster, or one started twice): each holds a
scan's lock while it makes and places that scan's derivatives, so their writes never interleave; a run that finds a
scan locked waits, and then skips the scan if the other run completed it.
"""
import concurrent.futures
import contextlib
import fcntl
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

from . import derivatives, files, fix_files, schema

STAGING = ".work"
LOCKS = os.path.join(STAGING, "locks")


def record_path(output_dir, scan):
    return os.path.join(output_dir, derivatives.derivative_path(scan, derivatives.RUN_RECORD))


def read_record(output_dir, scan):
    try:
        with open(record_path(output_dir, scan), encoding="utf-8") as stream:
            return json.load(stream)
    except (OSError, ValueError):
        return None


def is_complete(output_dir, bids_dir, scan, model, fix_file, header_only_image=False):
    """True when the scan's record says ok, is newer than its input, the model and any fix file, and every
    derivative it lists is there; when a fix file is given now, the record was made with it; and when the
    header-only image is asked for now, the record lists it. A scan corrected earlier stays as it is when no fix
    file is given now, and a scan keeps a header-only image it has when none is asked for."""
    record = read_record(output_dir, scan)
    if not record or record.get("status") != "ok":
        return False
    header_only = derivatives.derivative_path(scan, derivatives.HEADER_ONLY_IMAGE)
    if header_only_image and header_only not in record.get("outputs", []):
        return False
    if fix_file is not None and record.get("fix") != fix_file:
        return False
    try:
        record_time = os.stat(record_path(output_dir, scan)).st_mtime
        for source in [os.path.join(bids_dir, scan.file), model] + ([fix_file] if fix_file else []):
            if os.stat(source).st_mtime > record_time:
                return False
    except OSError:  # gone since it was found: the scan's own run will say what is missing
        return False
    return all(os.path.exists(os.path.join(output_dir, path)) for path in record.get("outputs", []))


@contextlib.contextmanager
def scan_lock(output_dir, scan, on_wait):
    """Holds the scan's lock in the output folder until the block ends; calls on_wait() once before waiting for
    another run that holds it. POSIX record locks, which network file systems carry to the other machines; the
    lock files stay (removing one would let two runs lock two files of one name)."""
    folder = os.path.join(output_dir, LOCKS)
    os.makedirs(folder, exist_ok=True)
    descriptor = os.open(os.path.join(folder, scan.entities + ".lock"), os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o666)
    try:
        try:
            fcntl.lockf(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            on_wait()
            fcntl.lockf(descriptor, fcntl.LOCK_EX)
        yield
    finally:
        os.close(descriptor)


def staging_prefix():
    """Staging folders are named after the machine and the process, so that runs on several machines of a
    cluster sharing the output folder each clear only their own machine's abandoned ones."""
    return f"{socket.gethostname()}-{os.getpid()}-"


def remove_abandoned_staging(output_dir):
    """Staging folders of this machine's runs that are no longer alive (killed)."""
    staging = os.path.join(output_dir, STAGING)
    if not os.path.isdir(staging):
        return
    host = socket.gethostname() + "-"
    for name in os.listdir(staging):
        pid = name[len(host):].split("-", 1)[0] if name.startswith(host) else ""
        if pid.isdigit() and not os.path.exists(f"/proc/{pid}"):
            shutil.rmtree(os.path.join(staging, name), ignore_errors=True)


def failure_message(output):
    """The per-volume command's message as one line."""
    lines = [line.strip() for line in output.splitlines() if line.strip()]
    return " ".join(lines) if lines else "the per-volume command failed without a message"


class ScanJob:
    """What a worker needs to run one scan."""

    def __init__(self, settings, scan, fix_file):
        self.settings = settings
        self.scan = scan
        self.fix_file = fix_file

    def run(self, on_wait):
        """The scan's record, or None when another run completed the scan while this one waited for it."""
        settings, scan = self.settings, self.scan
        with scan_lock(settings.output_dir, scan, on_wait):
            if is_complete(settings.output_dir, settings.bids_dir, scan, settings.model, self.fix_file,
                           settings.header_only_image):
                return None
            return self._run()

    def _run(self):
        settings, scan = self.settings, self.scan
        started = time.monotonic()
        staging_root = os.path.join(settings.output_dir, STAGING)
        os.makedirs(staging_root, exist_ok=True)
        staging = tempfile.mkdtemp(dir=staging_root, prefix=staging_prefix())
        try:
            try:
                record = self._estimate_and_place(staging)
            except (OSError, ValueError, KeyError) as error:
                record = {"status": "failed", "message": f"{type(error).__name__}: {error}"}
            record.update(file=scan.file, subject=scan.subject, session=scan.session, fix=self.fix_file,
                          corrected=self.fix_file is not None and record["status"] == "ok",
                          wallSeconds=round(time.monotonic() - started, 3))
            try:
                files.write_json_in_place(record_path(settings.output_dir, scan), record, temporary_folder=staging)
            except OSError as error:
                # Without its record the scan is not complete, and the next run does it again.
                record.update(status="failed", message=f"its run record could not be written: {error}")
            return record
        finally:
            shutil.rmtree(staging, ignore_errors=True)

    def _command(self, prefix):
        settings = self.settings
        # The landmark report, which the sidecars carry, and the outputs that become derivatives.
        command = [settings.acpc_command, self.scan.file, "-m", settings.model, "-o", prefix,
                   *schema.output_options(settings.header_only_image),
                   "-acpcgrid", f"{settings.grid_size}x{settings.grid_voxel:g}", "-acpcorigin", settings.origin,
                   "-gzlevel", str(settings.compression_level)]
        if self.fix_file:
            command += ["-fix", self.fix_file]
        return command

    def _estimate_and_place(self, staging):
        settings, scan = self.settings, self.scan
        prefix = os.path.join(staging, "scan")
        # Run from the dataset's folder, so that the reports name the scan by its path in the dataset.
        started = time.monotonic()
        completed = subprocess.run(self._command(prefix), cwd=settings.bids_dir, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, errors="replace")
        command_seconds = time.monotonic() - started
        if completed.returncode < 0:
            return {"status": "failed", "exitStatus": completed.returncode,
                    "message": f"the per-volume command was ended by signal {-completed.returncode} "
                               f"({signal.Signals(-completed.returncode).name})"}
        if completed.returncode != 0:
            return {"status": "failed", "exitStatus": completed.returncode,
                    "message": failure_message(completed.stdout)}
        with open(prefix + schema.LANDMARKS_SUFFIX, encoding="utf-8") as stream:
            report = json.load(stream)
        sidecars = derivatives.sidecars(scan, report, settings.grid_size, settings.grid_voxel, settings.origin,
                                        settings.header_only_image)
        moves = [(prefix + suffix, pattern)
                 for suffix, pattern in derivatives.outputs_wanted(settings.header_only_image).items()]
        for number, (pattern, content) in enumerate(sidecars.items()):
            staged = os.path.join(staging, f"sidecar{number}.json")
            files.write_json_in_place(staged, content)
            moves.append((staged, pattern))
        outputs = []
        for source, pattern in moves:
            relative = derivatives.derivative_path(scan, pattern)
            files.move_in_place(source, os.path.join(settings.output_dir, relative))
            outputs.append(relative)
        if not settings.header_only_image:
            # A header-only image of an earlier run would no longer match the scan's other derivatives.
            for pattern in (derivatives.HEADER_ONLY_IMAGE, derivatives.SIDECAR):
                with contextlib.suppress(FileNotFoundError):
                    os.remove(os.path.join(settings.output_dir, derivatives.derivative_path(scan, pattern)))
        volume = report["volumes"][0]
        # The stages are the estimation's; the rest of the command's time went to starting, reading the model
        # and writing the outputs (compressing the images), and placing them is this process's.
        stage_seconds = dict(volume["stageSeconds"])
        stage_seconds["outputs"] = round(max(command_seconds - sum(volume["stageSeconds"].values()), 0.0), 3)
        stage_seconds["placing"] = round(time.monotonic() - started - command_seconds, 3)
        return {"status": "ok", "message": "", "outputs": outputs, "stageSeconds": stage_seconds,
                "needsReview": volume["confidence"]["needsReview"], "reasons": volume["confidence"]["reasons"],
                "landmarks": derivatives.derivative_path(scan,
                                                         derivatives.landmarks_sidecar(settings.header_only_image)),
                "figure": derivatives.derivative_path(scan, derivatives.DERIVATIVE_OF_OUTPUT[schema.QC_SUFFIX])}


def run_participants(settings, scans, progress):
    """Runs every scan not already complete; returns the records of this run's scans, in scan order."""
    os.makedirs(settings.output_dir, exist_ok=True)
    remove_abandoned_staging(settings.output_dir)
    os.makedirs(os.path.join(settings.output_dir, STAGING), exist_ok=True)
    staging = tempfile.mkdtemp(dir=os.path.join(settings.output_dir, STAGING), prefix=staging_prefix())
    try:
        derivatives.write_dataset_files(settings.output_dir, settings.version, settings.model, settings.bids_dir,
                                        temporary_folder=staging)
    finally:
        shutil.rmtree(staging, ignore_errors=True)
    jobs = []
    for scan in scans:
        fix_file = fix_files.fix_file_of(settings.fix_dir, scan) if settings.fix_dir else None
        if is_complete(settings.output_dir, settings.bids_dir, scan, settings.model, fix_file,
                       settings.header_only_image):
            progress.skipped(scan)
        else:
            jobs.append(ScanJob(settings, scan, fix_file))
    progress.start(len(jobs))
    records = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, settings.workers)) as pool:
        futures = {pool.submit(job.run, lambda scan=job.scan: progress.waiting(scan)): job.scan for job in jobs}
        for future in concurrent.futures.as_completed(futures):
            scan = futures[future]
            records[scan] = future.result()
            if records[scan] is None:
                progress.completed_elsewhere(scan)
            else:
                progress.finished(scan, records[scan])
    progress.close()
    return [records[job.scan] for job in jobs if records[job.scan] is not None]
