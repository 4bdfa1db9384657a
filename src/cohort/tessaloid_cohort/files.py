"""Writing files so that a reader never sees a partial one."""
import hashlib
import json
import os
import tempfile


def write_in_place(path, data):
    """Writes bytes or text under a temporary name in the file's folder, flushes them to disk and renames them
    into place, so an interrupted run leaves either the old file or the whole new one."""
    folder = os.path.dirname(path) or "."
    os.makedirs(folder, exist_ok=True)
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=".", suffix=".part")
    try:
        with os.fdopen(handle, "wb") as stream:
            stream.write(data.encode("utf-8") if isinstance(data, str) else data)
            stream.flush()
            os.fsync(stream.fileno())
        os.replace(temporary, path)
    except BaseException:
        if os.path.exists(temporary):
            os.remove(temporary)
        raise


def write_json_in_place(path, value):
    write_in_place(path, json.dumps(value, indent=2, sort_keys=False) + "\n")


def move_in_place(source, destination):
    """Moves a complete file into place; both paths are on the same file system (the output folder)."""
    os.makedirs(os.path.dirname(destination), exist_ok=True)
    os.replace(source, destination)


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as stream:
        for block in iter(lambda: stream.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()
