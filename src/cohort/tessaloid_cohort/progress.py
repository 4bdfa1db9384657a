"""Progress of the participant level: one updating line on a terminal, one line per scan otherwise."""
import sys
import time


def _duration(seconds):
    seconds = int(round(seconds))
    return f"{seconds // 3600}:{seconds // 60 % 60:02d}:{seconds % 60:02d}"


class Progress:
    def __init__(self, stream=None, on_terminal=None):
        self.stream = stream or sys.stderr
        self.on_terminal = self.stream.isatty() if on_terminal is None else on_terminal
        self.total = 0
        self.done = 0
        self.failed = 0
        self.started = time.monotonic()

    def skipped(self, scan):
        if not self.on_terminal:
            print(f"skipped {scan.file}: complete and newer than its input and the model", file=self.stream,
                  flush=True)

    def waiting(self, scan):
        """Called from a worker: another run on the output folder holds the scan."""
        clear_line = "\r\033[K" if self.on_terminal else ""
        print(f"{clear_line}waiting for {scan.file}: another run on this output folder is estimating it",
              file=self.stream, flush=True)

    def completed_elsewhere(self, scan):
        self.done += 1
        if self.on_terminal:
            self._draw()
        else:
            print(f"skipped {scan.file} ({self.done}/{self.total}): another run completed it", file=self.stream,
                  flush=True)

    def start(self, total):
        self.total = total
        self.started = time.monotonic()
        if self.on_terminal:
            self._draw()

    def finished(self, scan, record):
        self.done += 1
        if record["status"] != "ok":
            self.failed += 1
        if self.on_terminal:
            if record["status"] != "ok":
                print(f"\r\033[KFAILED {scan.file}: {record['message']}", file=self.stream)
            self._draw()
        else:
            detail = f"{record['wallSeconds']:.1f} s" if record["status"] == "ok" else record["message"]
            print(f"{record['status']} {scan.file} ({self.done}/{self.total}): {detail}", file=self.stream,
                  flush=True)

    def _draw(self):
        elapsed = time.monotonic() - self.started
        rate = self.done / elapsed * 60 if elapsed > 0 and self.done else 0.0
        left = (self.total - self.done) / (self.done / elapsed) if self.done else None
        line = (f"{self.done}/{self.total} scans, {rate:.1f} per minute, "
                f"{_duration(left) + ' left' if left is not None else 'time left unknown'}, {self.failed} failed")
        print(f"\r\033[K{line}", end="", file=self.stream, flush=True)

    def close(self):
        if self.on_terminal:
            print(file=self.stream, flush=True)
