"""Turning a path from a request into a file inside one folder, or refusing it.

The path is taken apart into names, each checked, and the file it names is resolved with every symbolic link
followed; only a file that then still lies inside the folder (itself resolved) is given back. So "..", an absolute
path, an empty name and a link that points out of the folder are all refused, whatever their spelling.
"""
import os
import urllib.parse


class Refused(Exception):
    """A path that names nothing the server may touch; the text says why, for the server's answer."""


def names_of(quoted_path):
    """The names of a "/"-separated, percent-encoded relative path; Refused for any name that could leave or
    confuse the folder (empty, ".", "..", or holding a separator or a NUL once decoded)."""
    if not quoted_path:
        raise Refused("no file named")
    names = []
    for quoted in quoted_path.split("/"):
        name = urllib.parse.unquote(quoted, errors="strict")
        if name in ("", ".", "..") or "/" in name or "\\" in name or "\0" in name:
            raise Refused(f"'{quoted_path}' is not a plain relative path")
        names.append(name)
    return names


def inside(root, names):
    """The real path of root/names..., links followed; Refused unless it lies inside the real root. The file need
    not exist (a file about to be written): its folder is resolved then."""
    real_root = os.path.realpath(root)
    real = os.path.realpath(os.path.join(real_root, *names))
    if os.path.commonpath([real_root, real]) != real_root or real == real_root:
        raise Refused(f"'{'/'.join(names)}' leads out of {root}")
    return real
