"""Writing files so that a reader never sees a partial one."""
import hashlib
import json
import os
import secrets


def create_temporary(folder, prefix, suffix):
    """A new file of a name no other has in the folder, open for writing: (descriptor, path). Unlike mkstemp's
    private files it gets the mode an ordinary write gives (0666 less the process's umask), so that a lab's group
    can read the derivatives as it reads the images beside them."""
    while True:
        path = os.path.join(folder, f"{prefix}{secrets.token_hex(6)}{suffix}")
        try:
            return os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o666), path
        except FileExistsError:
            continue


def write_in_place(path, data, make_folder=True, temporary_folder=None):
    """Writes bytes or text under a temporary name in the file's folder, flushes them to disk and renames them
    into place, so an interrupted run leaves either the old file or the whole new one. The folder is made when
    missing unless make_folder is False. With temporary_folder (on the same file system) the temporary is made
    there instead: a run's staging folder, which the next run clears when the run was killed, so that a kill
    leaves no temporary beside the derivatives."""
    folder = os.path.dirname(path) or "."
    if make_folder:
        os.makedirs(folder, exist_ok=True)
    handle, temporary = create_temporary(temporary_folder or folder, ".", ".part")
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


def write_json_in_place(path, value, temporary_folder=None):
    write_in_place(path, json.dumps(value, indent=2, sort_keys=False) + "\n", temporary_folder=temporary_folder)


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
