"""The Markdown report, its plot and the per-case figures (JSON) of one benchmark run, written side by side."""
import datetime
import hashlib
import json
import os
import pathlib
import platform
import subprocess

import matplotlib

matplotlib.use("Agg")  # no display: draw straight into the PNG
import matplotlib.pyplot as pyplot  # noqa: E402
import numpy  # noqa: E402

from . import measurements  # noqa: E402

# (figure key, row label, unit, the target that the tool's figure is held to or "")
TOOL_ONLY_FIGURES = (
    ("ac_error_mm", "AC error, subject", "mm", "median ≤ 1.0, 90th ≤ 1.5"),
    ("pc_error_mm", "PC error, subject", "mm", "median ≤ 1.0, 90th ≤ 1.5"),
    ("target_ac_error_mm", "AC error, target", "mm", ""),
    ("target_pc_error_mm", "PC error, target", "mm", ""),
    ("plane_angle_degrees", "mid-sagittal plane angle", "°", "median ≤ 0.5"),
    ("plane_offset_mm", "mid-sagittal plane offset at the AC-PC midpoint", "mm", ""),
)
SHARED_FIGURES = (
    ("mean_displacement_mm", "subject-to-target mean displacement", "mm", "median ≤ 1.0"),
    ("max_displacement_mm", "subject-to-target max displacement", "mm", ""),
    ("ac_transfer_mm", "target AC carried into the subject", "mm", ""),
    ("pc_transfer_mm", "target PC carried into the subject", "mm", ""),
    ("wall_seconds", "wall time", "s", "< 2"),
    ("cpu_seconds", "CPU time (user + system)", "s", ""),
    ("peak_memory_mb", "peak memory", "MB", ""),
)
SIDES = (("tool", "tessaloid"), ("elastix", "elastix"))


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
        cells = [_cell(summary(_column(results, side, key))) for side, _ in sides]
        lines.append(f"| {label} | {unit} | " + " | ".join(cells) + f" | {goal} |")
    failures = [str(sum(result[side]["failed"] for result in results if side in result)) for side, _ in sides]
    lines.append("| failed cases | count | " + " | ".join(failures) + " | 0 |")
    return "\n".join(lines)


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


def case_table(results):
    lines = ["| case | head | code | voxel (mm) | cut top / bottom (mm) | rotation R, A, S (°) | shift (mm) | noise "
             "| AC / PC error (mm) | plane (° / mm) | mean / max displ. tessaloid (mm) | mean / max displ. elastix (mm) "
             "| wall tessaloid / elastix (s) | peak MB tessaloid / elastix |",
             "|" + "---|" * 14]
    for result in results:
        case, tool, elastix = result["case"], result["tool"], result.get("elastix", {})
        mark = " **failed**" if tool["failed"] else ""
        lines.append(
            f"| {case['name']}{mark} | {case['head']} | {case['orientation_code']} | "
            f"{' × '.join(f'{size:g}' for size in case['voxel_size'])} | "
            f"{case['cut_top_mm']:g} / {case['cut_bottom_mm']:g} | "
            f"{', '.join(f'{angle:.1f}' for angle in case['rotate_degrees'])} | "
            f"{', '.join(f'{shift:.1f}' for shift in case['shift_mm'])} | {case['noise_fraction'] * 100:.1f} % | "
            f"{_number(tool['ac_error_mm'])} / {_number(tool['pc_error_mm'])} | "
            f"{_number(tool['plane_angle_degrees'])} / {_number(tool['plane_offset_mm'])} | "
            f"{_number(tool['mean_displacement_mm'])} / {_number(tool['max_displacement_mm'])} | "
            f"{_number(elastix.get('mean_displacement_mm'))} / {_number(elastix.get('max_displacement_mm'))} | "
            f"{_number(tool['wall_seconds'])} / {_number(elastix.get('wall_seconds'))} | "
            f"{_number(tool['peak_memory_mb'], 0)} / {_number(elastix.get('peak_memory_mb'), 0)} |")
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
    return "not measured" if arguments.skip_elastix else "measured in this run"


def write_plot(path, results):
    names = [result["case"]["name"].removeprefix("case") for result in results]
    positions = numpy.arange(len(results))
    figure, (accuracy, speed) = pyplot.subplots(2, 1, figsize=(13, 8), sharex=True)
    for side, label in _sides(results):
        values = [numpy.nan if value is None else value for value in _column(results, side, "mean_displacement_mm")]
        accuracy.plot(positions, values, "o-" if side == "tool" else "s--", label=f"{label}: mean displacement")
        speed.plot(positions, _column(results, side, "wall_seconds"), "o-" if side == "tool" else "s--",
                   label=f"{label}")
    for key, marker, label in (("ac_error_mm", "^", "tessaloid: AC error"), ("pc_error_mm", "v", "tessaloid: PC error")):
        values = [numpy.nan if value is None else value for value in _column(results, "tool", key)]
        accuracy.plot(positions, values, marker, linestyle="none", alpha=0.7, label=label)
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
    partial = path.with_name(f".{path.name}.partial-{os.getpid()}.png")
    figure.savefig(partial, dpi=110)
    pyplot.close(figure)
    os.replace(partial, path)


def _write_in_place(path, text):
    partial = path.with_name(f".{path.name}.partial-{os.getpid()}")
    partial.write_text(text)
    os.replace(partial, path)


def write_report(report_path, results, arguments, planned_cases):
    report_path = pathlib.Path(report_path)
    report_path.parent.mkdir(parents=True, exist_ok=True)
    plot_path, figures_path = report_path.with_suffix(".png"), report_path.with_suffix(".json")
    _write_in_place(figures_path, json.dumps(results, indent=1) + "\n")
    write_plot(plot_path, results)
    landmark_source = ("the landmark report (-landmarks)" if all(result["landmarks_from_report"] for result in results)
                       else "the output file's AC-PC blocks with the true AC-PC distance (no landmark report)")
    text = [
        "# Accuracy and speed of tessaloid beside elastix",
        "",
        f"Made by `bash bench/accuracy/run.sh` on {datetime.date.today().isoformat()}: {len(results)} of "
        f"{planned_cases} pairs "
        f"(seed {arguments.seed}), each target an unmoved open head and each subject a moved copy of it "
        "(scripts/sample_heads.py), measured against the copy's truth record.",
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
        f"Landmarks and planes from {landmark_source}. A case fails when a run gives no result or an AC, PC or mean "
        f"displacement error exceeds {measurements.FAILURE_MM:g} mm.",
        "",
        "## Summary",
        "",
        summary_table(results),
        "",
        *ratio_lines(results),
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
    _write_in_place(report_path, "\n".join(text))
