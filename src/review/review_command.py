"""tessaloid-review OUTPUT_DIR: the report of an output folder served on this machine, with a landmark viewer
that saves fixes into the fix folder and applies them, and ratings kept in the output folder."""
import argparse
import html
import os
import pathlib
import secrets
import signal
import sys
import tempfile
import webbrowser

from report.report_failure import ReportFailure
from tessaloid_cohort import bids_app, schema
from tessaloid_cohort.version_option import VersionAction

from review.bids_output import BidsOutput
from review.review_server import ReviewServer
from review.review_site import ReviewSite
from review.volume_results import VolumeResults


def argument_parser(default_model, version="unknown"):
    parser = argparse.ArgumentParser(
        prog="tessaloid-review",
        description="Serves the report of a tessaloid-bids output folder on 127.0.0.1, with a viewer to move the "
                    "landmarks of a scan, save them as its fix and run the scan again with it.")
    parser.add_argument("output_dir", help=f"the BIDS app's output folder (it holds {schema.GROUP_TABLE_NAME}), or a "
                                           "folder of per-volume results (tessaloid-acpc -o FOLDER/NAME -all)")
    parser.add_argument("--bids-dir", metavar="DIR",
                        help="the BIDS dataset the output folder was made from; without it fixes are saved, not applied")
    parser.add_argument("--fix-dir", metavar="DIR",
                        help="where fixes are saved, the folder to give to tessaloid-bids --fix (default: OUTPUT_DIR/fixes)")
    parser.add_argument("--model", default=default_model, help="landmark model of the run (default: %(default)s)")
    parser.add_argument("--acpc-grid", type=bids_app.parse_grid,
                        default=(schema.DEFAULT_GRID_SIZE, schema.DEFAULT_GRID_VOXEL), metavar="NxMM",
                        help=f"grid of the resampled image, as given to the run (default {schema.DEFAULT_GRID})")
    parser.add_argument("--acpc-origin", choices=list(schema.ORIGINS), default=schema.DEFAULT_ORIGIN,
                        help="origin of the aligned images, as given to the run (default: the AC)")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (default: a free one)")
    parser.add_argument("--no-browser", action="store_true", help="print the address without opening a browser")
    parser.add_argument("--version", action=VersionAction, version=version)
    return parser


def apply_settings(arguments, tools_dir, version, output_dir, fix_dir):
    """The BIDS app's settings for running one scan, or None without a dataset."""
    if not arguments.bids_dir:
        return None
    grid_size, grid_voxel = arguments.acpc_grid
    return bids_app.Settings(bids_dir=os.path.abspath(arguments.bids_dir), output_dir=output_dir,
                             model=os.path.abspath(arguments.model),
                             acpc_command=os.path.join(tools_dir, "tessaloid-acpc"), version=version, workers=1,
                             fix_dir=fix_dir, grid_size=grid_size, grid_voxel=grid_voxel, origin=arguments.acpc_origin)


def cohort_of(arguments, tools_dir, version, output_dir, fix_dir):
    """The BIDS app's output when the folder holds its group table, else a folder of per-volume results."""
    if os.path.exists(os.path.join(output_dir, schema.GROUP_TABLE_NAME)):
        return BidsOutput(output_dir, fix_dir, apply_settings(arguments, tools_dir, version, output_dir, fix_dir))
    if arguments.bids_dir:
        raise ValueError(f"{output_dir} has no {schema.GROUP_TABLE_NAME}: --bids-dir is for the BIDS app's output "
                         "folder")
    return VolumeResults(output_dir, fix_dir)


def write_redirect(folder, url):
    """A page in `folder` that sends the browser on to `url`, readable by its owner only. The browser is started
    with this page's path rather than the address, since a command line is seen by every user of the machine and
    the address holds the token."""
    path = os.path.join(folder, "tessaloid-review.html")
    page = (f'<!DOCTYPE html>\n<meta charset="utf-8">\n<meta name="referrer" content="no-referrer">\n'
            f'<meta http-equiv="refresh" content="0;url={html.escape(url)}">\n<title>tessaloid-review</title>\n')
    descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(descriptor, "w", encoding="utf-8") as stream:
        stream.write(page)
    return path


def stop_as_ctrl_c(signal_number, frame):
    """SIGTERM ends the server as Ctrl-C does, so a service manager or a test stops it as cleanly."""
    raise KeyboardInterrupt


def main(argv, tools_dir, default_model, version):
    arguments = argument_parser(default_model, version).parse_args(argv)
    output_dir = os.path.realpath(arguments.output_dir)
    fix_dir = os.path.realpath(arguments.fix_dir or os.path.join(output_dir, "fixes"))
    for path, what in [(output_dir, "output folder"), (arguments.bids_dir, "BIDS folder")]:
        if path and not os.path.isdir(path):
            print(f"tessaloid-review: the {what} {path} does not exist", file=sys.stderr)
            return 2
    if arguments.bids_dir and not os.path.isfile(arguments.model):
        print(f"tessaloid-review: the model {arguments.model} does not exist", file=sys.stderr)
        return 2
    try:
        site = ReviewSite(output_dir, fix_dir, cohort_of(arguments, tools_dir, version, output_dir, fix_dir),
                          pathlib.Path(output_dir).name)
    except (ReportFailure, ValueError) as error:
        print(f"tessaloid-review: {error}", file=sys.stderr)
        return 2
    token = secrets.token_urlsafe(24)
    try:
        server = ReviewServer(arguments.port, site, token)
    except OSError as error:
        print(f"tessaloid-review: cannot listen on 127.0.0.1:{arguments.port}: {error.strerror}", file=sys.stderr)
        return 2
    url = f"http://127.0.0.1:{server.server_address[1]}/{token}/"
    print(f"Reviewing {output_dir} (fixes go to {fix_dir}) at\n    {url}\nCtrl-C stops the server.", flush=True)
    # tempfile makes the folder readable by its owner only; it goes when the server stops.
    with tempfile.TemporaryDirectory(prefix="tessaloid-review-") as private:
        if not arguments.no_browser:
            webbrowser.open("file://" + write_redirect(private, url))
        signal.signal(signal.SIGTERM, stop_as_ctrl_c)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
        finally:
            server.server_close()
    print("tessaloid-review: stopped", flush=True)
    return 0
