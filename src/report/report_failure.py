"""The one error of the report writer: its text names the file or value at fault."""


class ReportFailure(Exception):
    """A report that cannot be written; the command prints the message and exits with status 1."""
