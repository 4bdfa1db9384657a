"""compare_derivatives.py REFERENCE OTHER...: exits 1 unless every derivative file is the same bytes in all the
output folders, and the group tables are the same apart from their stage times. Run records (logs/) and
staging folders (.work/) are not derivatives and are left out."""
import csv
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
    sys.exit(main(sys.argv[1], sys.argv[2:]))
