"""tessaloid-bids BIDS_DIR OUTPUT_DIR participant|group: the cohort path as a BIDS app."""
import argparse
import dataclasses
import os
import re
import sys

from . import files, group_table, participant, scans, schema
from .progress import Progress
from .version_option import VersionAction


@dataclasses.dataclass
class Settings:
    bids_dir: str
    output_dir: str
    model: str
    acpc_command: str
    version: str
    workers: int
    fix_dir: str | None
    grid_size: int
    grid_voxel: float
    origin: str
    # gzip level of the .nii.gz derivatives (the per-volume command's -gzlevel); it changes their size, not
    # what they hold.
    compression_level: int = schema.DEFAULT_COMPRESSION_LEVEL
    # Whether each scan also gets the header-only copy (its own voxels with an AC-PC header): on request,
    # since it is the input's voxels again and writing it took as long as the estimation.
    header_only_image: bool = False


def parse_grid(text):
    size, _, voxel = text.partition("x")
    try:
        size, voxel = int(size), float(voxel)
    except ValueError:
        raise argparse.ArgumentTypeError(f"'{text}' is not NxMM, e.g. {schema.DEFAULT_GRID}") from None
    if size < 1 or not voxel > 0:
        raise argparse.ArgumentTypeError(f"'{text}' needs N >= 1 voxels of MM > 0 mm")
    return size, voxel


def parse_compression_level(text):
    level = int(text) if re.fullmatch(r"[0-9]+", text) else 0
    if not 1 <= level <= 12:
        raise argparse.ArgumentTypeError(f"'{text}' is not a whole number from 1 to 12")
    return level


def argument_parser(default_model, version="unknown"):
    parser = argparse.ArgumentParser(
        prog="tessaloid-bids",
        description="Puts every T1w scan of a BIDS dataset into AC-PC space and writes BIDS derivatives.")
    parser.add_argument("bids_dir", help="the BIDS dataset")
    parser.add_argument("output_dir", help="the derivatives folder")
    parser.add_argument("analysis_level", choices=["participant", "group"])
    parser.add_argument("--participant-label", "--participant_label", nargs="+", default=[], metavar="LABEL",
                        help="only these subjects (with or without 'sub-')")
    parser.add_argument("--session-label", "--session_label", nargs="+", default=[], metavar="LABEL",
                        help="only these sessions (with or without 'ses-')")
    parser.add_argument("-j", "--n-cpus", type=int, default=os.cpu_count() or 1, metavar="N",
                        help="scans estimated at once (default: all cores, %(default)s here)")
    parser.add_argument("--model", default=default_model, help="landmark model (default: %(default)s)")
    parser.add_argument("--fix", metavar="DIR",
                        help="folder of corrected landmarks (Slicer .mrk.json or .fcsv named after the scan): "
                             "those scans take the AC and PC given there")
    parser.add_argument("--acpc-grid", type=parse_grid, default=(schema.DEFAULT_GRID_SIZE, schema.DEFAULT_GRID_VOXEL),
                        metavar="NxMM", help=f"grid of the resampled image (default {schema.DEFAULT_GRID})")
    parser.add_argument("--acpc-origin", choices=list(schema.ORIGINS), default=schema.DEFAULT_ORIGIN,
                        help="origin of the aligned images: the AC (default) or the AC-PC midpoint")
    parser.add_argument("--compression-level", type=parse_compression_level, default=schema.DEFAULT_COMPRESSION_LEVEL,
                        metavar="LEVEL",
                        help="gzip level of the .nii.gz derivatives, 1 (fastest, default) to 12 (smallest)")
    parser.add_argument("--header-only-image", action="store_true",
                        help="also write each scan's header-only AC-PC image (its own voxels with an AC-PC header, "
                             "desc-headeronly) beside the resampled one")
    parser.add_argument("--strict", action="store_true",
                        help="exit with status 3 when no scan failed but some need review")
    parser.add_argument("--scan", metavar="PATH",
                        help="only this T1w file (path relative to BIDS_DIR): one job of a workflow engine")
    parser.add_argument("--version", action=VersionAction, version=version)
    return parser


def settings_of(arguments, tools_dir, version):
    grid_size, grid_voxel = arguments.acpc_grid
    return Settings(bids_dir=os.path.abspath(arguments.bids_dir), output_dir=os.path.abspath(arguments.output_dir),
                    model=os.path.abspath(arguments.model), acpc_command=os.path.join(tools_dir, "tessaloid-acpc"),
                    version=version, workers=arguments.n_cpus,
                    fix_dir=os.path.abspath(arguments.fix) if arguments.fix else None,
                    grid_size=grid_size, grid_voxel=grid_voxel, origin=arguments.acpc_origin,
                    compression_level=arguments.compression_level, header_only_image=arguments.header_only_image)


def selected_scans(settings, arguments):
    if arguments.scan:
        return [scans.scan_of_file(settings.bids_dir, arguments.scan)]
    return scans.find_t1w_scans(settings.bids_dir, arguments.participant_label, arguments.session_label)


def write_report_if_available(output_dir, source_dir):
    """The HTML report from the table, when the report writer is there."""
    sys.path.insert(0, source_dir)
    try:
        from report.write_report import write_report
    except ImportError:
        return None
    report_path = os.path.join(output_dir, schema.REPORT_NAME)
    write_report(output_dir, os.path.join(output_dir, schema.GROUP_TABLE_NAME), report_path)
    return report_path


def exit_status(failed, need_review, strict):
    """1 when a scan failed; else, with --strict, 3 when a scan needs review; else 0."""
    if failed:
        return 1
    return 3 if strict and need_review else 0


def unusable_output_folder(output_dir):
    """Why nothing can be written to the output folder (the system's words), or None: made when missing, and
    tried with a file created and removed, so that a read-only or full folder is told before any scan is run."""
    try:
        os.makedirs(output_dir, exist_ok=True)
        descriptor, probe = files.create_temporary(output_dir, ".tessaloid-probe-", "")
        os.close(descriptor)
        os.remove(probe)
    except OSError as error:
        return error.strerror or str(error)
    return None


def main(argv, tools_dir, source_dir, default_model, version):
    arguments = argument_parser(default_model, version).parse_args(argv)
    settings = settings_of(arguments, tools_dir, version)
    for path, what in [(settings.bids_dir, "BIDS folder"), (settings.model, "model")]:
        if not os.path.exists(path):
            print(f"tessaloid-bids: the {what} {path} does not exist", file=sys.stderr)
            return 2
    try:
        chosen = selected_scans(settings, arguments)
    except ValueError as error:
        print(f"tessaloid-bids: {error}", file=sys.stderr)
        return 2
    if not chosen:
        print(f"tessaloid-bids: no T1w scan found in {settings.bids_dir}", file=sys.stderr)
        return 1

    problem = unusable_output_folder(settings.output_dir)
    if problem:
        print(f"tessaloid-bids: cannot write to the output folder {settings.output_dir}: {problem}", file=sys.stderr)
        return 2

    try:
        return run_level(arguments, settings, chosen, source_dir)
    except OSError as error:  # the output folder went away or became unwritable during the run
        print(f"tessaloid-bids: cannot write to the output folder {settings.output_dir}: "
              f"{error.filename + ': ' if error.filename else ''}{error.strerror or error}", file=sys.stderr)
        return 2


def run_level(arguments, settings, chosen, source_dir):
    if arguments.analysis_level == "group":
        rows = group_table.write_group_table(settings.output_dir, chosen)
        try:
            report = write_report_if_available(settings.output_dir, source_dir)
        except Exception as error:  # the table stands; the report's own message says what went wrong
            print(f"tessaloid-bids: the report could not be written: {error}", file=sys.stderr)
            return 1
        failed = sum(row["status"] != "ok" for row in rows)
        review = sum(row["needs_review"] == "yes" for row in rows)
        print(f"{len(rows)} scans in {os.path.join(settings.output_dir, schema.GROUP_TABLE_NAME)}"
              f"{', report ' + report if report else ''}; {failed} failed, {review} need review")
        return exit_status(failed, review, arguments.strict)

    try:
        records = participant.run_participants(settings, chosen, Progress())
    except ValueError as error:  # e.g. two fix files for one scan
        print(f"tessaloid-bids: {error}", file=sys.stderr)
        return 2
    failed = [record for record in records if record["status"] != "ok"]
    review = [record for record in records if record["status"] == "ok" and record.get("needsReview")]
    skipped = len(chosen) - len(records)
    print(f"{len(records)} scans estimated, {skipped} already complete, {len(failed)} failed, "
          f"{len(review)} need review")
    for record in failed:
        print(f"failed: {record['file']}: {record['message']}")
    for record in review:
        print(f"needs review: {record['file']}: {'; '.join(record['reasons'])}")
    return exit_status(len(failed), len(review), arguments.strict)
