"""Finding the T1w scans of a BIDS dataset."""
import dataclasses
import os
import re

# sub-<label>[/ses-<label>]/anat/sub-<label>[_ses-<label>][_acq-][_ce-][_rec-][_run-]_T1w.nii[.gz]
T1W_NAME = re.compile(r"^(sub-(?P<subject>[a-zA-Z0-9]+)(?:_ses-(?P<session>[a-zA-Z0-9]+))?"
                      r"(?:_acq-[a-zA-Z0-9]+)?(?:_ce-[a-zA-Z0-9]+)?(?:_rec-[a-zA-Z0-9]+)?(?:_run-[0-9]+)?)"
                      r"_T1w\.nii(?:\.gz)?$")


@dataclasses.dataclass(frozen=True)
class Scan:
    subject: str          # label without "sub-"
    session: str | None   # label without "ses-", or None
    file: str             # path relative to the BIDS folder, "/" separated
    entities: str         # the file name before "_T1w", e.g. "sub-01_ses-2_run-1"

    @property
    def folder(self):
        """The scan's anat folder relative to the dataset, the same in the derivatives."""
        return os.path.dirname(self.file)


def find_t1w_scans(bids_dir, participant_labels=(), session_labels=()):
    """Every T1w scan under sub-*/[ses-*/]anat, sorted by path; labels given with or without their prefix."""
    subjects = {label.removeprefix("sub-") for label in participant_labels}
    sessions = {label.removeprefix("ses-") for label in session_labels}
    scans = []
    for subject_folder in sorted(os.listdir(bids_dir)):
        subject_path = os.path.join(bids_dir, subject_folder)
        if not subject_folder.startswith("sub-") or not os.path.isdir(subject_path):
            continue
        if subjects and subject_folder[4:] not in subjects:
            continue
        anat_folders = [(None, "anat")]
        anat_folders += [(name[4:], os.path.join(name, "anat")) for name in sorted(os.listdir(subject_path))
                         if name.startswith("ses-")]
        for session, anat in anat_folders:
            if sessions and session not in sessions:
                continue
            anat_path = os.path.join(subject_path, anat)
            if not os.path.isdir(anat_path):
                continue
            for name in sorted(os.listdir(anat_path)):
                match = T1W_NAME.match(name)
                if not match or match["subject"] != subject_folder[4:] or match["session"] != session:
                    continue
                scans.append(Scan(subject_folder[4:], session, f"{subject_folder}/{anat}/{name}", match[1]))
    return scans


def scan_of_file(bids_dir, relative_path):
    """The scan of one T1w path relative to the BIDS folder; ValueError for a path that names no T1w scan."""
    relative_path = relative_path.replace(os.sep, "/").lstrip("/")
    for scan in find_t1w_scans(bids_dir):
        if scan.file == relative_path:
            return scan
    raise ValueError(f"{relative_path} is not a T1w scan of {bids_dir}")
