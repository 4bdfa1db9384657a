"""compare_derivatives.py REFERENCE OTHER...: exits 1 unless every derivative file is the same bytes in all the
output folders, and the group tables are the same apart from their stage times. Run records (logs/) and
staging folders (.work/) are not derivatives and are left out.

compare_derivatives.py --whole-scans REFERENCE STOPPED: exits 1 unless the output folder of a run that was stopped
holds whole scans only: every derivative file there is the same bytes as REFERENCE's (no partial file, and no
temporary one left under a name of its own), and every run record there that says a scan is done lists what
REFERENCE's record of the scan lists, all of it present. A scan without a record is not done, whatever of it was
placed."""
import csv
import json
import os
import sys

TIMED_COLUMNS = {"seconds_reading", "seconds_plane_search", "seconds_detection", "seconds_writing"}


def derivative_files(folder):
    found = {}
    for parent, folders, names in os.walk(folder):
        folders[:] = [name for name in folders if os.path.relpath(os.path.join(parent, name), folder)
                      not in ("logs", ".work")]
        for name in names:
            relative = os.path.relpath(os.path.join(parent, name), folder)
            if relative not in ("group_acpc.tsv", "report.html"):
                with open(os.path.join(parent, name), "rb") as stream:
                    found[relative] = stream.read()
    return found


def untimed_table(folder):
    with open(os.path.join(folder, "group_acpc.tsv"), newline="", encoding="utf-8") as stream:
        rows = list(csv.DictReader(stream, delimiter="\t"))
    return [{key: value for key, value in row.items() if key not in TIMED_COLUMNS} for row in rows]


def whole_scan_faults(reference, stopped):
    """What makes `stopped` hold more than whole scans, one line each."""
    expected = derivative_files(reference)
    actual = derivative_files(stopped)
    faults = [f"{stopped}: {path} is not {reference}'s" for path in sorted(actual)
              if actual[path] != expected.get(path)]
    logs = os.path.join(stopped, "logs")
    # Beside the run records the logs hold the jobs' logs, and a record being written when the run stopped is left
    # under its temporary name (".*.part"), which no run reads.
    for name in sorted(os.listdir(logs)) if os.path.isdir(logs) else []:
        if not name.endswith("_run.json"):
            continue
        with open(os.path.join(logs, name), encoding="utf-8") as stream:
            record = json.load(stream)
        if record.get("status") != "ok":
            faults.append(f"{stopped}: logs/{name} says the scan {record.get('status')}")
            continue
        with open(os.path.join(reference, "logs", name), encoding="utf-8") as stream:
            if record["outputs"] != json.load(stream)["outputs"]:
                faults.append(f"{stopped}: logs/{name} lists other derivatives than {reference}'s")
        faults += [f"{stopped}: logs/{name} says the scan is done, but {path} is missing"
                   for path in record["outputs"] if path not in actual]
    return faults


def main(reference, others):
    expected = derivative_files(reference)
    table = untimed_table(reference)
    failures = 0
    for other in others:
        actual = derivative_files(other)
        for path in sorted(set(expected) | set(actual)):
            if expected.get(path) != actual.get(path):
                print(f"{other}: {path} differs from {reference}", file=sys.stderr)
                failures += 1
        if untimed_table(other) != table:
            print(f"{other}: group_acpc.tsv differs from {reference}", file=sys.stderr)
            failures += 1
    print(f"{len(expected)} derivative files compared in {len(others) + 1} folders, {failures} differ")
    return 1 if failures or not expected else 0


if __name__ == "__main__":
    if sys.argv[1] == "--whole-scans":
        found = whole_scan_faults(sys.argv[2], sys.argv[3])
        print("\n".join(found) or f"{sys.argv[3]} holds whole scans only", file=sys.stderr if found else sys.stdout)
        sys.exit(1 if found else 0)
    sys.exit(main(sys.argv[1], sys.argv[2:]))
