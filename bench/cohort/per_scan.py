#!/usr/bin/env python3
"""A scan's wall time in the cohort path against its estimation's time.

  bench/cohort/per_scan.py SCAN [SCAN ...] [--bin BUILD] [--vs OTHER_BUILD] [--rounds N] [--report FILE]

Runs the per-volume command on each scan with the outputs and options the BIDS app asks for by default
(every output but the header-only image, -acpcgrid 256x1 -acpcorigin ac; --header-only adds that
image), N rounds (default 5), the builds taken in turn within each round so
that a change of the machine's load falls on both. For each scan and build it prints the medians of the
wall time, the CPU time (user + system), the peak memory, the estimation's time (plane search and
detection, from the landmark report) and the reading time, and the wall time as a multiple of the
estimation's. The load average is recorded before and after: the figures are only as good as the
machine's quiet. Needs Debian's time (/usr/bin/time).
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

REPOSITORY = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(REPOSITORY, "src", "cohort"))
from tessaloid_cohort import schema  # noqa: E402

GRID_OPTIONS = ["-acpcgrid", "256x1", "-acpcorigin", "ac"]
BIDS_APP_OPTIONS = schema.output_options(header_only_image=False) + GRID_OPTIONS
WITH_HEADER_ONLY_OPTIONS = schema.output_options(header_only_image=True) + GRID_OPTIONS


def load_average():
    with open("/proc/loadavg", encoding="ascii") as stream:
        return " ".join(stream.read().split()[:3])


def stage_seconds(report_path):
    with open(report_path, encoding="utf-8") as stream:
        report = json.load(stream)
    return report["volumes"][0]["stageSeconds"]


def run_once(build, scan, model, folder, options):
    """Wall, CPU, peak MiB, estimation and reading seconds of one run."""
    prefix = os.path.join(folder, "scan")
    timing = os.path.join(folder, "time.txt")
    command = ["/usr/bin/time", "-o", timing, "-f", "%e %U %S %M", os.path.join(build, "tessaloid-acpc"),
               scan, "-m", model, "-o", prefix, *options]
    completed = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if completed.returncode != 0:
        sys.exit(f"per_scan.py: {' '.join(command)} failed:\n{completed.stdout}")
    with open(timing, encoding="ascii") as stream:
        wall, user, system, peak_kib = stream.read().split()[-4:]
    stages = stage_seconds(prefix + "_landmarks.json")
    return {"wall": float(wall), "cpu": float(user) + float(system), "peak": int(peak_kib) / 1024,
            "estimation": stages["planeSearch"] + stages["detection"], "reading": stages["reading"]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("scans", nargs="+")
    parser.add_argument("--bin", default=os.path.join(REPOSITORY, "build"), help="build folder (default: build)")
    parser.add_argument("--vs", help="another build folder, run in turn with the first")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--model", default=os.path.join(REPOSITORY, "models", "T1acpc.mdl"))
    parser.add_argument("--report", help="also write the table to this Markdown file")
    parser.add_argument("--header-only", action="store_true", help="the header-only image too, as the BIDS app's "
                        "--header-only-image asks for")
    arguments = parser.parse_args()
    builds = [arguments.bin] + ([arguments.vs] if arguments.vs else [])
    lines = [f"load average before: {load_average()}", "",
             "| scan | build | wall s | CPU s | peak MiB | estimation s | reading s | wall / estimation |",
             "|---|---|---|---|---|---|---|---|"]
    with tempfile.TemporaryDirectory(prefix="tessaloid-per-scan-") as folder:
        for scan in arguments.scans:
            runs = {build: [] for build in builds}
            for _ in range(arguments.rounds):
                for build in builds:
                    options = WITH_HEADER_ONLY_OPTIONS if arguments.header_only else BIDS_APP_OPTIONS
                    runs[build].append(run_once(build, os.path.abspath(scan), arguments.model, folder, options))
            for build in builds:
                median = {key: statistics.median(run[key] for run in runs[build]) for key in runs[build][0]}
                lines.append(f"| {os.path.basename(scan)} | {build} | {median['wall']:.2f} | {median['cpu']:.2f} | "
                             f"{median['peak']:.0f} | {median['estimation']:.2f} | {median['reading']:.2f} | "
                             f"{median['wall'] / median['estimation']:.2f} |")
    lines += ["", f"load average after: {load_average()}"]
    print("\n".join(lines))
    if arguments.report:
        with open(arguments.report, "w", encoding="utf-8") as stream:
            stream.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
