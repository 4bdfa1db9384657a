"""The BIDS app's output folder as the review server sees it: the scans of its group table, each scan's files by
the app's derivative names, its fix in the fix folder as the app's --fix finds it, and apply as the app's own run
of one scan with its fix."""
import dataclasses
import os
import re
import threading

from report.group_table import read_group_table
from tessaloid_cohort import derivatives, fix_files, group_table, participant, scans, schema

from review import served_paths
from review.request_faults import Conflict

SCAN_PATH = re.compile(r"sub-(?P<subject>[a-zA-Z0-9]+)/(?:ses-(?P<session>[a-zA-Z0-9]+)/)?anat/(?P<name>[^/]+)")
# A fix saved for a scan is named as the BIDS app names the scan's own markups.
FIX_NAME = derivatives.DERIVATIVE_OF_OUTPUT[schema.MARKUPS_SUFFIX]
# What the viewer reads of a scan: name -> the derivative's name pattern. The image is the header-only one (the
# scan's own voxels) where the scan has it, else the resampled one; both have AC-PC space as their world.
VIEWED = {
    "image": derivatives.DERIVATIVE_OF_OUTPUT[schema.ACPC_RESAMPLED_IMAGE_SUFFIX],
    "itk": derivatives.DERIVATIVE_OF_OUTPUT[schema.ITK_TRANSFORM_SUFFIX],
    "markups": derivatives.DERIVATIVE_OF_OUTPUT[schema.MARKUPS_SUFFIX],
    "result": derivatives.DERIVATIVE_OF_OUTPUT[schema.RESULT_SUFFIX],
    "figure": derivatives.DERIVATIVE_OF_OUTPUT[schema.QC_SUFFIX],
}


def cohort_scan(file):
    """The BIDS app's scan of a group table's file: only a T1w path of the layout the app finds is taken, so the
    derivative paths built from it stay in the output folder."""
    match = SCAN_PATH.fullmatch(file)
    name = scans.T1W_NAME.match(match["name"]) if match else None
    if not name or name["subject"] != match["subject"] or name["session"] != match["session"]:
        raise ValueError(f"the group table's file {file!r} is not a T1w scan's path")
    return scans.Scan(match["subject"], match["session"], file, name[1])


class BidsOutput:
    def __init__(self, output_dir, fix_dir, apply_settings):
        """`apply_settings`: the BIDS app's Settings for running a scan (its dataset, model and grid), or None when
        the server was given no dataset, and so cannot apply fixes."""
        self.output_dir = output_dir
        self.fix_dir = fix_dir
        self.apply_settings = apply_settings
        self.can_apply = apply_settings is not None
        self.table_path = os.path.join(output_dir, schema.GROUP_TABLE_NAME)
        self.scans = [cohort_scan(scan.file) for scan in read_group_table(self.table_path)]
        self.apply_lock = threading.Lock()  # POSIX locks do not keep two threads of one process apart

    def table(self):
        """The report's scans of the present group table."""
        return read_group_table(self.table_path)

    def paths(self, index):
        """What the viewer reads of the scan, relative to the output folder."""
        paths = {name: derivatives.derivative_path(self.scans[index], pattern) for name, pattern in VIEWED.items()}
        if self.has_header_only_image(index):
            paths["image"] = derivatives.derivative_path(self.scans[index], derivatives.HEADER_ONLY_IMAGE)
        return paths

    def has_header_only_image(self, index):
        image = derivatives.derivative_path(self.scans[index], derivatives.HEADER_ONLY_IMAGE)
        return os.path.exists(os.path.join(self.output_dir, image))

    def why_nothing_to_view(self, index):
        record = participant.read_record(self.output_dir, self.scans[index])
        if not record or record.get("status") != "ok":
            return f"{self.scans[index].file} has no results to view: its run failed or has not been made"
        return None

    def existing_fix(self, index):
        return fix_files.fix_file_of(self.fix_dir, self.scans[index]) if os.path.isdir(self.fix_dir) else None

    def fix_path(self, index):
        """Where the scan's fix goes: over its markups file already in the fix folder, or a new one named after its
        entities. A fiducial table there is left to the person who put it (ValueError), since the BIDS app would
        find two fixes for one scan."""
        scan = self.scans[index]
        existing = fix_files.fix_file_of(self.fix_dir, scan)
        if existing is None:
            return served_paths.inside(self.fix_dir, [FIX_NAME.format(entities=scan.entities)])
        if not existing.endswith(".mrk.json"):
            raise ValueError(f"{existing} already holds this scan's fix as a fiducial table: remove it to save here")
        return served_paths.inside(self.fix_dir, os.path.relpath(existing, os.path.realpath(self.fix_dir)).split(os.sep))

    def apply(self, index):
        """Runs the scan again with its fix file, as the participant level does with --fix (under the scan's lock),
        then rewrites the group table."""
        scan = self.scans[index]
        if not self.can_apply:
            raise Conflict(f"the server was started without --bids-dir, so it cannot run the scan again: save, then run "
                           f"tessaloid-bids BIDS_DIR {self.output_dir} participant --fix {self.fix_dir}")
        with self.apply_lock:
            fix = self.existing_fix(index)
            if fix is None:
                raise Conflict(f"{scan.file} has no fix in {self.fix_dir}: save its landmarks first")
            # The scan is run again with the derivatives it has: its header-only image too when it has one.
            settings = dataclasses.replace(self.apply_settings, header_only_image=self.has_header_only_image(index))
            record = participant.ScanJob(settings, scan, fix).run(on_wait=lambda: None)
            group_table.write_group_table(self.output_dir, self.scans)
        if record is not None and record["status"] != "ok":
            raise Conflict(f"{scan.file} failed with its fix: {record['message']}")
