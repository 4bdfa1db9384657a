#!/usr/bin/env python3
"""Accuracy and speed of tessaloid side by side with elastix's rigid registration, on seeded moved copies of the
open heads. Writes the per-case figures (JSON), a Markdown report and a plot.

  accuracy_benchmark.py --program build-bench/tessaloid --model models/T1acpc.mdl [--cases 40] [--seed 7]
"""
import argparse
import dataclasses
import json
import os
import pathlib
import sys

import numpy

HERE = pathlib.Path(__file__).resolve().parent
REPOSITORY = HERE.parents[1]
sys.path.insert(0, str(REPOSITORY / "scripts"))

from sidebyside import cases, elastix_run, errors, measurements, pairs, report, tool_run  # noqa: E402


def measure_case(case, targets, arguments, with_report, earlier_elastix):
    target = targets[case.head]
    subject = pairs.subject_volume(case, arguments.work / "pairs")
    truth = subject.truth()
    true_transform = numpy.array(truth["subject_to_target"])
    truths = {"target": errors.true_landmarks_mm(target.truth()), "subject": errors.true_landmarks_mm(truth)}
    distances = {role: float(numpy.linalg.norm(points["PC"] - points["AC"]))
                 for role, points in truths.items()}
    runs = arguments.work / "runs" / case.name
    tool = tool_run.run_tool(arguments.program, arguments.model, target, subject, runs / "tool", distances,
                             with_report)
    subject_plane = errors.plane_in_subject(errors.true_plane_of_source(case.head), true_transform)
    figures = {"tool": measurements.tool_figures(tool, true_transform, truths, subject_plane)}
    if tool.subject_to_target is None:
        print(f"{case.name}: tessaloid ended with status {tool.timed.exit_status}:\n{tool.timed.output}")
    if dataclasses.astuple(case) in earlier_elastix:
        figures["elastix"] = earlier_elastix[dataclasses.astuple(case)]
    elif not arguments.skip_elastix:
        registration = elastix_run.run_elastix(HERE / "elastix_rigid.txt", target, subject, runs / "elastix",
                                               arguments.elastix_threads)
        figures["elastix"] = measurements.elastix_figures(registration, true_transform, truths)
    return {"case": dataclasses.asdict(case), "landmarks_from_report": tool.landmarks_from_report,
            **{side: values if isinstance(values, dict) else dataclasses.asdict(values)
               for side, values in figures.items()}}


def read_earlier_elastix(path):
    """elastix's figures of an earlier run (its report .json), by case: they do not depend on the tool or model."""
    if path is None:
        return {}
    return {dataclasses.astuple(cases.Case(**{key: tuple(value) if isinstance(value, list) else value
                                             for key, value in result["case"].items()})): result["elastix"]
            for result in json.loads(path.read_text()) if "elastix" in result}


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", type=pathlib.Path, required=True, help="the tessaloid executable")
    parser.add_argument("--model", type=pathlib.Path, required=True, help="the landmark model file")
    parser.add_argument("--cases", type=int, default=40, help="number of pairs (default 40)")
    parser.add_argument("--seed", type=int, default=7, help="seed of the case set (default 7)")
    parser.add_argument("--work", type=pathlib.Path, default=REPOSITORY / "work-data" / "accuracy",
                        help="folder for the pairs and the runs' files (default work-data/accuracy)")
    parser.add_argument("--elastix-threads", type=int, default=os.cpu_count(),
                        help="threads elastix may use (default: all cores, as a user would run it)")
    parser.add_argument("--skip-elastix", action="store_true", help="measure tessaloid only")
    parser.add_argument("--elastix-from", type=pathlib.Path, metavar="REPORT.json",
                        help="take elastix's figures of the same cases from an earlier run instead of running it")
    parser.add_argument("--conditions", default="", help="a sentence on the machine's load during the run")
    parser.add_argument("--report", type=pathlib.Path, default=HERE / "report.md",
                        help="the Markdown report; the plot and the figures go beside it (.png, .json)")
    return parser.parse_args(argv)


def main(argv=None):
    arguments = parse_arguments(argv)
    case_list = cases.make_cases(arguments.cases, arguments.seed)
    targets = {head: pairs.target_volume(head, arguments.work / "pairs") for head in cases.HEADS}
    with_report = tool_run.offers_landmark_report(arguments.program)
    earlier_elastix = read_earlier_elastix(arguments.elastix_from)
    results = []
    for case in case_list:
        results.append(measure_case(case, targets, arguments, with_report, earlier_elastix))
        tool = results[-1]["tool"]
        print(f"{case.name} {case.head} {case.orientation_code}: tessaloid {tool['wall_seconds']:.2f} s, "
              f"mean displacement {tool['mean_displacement_mm']}", flush=True)
        # Rewritten after every case, so that an interrupted run still leaves a report of the cases done.
        report.write_report(arguments.report, results, arguments, len(case_list))
    return 0


if __name__ == "__main__":
    sys.exit(main())
