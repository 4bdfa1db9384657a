"""The cohort report: one self-contained HTML page written from the group table and its QC pictures."""
