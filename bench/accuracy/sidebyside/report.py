"""The Markdown report, its plot and the per-case figures (JSON) of one benchmark run, written side by side."""
import datetime
import hashlib
import io
import json
import os
import pathlib
import platform
import subprocess

import matplotlib

matplotlib.use("Agg")  # no display: draw straight into the PNG
import matplotlib.pyplot as pyplot  # noqa: E402
import numpy  # noqa: E402

from tessaloid_cohort.files import write_in_place  # noqa: E402

from . import measurements  # noqa: E402

# (figure key, row label, unit, the target that the tool's figure is held to or "")
TOOL_ONLY_FIGURES = (
    ("ac_error_mm", "AC error, subject", "mm", "median ≤ 0.8 (-refine)"),
    ("pc_error_mm", "PC error, subject", "mm", "median ≤ 0.8 (-refine)"),
    ("target_ac_error_mm", "AC error, target (real scans: against approximate marks)", "mm", ""),
    ("target_pc_error_mm", "PC error, target (real scans: against approximate marks)", "mm", ""),
    ("plane_angle_degrees", "mid-sagittal plane angle", "°", "median ≤ 0.5 (-refine)"),
    ("plane_offset_mm", "mid-sagittal plane offset at the AC-PC midpoint (templates)", "mm", ""),
    ("ac_consistency_mm", "AC, subject against the target run's", "mm", ""),
    ("pc_consistency_mm", "PC, subject against the target run's", "mm", ""),
    ("plane_consistency_degrees", "plane, subject against the target run's", "°", ""),
    ("acpc_length_mm", "AC-PC distance found, subject", "mm", ""),
    ("confidence", "confidence (lower of the two volumes)", "0..1", ""),
)
SHARED_FIGURES = (
    ("mean_displacement_mm", "subject-to-target mean displacement", "mm", "median ≤ 0.5 (-refine)"),
    ("max_displacement_mm", "subject-to-target max displacement", "mm", ""),
    ("ac_transfer_mm", "target AC carried into the subject", "mm", ""),
    ("pc_transfer_mm", "target PC carried into the subject", "mm", ""),
    ("wall_seconds", "wall time", "s", "< 2"),
    ("cpu_seconds", "CPU time (user + system)", "s", ""),
    ("peak_memory_mb", "peak memory", "MB", ""),
)
SIDES = (("tool", "tessaloid"), ("tool_refine", "tessaloid -refine"), ("elastix", "elastix"))
TOOL_SIDES = ("tool", "tool_refine")


def summary(values):
    """(median, 90th percentile, max) of the values that exist, or None when there are none."""
    present = numpy.array([value for value in values if value is not None], dtype=float)
    if present.size == 0:
        return None
    return float(numpy.median(present)), float(numpy.percentile(present, 90)), float(present.max())


def _cell(statistics):
    return "–" if statistics is None else " / ".join(f"{value:.2f}" for value in statistics)


def _column(results, side, key):
    return [result[side][key] for result in results if side in result]


def _sides(results):
    return [(side, label) for side, label in SIDES if any(side in result for result in results)]


def summary_table(results):
    sides = _sides(results)
    lines = ["| figure | unit | " + " | ".join(f"{label} median / 90th / max" for _, label in sides)
             + " | target (tessaloid) |",
             "|---|---|" + "---|" * len(sides) + "---|"]
    for key, label, unit, goal in TOOL_ONLY_FIGURES + SHARED_FIGURES:
        cells = [_cell(summary(_column(results, side, key))) if side in TOOL_SIDES or (key, label, unit, goal) in
                 SHARED_FIGURES else "–" for side, _ in sides]
        lines.append(f"| {label} | {unit} | " + " | ".join(cells) + f" | {goal} |")
    for key, label, goal in (("failed", "cases with an error above 3 mm or no result", ""),
                             ("gross", "gross errors (AC or PC > 5 mm, plane > 5°, mean displ. > 5 mm, no result)",
                              "0")):
        counts = [str(sum(bool(result[side].get(key)) for result in results if side in result)) for side, _ in sides]
        lines.append(f"| {label} | count | " + " | ".join(counts) + f" | {goal} |")
    return "\n".join(lines)


def review_lines(results):
    """Does "needs review" catch the errors? Per behaviour: the errors above 3 mm and the gross ones that the tool
    flagged, and the flagged cases that were right."""
    lines = []
    for side, label in _sides(results):
        if side not in TOOL_SIDES:
            continue
        figures = [result[side] for result in results if side in result]
        if not any(figure.get("needs_review") is not None for figure in figures):
            lines.append(f"- {label}: the runs state no confidence.")
            continue
        flagged = [figure for figure in figures if figure.get("needs_review")]
        failed = [figure for figure in figures if figure["failed"]]
        gross = [figure for figure in figures if figure["gross"]]
        lines.append(f"- {label}: {len(flagged)} of {len(figures)} flagged for review; errors above 3 mm flagged: "
                     f"{sum(bool(figure.get('needs_review')) for figure in failed)} of {len(failed)}; gross errors "
                     f"flagged: {sum(bool(figure.get('needs_review')) for figure in gross)} of {len(gross)}; flagged "
                     f"without an error above 3 mm: {sum(not figure['failed'] for figure in flagged)}.")
    return lines


def ratio_lines(results):
    if not any("elastix" in result for result in results):
        return ["elastix was not run."]
    lines = []
    for key, label in (("wall_seconds", "median wall time"), ("cpu_seconds", "median CPU time"),
                       ("mean_displacement_mm", "median mean displacement"),
                       ("max_displacement_mm", "median max displacement")):
        tool, elastix = summary(_column(results, "tool", key)), summary(_column(results, "elastix", key))
        if tool and elastix and tool[0] > 0:
            lines.append(f"- {label}: elastix / tessaloid = {elastix[0]:.3g} / {tool[0]:.3g} = "
                         f"{elastix[0] / tool[0]:.2f}")
    return lines


def _number(value, digits=2):
    return "–" if value is None else f"{value:.{digits}f}"


def _tool_cells(figures):
    """AC / PC error, plane angle, mean displacement, confidence and flag of one behaviour's run."""
    if not figures:
        return "–"
    mark = " **gross**" if figures["gross"] else (" **> 3 mm**" if figures["failed"] else "")
    review = {None: "", True: ", review", False: ""}[figures.get("needs_review")]
    return (f"{_number(figures['ac_error_mm'])} / {_number(figures['pc_error_mm'])} mm, "
            f"{_number(figures['plane_angle_degrees'])}°, {_number(figures['mean_displacement_mm'])} mm, "
            f"c {_number(figures.get('confidence'))}{review}{mark}")


def case_table(results):
    sides = _sides(results)
    lines = ["| case | head | code | voxel (mm) | cut top / bottom, pad (mm) | rotation R, A, S (°) | shift (mm) "
             "| noise | " + " | ".join(f"{label}: AC / PC, plane, mean displ., confidence" if side in TOOL_SIDES
                                      else f"{label}: mean / max displ." for side, label in sides) + " |",
             "|" + "---|" * (8 + len(sides))]
    for result in results:
        case = result["case"]
        voxel = " × ".join(f"{size:g}" for size in case["voxel_size"]) if case["voxel_size"] else "source's"
        cells = [_tool_cells(result.get(side)) if side in TOOL_SIDES else
                 f"{_number(result[side].get('mean_displacement_mm'))} / "
                 f"{_number(result[side].get('max_displacement_mm'))}" if side in result else "–"
                 for side, _ in sides]
        lines.append(
            f"| {case['name']} | {case['head']} | {case['orientation_code']} | {voxel} | "
            f"{case['cut_top_mm']:g} / {case['cut_bottom_mm']:g}, {case.get('pad_mm', 0.0):g} | "
            f"{', '.join(f'{angle:.1f}' for angle in case['rotate_degrees'])} | "
            f"{', '.join(f'{shift:.1f}' for shift in case['shift_mm'])} | {case['noise_fraction'] * 100:.1f} % | "
            + " | ".join(cells) + " |")
    return "\n".join(lines)


def _elastix_version():
    try:
        version = subprocess.run(["elastix", "--version"], stdout=subprocess.PIPE, text=True).stdout.strip()
        return version.removeprefix("elastix version:").strip()
    except FileNotFoundError:
        return "not installed"


def _sha256(path):
    return hashlib.sha256(pathlib.Path(path).read_bytes()).hexdigest()


def _elastix_source(arguments):
    if arguments.elastix_from:
        return f"taken from the same cases of an earlier run ({arguments.elastix_from.name}), elastix not run again"
    return "measured in this run" if arguments.elastix else "not measured"


def write_plot(path, results):
    names = [result["case"]["name"].removeprefix("case") for result in results]
    positions = numpy.arange(len(results))
    figure, (accuracy, speed) = pyplot.subplots(2, 1, figsize=(13, 8), sharex=True)
    styles = {"tool": "o-", "tool_refine": "d-", "elastix": "s--"}
    for side, label in _sides(results):
        values = [numpy.nan if result.get(side, {}).get("mean_displacement_mm") is None
                  else result[side]["mean_displacement_mm"] for result in results]
        accuracy.plot(positions, values, styles[side], label=f"{label}: mean displacement")
        speed.plot(positions, [result.get(side, {}).get("wall_seconds", numpy.nan) for result in results],
                   styles[side], label=f"{label}")
    for side, label in _sides(results):
        if side not in TOOL_SIDES:
            continue
        for key, marker in (("ac_error_mm", "^"), ("pc_error_mm", "v")):
            values = [numpy.nan if result.get(side, {}).get(key) is None else result[side][key] for result in results]
            accuracy.plot(positions, values, marker, linestyle="none", alpha=0.7,
                          label=f"{label}: {key.split('_')[0].upper()} error")
    accuracy.axhline(1.0, color="grey", linewidth=0.8, linestyle=":")
    accuracy.set_ylabel("error (mm)")
    accuracy.set_yscale("log")
    accuracy.legend(fontsize=8, ncol=2)
    accuracy.set_title("Error per case (subject-to-target displacement within 60 mm of the centre; landmark errors)")
    speed.axhline(2.0, color="grey", linewidth=0.8, linestyle=":")
    speed.set_yscale("log")
    speed.set_ylabel("wall time per pair (s)")
    speed.set_xticks(positions, names, fontsize=7)
    speed.set_xlabel("case")
    speed.legend(fontsize=8)
    figure.tight_layout()
    picture = io.BytesIO()
    figure.savefig(picture, format="png", dpi=110)
    pyplot.close(figure)
    write_in_place(str(path), picture.getvalue())


def write_report(report_path, results, arguments, planned_cases):
    report_path = pathlib.Path(report_path)
    report_path.parent.mkdir(parents=True, exist_ok=True)
    plot_path, figures_path = report_path.with_suffix(".png"), report_path.with_suffix(".json")
    write_in_place(str(figures_path), json.dumps(results, indent=1) + "\n")
    write_plot(plot_path, results)
    text = [
        "# Accuracy of tessaloid on moved copies of open heads",
        "",
        f"Made by `bash bench/accuracy/run.sh --set {arguments.set}` on {datetime.date.today().isoformat()}: "
        f"{len(results)} of {planned_cases} pairs "
        f"(seed {arguments.seed}), each target an unmoved head and each subject a moved copy of it "
        "(scripts/sample_heads.py), measured against the copy's truth record. tessaloid runs with its default "
        "options and, where the report shows it, with -refine.",
        "",
        f"Machine: {platform.machine()}, {os.cpu_count()} cores, {platform.platform()}. "
        f"elastix {_elastix_version()} with {arguments.elastix_threads} threads and bench/accuracy/elastix_rigid.txt; "
        f"tessaloid with the target and the subject in two threads. Load average (1, 5, 15 min) when this report was written: "
        f"{', '.join(f'{load:.2f}' for load in os.getloadavg())}; the machine is shared, so wall times above the CPU "
        f"times mean other work was running. {arguments.conditions}",
        "",
        f"Model: {arguments.model} (SHA-256 {_sha256(arguments.model)[:16]}…). "
        f"elastix's figures: {_elastix_source(arguments)}.",
        "",
        "Landmarks, planes and confidence from each run's landmark report (-landmarks). On the templates (colin, "
        "icbm) the AC, PC and plane errors are taken against the truth; on the real scans (IXI numbers), whose marks "
        "are only approximate, against the target run's findings carried into the subject by the true "
        "transformation. A case is marked when a run gives no result or an AC, PC or mean displacement error exceeds "
        f"{measurements.FAILURE_MM:g} mm, and gross when one exceeds {measurements.GROSS_MM:g} mm or the plane "
        f"{measurements.GROSS_DEGREES:g}°.",
        "",
        "## Summary",
        "",
        summary_table(results),
        "",
        *ratio_lines(results),
        "",
        "Confidence against the error:",
        "",
        *review_lines(results),
        "",
        f"![error and time per case]({plot_path.name})",
        "",
        "## Per case",
        "",
        case_table(results),
        "",
        f"Every figure of every case: {figures_path.name}.",
        "",
    ]
    write_in_place(str(report_path), "\n".join(text))
