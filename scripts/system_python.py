"""Debian's python3-numpy, -scipy and -nibabel belong to the system interpreter; a python3 found earlier on
PATH (pyenv, a virtual environment) lacks them. A script calls run_under_system_python() before it imports
them, and is run again under the system interpreter when they are missing."""
import os
import sys

SYSTEM_PYTHON = "/usr/bin/python3"


def run_under_system_python():
    try:
        import nibabel  # noqa: F401 -- only probes that the Debian packages are importable
    except ImportError:
        if os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON) and os.path.exists(SYSTEM_PYTHON):
            os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, *sys.argv])
        raise
