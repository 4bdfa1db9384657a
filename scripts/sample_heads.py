#!/usr/bin/env python3
"""Makes sample heads with a known answer for the tests and benchmarks.

  sample_heads.py colin OUTSTEM        Colin27 as an int16 ANALYZE pair (code RAS) plus OUTSTEM.json
  sample_heads.py icbm OUTSTEM         ICBM152 the same way
  sample_heads.py real IXI015-HH-1258 OUTSTEM   a head of models/training-landmarks.tsv (a real head, or Colin27
                                       or ICBM152_2009 with their consensus landmarks) the same way
  sample_heads.py truth colin|icbm     prints the truth record (landmarks, grid) of an unmoved head
  sample_heads.py named NAME OUTSTEM   a head of the catalogue (colin, icbm or a named moved copy)
  sample_heads.py move --source colin --seed 1 [...] OUTSTEM   a rigidly moved copy plus its truth (any head above)
  sample_heads.py compare-transform --truth OUTSTEM.json --result OUTPUT.txt [--tolerance MM]
                                       mean and max displacement (mm) within 60 mm of the target centre;
                                       exits 1 when the max exceeds the tolerance

The transform convention is stated once, in sampleheads/frames.py (CONVENTION), and quoted in every OUTSTEM.json.
"""
import argparse
import sys

from system_python import run_under_system_python  # noqa: E402

run_under_system_python()

from sampleheads import analyze_files, catalogue, comparison, frames, moving, real_heads, sources, truth


def load_head(name):
    """A head of the source list (the templates and the IXI numbers with their approximate landmarks) or, by its
    row name, a head of models/training-landmarks.tsv with its reviewed landmarks."""
    return sources.load_source_head(name) if name in sources.SOURCE_NAMES else real_heads.load_real_head(name)


def head_name(text):
    if text in sources.SOURCE_NAMES or real_heads.is_table_head(text):
        return text
    raise argparse.ArgumentTypeError(f"{text} is neither {' nor '.join(sources.SOURCE_NAMES)} nor a head of the "
                                     "landmark table (IXI..., Colin27, ICBM152_2009)")


def write_source_head(name, stem):
    head = load_head(name)
    analyze_files.write_analyze_pair(stem, head.voxels, head.voxel_size, truth.unmoved_truth(name, head))


def print_truth(name):
    head = sources.load_source_head(name)
    sys.stdout.write(analyze_files.truth_as_json(truth.unmoved_truth(name, head)))


def write_moved_head(arguments):
    request = moving.MoveRequest(
        motion=frames.head_motion(arguments.rotate, arguments.shift),
        orientation_code=arguments.code,
        voxel_size=arguments.voxel,
        cut_top_mm=arguments.cut_top,
        cut_bottom_mm=arguments.cut_bottom,
        pad_mm=arguments.pad,
        noise_fraction=arguments.noise,
        bias_fraction=arguments.bias,
        seed=arguments.seed,
    )
    voxels, record = moving.move_head(arguments.source, load_head(arguments.source), request)
    record.update(rotate_degrees=arguments.rotate, shift_mm=arguments.shift)
    analyze_files.write_analyze_pair(arguments.stem, voxels, record["voxel_size"], record)


def add_move_command(commands):
    command = commands.add_parser("move", help="write a rigidly moved copy of a head and its truth")
    command.add_argument("--source", type=head_name, required=True, help="colin, icbm or a real head's name")
    command.add_argument("--seed", type=int, required=True, help="seeds the noise and the bias field")
    command.add_argument("--rotate", type=float, nargs=3, default=[0.0, 0.0, 0.0], metavar=("RX", "RY", "RZ"),
                         help="degrees about the R, A and S axes through the grid centre, applied in that order")
    command.add_argument("--shift", type=float, nargs=3, default=[0.0, 0.0, 0.0], metavar=("TX", "TY", "TZ"),
                         help="millimetres along R, A and S, applied after the rotation")
    command.add_argument("--code", type=frames.check_orientation_code, default="RAS",
                         help="orientation code of the stored copy")
    command.add_argument("--voxel", type=float, nargs=3, metavar=("DX", "DY", "DZ"),
                         help="voxel size in mm along the copy's voxel axes (default: the source's)")
    cut = command.add_mutually_exclusive_group()
    cut.add_argument("--cut-top", type=float, default=0.0, metavar="MM", help="remove the top MM of the field of view")
    cut.add_argument("--cut-bottom", type=float, default=0.0, metavar="MM",
                     help="remove the bottom MM of the field of view")
    command.add_argument("--pad", type=float, default=0.0, metavar="MM",
                         help="widen the field of view by MM of empty margin at both ends of every axis")
    command.add_argument("--noise", type=float, default=0.0, metavar="FRACTION",
                         help="Gaussian noise sigma as a fraction of the robust maximum")
    command.add_argument("--bias", type=float, default=0.0, metavar="FRACTION",
                         help="smooth multiplicative bias field within 1 +- FRACTION")
    command.add_argument("stem", metavar="OUTSTEM")
    command.set_defaults(run=write_moved_head)


def compare_transform(arguments):
    distances = comparison.displacements(comparison.read_result_matrix(arguments.result),
                                         comparison.read_true_matrix(arguments.truth), comparison.ball_points())
    mean, largest = float(distances.mean()), float(distances.max())
    print(f"mean displacement {mean:.3f} mm, max displacement {largest:.3f} mm "
          f"(points within {comparison.BALL_RADIUS_MM:g} mm of the target centre)")
    if largest > arguments.tolerance:
        print(f"max displacement exceeds the tolerance of {arguments.tolerance:g} mm")
        return 1
    return 0


def add_compare_command(commands):
    command = commands.add_parser("compare-transform", help="measure a found transformation against the truth")
    command.add_argument("--truth", required=True, metavar="OUTSTEM.json")
    command.add_argument("--result", required=True, metavar="OUTPUT.txt", help="the tool's output file")
    command.add_argument("--tolerance", type=float, default=2.0, metavar="MM",
                         help="largest acceptable max displacement (default 2 mm)")
    command.set_defaults(run=compare_transform)


def write_named_head(name, stem):
    if name in sources.SOURCE_NAMES:
        return write_source_head(name, stem)
    return main(["move", *catalogue.MOVED_COPIES[name], stem])


def print_catalogue():
    for name in catalogue.NAMES:
        print(name, " ".join(catalogue.MOVED_COPIES.get(name, ["(unmoved)"])))


def build_parser():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    for name in sources.SOURCE_NAMES:
        command = commands.add_parser(name, help=f"write the {name} head unmoved")
        command.add_argument("stem", metavar="OUTSTEM")
        command.set_defaults(run=lambda arguments, name=name: write_source_head(name, arguments.stem))
    command = commands.add_parser("real", help="write a real head of the landmark table unmoved")
    command.add_argument("name", type=head_name)
    command.add_argument("stem", metavar="OUTSTEM")
    command.set_defaults(run=lambda arguments: write_source_head(arguments.name, arguments.stem))
    command = commands.add_parser("truth", help="print the truth record of an unmoved head")
    command.add_argument("source", choices=sources.SOURCE_NAMES)
    command.set_defaults(run=lambda arguments: print_truth(arguments.source))
    add_move_command(commands)
    add_compare_command(commands)
    command = commands.add_parser("named", help="write a head of the catalogue")
    command.add_argument("name", choices=catalogue.NAMES)
    command.add_argument("stem", metavar="OUTSTEM")
    command.set_defaults(run=lambda arguments: write_named_head(arguments.name, arguments.stem))
    command = commands.add_parser("catalogue", help="list the named heads")
    command.set_defaults(run=lambda arguments: print_catalogue())
    return parser


def main(argv=None):
    arguments = build_parser().parse_args(argv)
    return arguments.run(arguments) or 0


if __name__ == "__main__":
    sys.exit(main())
