"""The --version option of the Python commands: the project's version, and the model a run would use with the
SHA-256 of its bytes, so that a result can be traced to both."""
import argparse
import sys

from . import files


def version_text(program, version, model):
    """'PROGRAM VERSION' and a line naming the model and its SHA-256, or why it cannot be read."""
    try:
        model_line = f"model {model} (SHA-256 {files.sha256_of(model)})"
    except OSError as error:
        model_line = f"model {model} (cannot be read: {error.strerror})"
    return f"{program} {version}\n{model_line}\n"


class VersionAction(argparse.Action):
    """Prints version_text on standard output and exits 0. The model is the one --model named before it on the
    command line, else the default."""

    def __init__(self, option_strings, dest, version, **kwargs):
        super().__init__(option_strings, dest=argparse.SUPPRESS, default=argparse.SUPPRESS, nargs=0,
                         help="print the version and the model's SHA-256, and exit", **kwargs)
        self.version = version

    def __call__(self, parser, namespace, values, option_string=None):
        sys.stdout.write(version_text(parser.prog, self.version, getattr(namespace, "model", None)))
        parser.exit()
