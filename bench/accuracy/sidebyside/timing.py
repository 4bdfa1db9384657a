"""Runs a command under GNU time (/usr/bin/time -v) and reads its wall time, CPU time and peak memory."""
import dataclasses
import os
import re
import subprocess
import tempfile

GNU_TIME = "/usr/bin/time"


@dataclasses.dataclass
class Timed:
    exit_status: int
    wall_seconds: float
    cpu_seconds: float  # user + system, over all threads
    peak_memory_mb: float  # largest resident set size
    output: str  # the command's standard output and error


def _wall_seconds(text):
    """GNU time prints the wall clock as h:mm:ss or m:ss.ss."""
    seconds = 0.0
    for part in text.split(":"):
        seconds = seconds * 60 + float(part)
    return seconds


def _field(report, label):
    match = re.search(rf"^\s*{re.escape(label)}: (.+)$", report, re.MULTILINE)
    if not match:
        raise ValueError(f"GNU time printed no '{label}'")
    return match.group(1).strip()


def parse_time_report(report):
    """(wall seconds, CPU seconds, peak memory in MB) from the text of `time -v`."""
    wall = _wall_seconds(_field(report, "Elapsed (wall clock) time (h:mm:ss or m:ss)"))
    cpu = float(_field(report, "User time (seconds)")) + float(_field(report, "System time (seconds)"))
    peak_kilobytes = float(_field(report, "Maximum resident set size (kbytes)"))
    return wall, cpu, peak_kilobytes / 1024.0


def run_timed(command, cwd=None, environment=None):
    """Runs the command to its end; GNU time writes its report to a file of its own, apart from the output."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report_file:
        finished = subprocess.run([GNU_TIME, "-v", "-o", report_file.name, *map(str, command)], cwd=cwd,
                                  env={**os.environ, **(environment or {})}, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True)
        wall, cpu, peak = parse_time_report(report_file.read())
    return Timed(finished.returncode, wall, cpu, peak, finished.stdout)
