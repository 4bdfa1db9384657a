"""The ratings of a review, kept by the server in the output folder's ratings table (acpc_ratings.tsv), the
same table the report's page exports and the report writer starts from."""
import os
import threading

from report.ratings_table import RATINGS, RATINGS_NAME, read_rows, table_text
from tessaloid_cohort import files

LONGEST_NOTE = 2000


class RatingsStore:
    def __init__(self, output_dir, scans):
        """`scans`: the report's scans of the group table, in table order; the table lists them in that order."""
        self.path = os.path.join(output_dir, RATINGS_NAME)
        self.scans = scans
        self.known = {scan.file for scan in scans}
        self.ratings = {}
        # Rows of scans the group table no longer lists (a scan dropped from a rerun, a table from elsewhere)
        # are someone's work too: they are kept, after the table's rows, as they were read.
        self.others = []
        if os.path.exists(self.path):
            for row in read_rows(self.path):
                if row["file"] not in self.known:
                    self.others.append(row)
                elif row["rating"] or row["note"]:
                    self.ratings[row["file"]] = {"rating": row["rating"], "note": row["note"]}
        self.lock = threading.Lock()

    def rate(self, value):
        """Stores one rating from a request's JSON value {"file", "rating", "note"} and rewrites the table in
        place; ValueError saying what is wrong with the value, before anything is written."""
        if not isinstance(value, dict) or sorted(value) != ["file", "note", "rating"]:
            raise ValueError("a rating must be an object of exactly file, rating and note")
        file, rating, note = value["file"], value["rating"], value["note"]
        if not isinstance(file, str) or file not in self.known:
            raise ValueError("the rating names a file that is not a scan of the group table")
        if not isinstance(rating, str) or rating not in RATINGS + ("",):
            raise ValueError(f"the rating must be one of {', '.join(RATINGS)} or empty")
        if not isinstance(note, str) or len(note) > LONGEST_NOTE or any(ord(c) < 32 or c == "\x7f" for c in note):
            raise ValueError(f"the note must be one line of text of at most {LONGEST_NOTE} characters")
        with self.lock:
            self.ratings[file] = {"rating": rating, "note": note.strip()}
            files.write_in_place(self.path, self._table())

    def _table(self):
        rows = []
        for scan in self.scans:
            rating = self.ratings.get(scan.file, {"rating": "", "note": ""})
            rows.append({"subject": scan.subject, "session": scan.session, "file": scan.file, **rating})
        return table_text(rows + self.others)
