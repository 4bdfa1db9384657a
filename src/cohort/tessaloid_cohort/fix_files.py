"""Finding a scan's corrected landmarks in a fix folder."""
import os
import re

ENTITIES = re.compile(r"sub-[a-zA-Z0-9]+(?:_ses-[a-zA-Z0-9]+)?(?:_acq-[a-zA-Z0-9]+)?(?:_ce-[a-zA-Z0-9]+)?"
                      r"(?:_rec-[a-zA-Z0-9]+)?(?:_run-[0-9]+)?(?=[_.])")


def file_entities(name):
    """The entities a file name starts with (sub, ses, acq, ce, rec, run, as far as they go)."""
    match = ENTITIES.match(name)
    return match[0] if match else None


def fix_file_of(fix_dir, scan):
    """The corrected markups of the scan in the fix folder (any depth): a Slicer markups file (.mrk.json) or a
    Slicer fiducial table (.fcsv) whose name starts with exactly the scan's entities, followed by "_" or "."
    (so that the fix of "sub-01_run-1" is never taken for "sub-01"). None when there is none; ValueError when
    there are several, since which one is meant cannot be told."""
    found = []
    for folder, _, names in os.walk(fix_dir):
        for name in names:
            if not (name.endswith(".mrk.json") or name.endswith(".fcsv")):
                continue
            if file_entities(name) == scan.entities:
                found.append(os.path.abspath(os.path.join(folder, name)))
    if len(found) > 1:
        raise ValueError(f"several corrected landmark files for {scan.file}: {', '.join(sorted(found))}")
    return found[0] if found else None
