#!/usr/bin/env python3
"""Accuracy and speed of tessaloid, on seeded moved copies of the open heads, in its default behaviour and with
-refine, optionally side by side with elastix's rigid registration. Writes the per-case figures (JSON), a Markdown
report and a plot.

  accuracy_benchmark.py --program build-bench/tessaloid --model models/T1acpc.mdl [--set quick|full|standard]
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
# The report writes its files through the cohort package's in-place writer.
sys.path.insert(0, str(REPOSITORY / "src" / "cohort"))

from sampleheads import sources  # noqa: E402
from sidebyside import cases, elastix_run, errors, measurements, pairs, report, tool_run  # noqa: E402


# The tool's behaviours measured side by side: result key -> extra command-line options.
BEHAVIOURS = {"tool": [], "tool_refine": ["-refine"]}


def measure_case(case, arguments, earlier_elastix):
    target = pairs.target_volume(case.head, arguments.work / "pairs")
    subject = pairs.subject_volume(case, arguments.work / "pairs")
    truth = subject.truth()
    true_transform = numpy.array(truth["subject_to_target"])
    truths = {"target": errors.true_landmarks_mm(target.truth()), "subject": errors.true_landmarks_mm(truth)}
    runs = arguments.work / "runs" / case.name
    real_scan = sources.is_real_scan(case.head)
    subject_plane = None if real_scan else errors.plane_in_subject(errors.true_plane_of_source(case.head),
                                                                   true_transform)
    figures = {}
    for behaviour in arguments.behaviours:
        tool = tool_run.run_tool(arguments.program, arguments.model, target, subject, runs / behaviour,
                                 BEHAVIOURS[behaviour])
        figures[behaviour] = measurements.tool_figures(tool, true_transform, truths, subject_plane, real_scan)
        if tool.subject_to_target is None:
            print(f"{case.name} {behaviour}: tessaloid ended with status {tool.timed.exit_status}:\n"
                  f"{tool.timed.output}")
    if dataclasses.astuple(case) in earlier_elastix:
        figures["elastix"] = earlier_elastix[dataclasses.astuple(case)]
    elif arguments.elastix:
        registration = elastix_run.run_elastix(HERE / "elastix_rigid.txt", target, subject, runs / "elastix",
                                               arguments.elastix_threads)
        figures["elastix"] = measurements.elastix_figures(registration, true_transform, truths)
    return {"case": dataclasses.asdict(case), "real_scan": real_scan,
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
    parser.add_argument("--set", choices=tuple(CASE_SETS), default="quick",
                        help="quick: 12 hard pairs for iteration (the default); full: 40 hard pairs, for the report; "
                             "standard: the moderate template pairs of the earlier reports")
    parser.add_argument("--cases", type=int, help="number of pairs (default: the set's)")
    parser.add_argument("--heads", help="comma-separated heads of the hard sets: colin, icbm, IXI numbers "
                                        f"(default {','.join(cases.HARD_HEADS)})")
    parser.add_argument("--seed", type=int, default=7, help="seed of the case set (default 7)")
    parser.add_argument("--behaviours", default="tool,tool_refine",
                        help="the tool's behaviours to run, comma-separated: tool (default options), tool_refine "
                             "(-refine); default both")
    parser.add_argument("--work", type=pathlib.Path, default=REPOSITORY / "work-data" / "accuracy",
                        help="folder for the pairs and the runs' files (default work-data/accuracy)")
    parser.add_argument("--elastix-threads", type=int, default=os.cpu_count(),
                        help="threads elastix may use (default: all cores, as a user would run it)")
    parser.add_argument("--elastix", action="store_true", help="run elastix on every pair too")
    parser.add_argument("--elastix-from", type=pathlib.Path, metavar="REPORT.json",
                        help="take elastix's figures of the same cases from an earlier run instead of running it")
    parser.add_argument("--conditions", default="", help="a sentence on the machine's load during the run")
    parser.add_argument("--report", type=pathlib.Path,
                        help="the Markdown report (default bench/accuracy/report-SET.md); the plot and the figures "
                             "go beside it (.png, .json)")
    return parser.parse_args(argv)


# Set name -> (default number of pairs, the function that draws them from (count, seed, heads)).
CASE_SETS = {
    "quick": (12, cases.make_hard_cases),
    "full": (40, cases.make_hard_cases),
    "standard": (40, lambda count, seed, heads: cases.make_cases(count, seed)),
}


def main(argv=None):
    arguments = parse_arguments(argv)
    default_count, make = CASE_SETS[arguments.set]
    arguments.cases = arguments.cases or default_count
    arguments.report = arguments.report or HERE / f"report-{arguments.set}.md"
    heads = tuple(arguments.heads.split(",")) if arguments.heads else cases.HARD_HEADS
    unknown = [head for head in heads if head not in sources.SOURCE_NAMES]
    if unknown:
        raise SystemExit(f"unknown heads: {', '.join(unknown)} (known: {', '.join(sources.SOURCE_NAMES)})")
    arguments.behaviours = arguments.behaviours.split(",")
    if any(behaviour not in BEHAVIOURS for behaviour in arguments.behaviours):
        raise SystemExit(f"behaviours are among {', '.join(BEHAVIOURS)}")
    case_list = make(arguments.cases, arguments.seed, heads)
    earlier_elastix = read_earlier_elastix(arguments.elastix_from)
    results = []
    for case in case_list:
        results.append(measure_case(case, arguments, earlier_elastix))
        summaries = ", ".join(f"{behaviour} {results[-1][behaviour]['wall_seconds']:.2f} s, mean displacement "
                              f"{results[-1][behaviour]['mean_displacement_mm']}" for behaviour in arguments.behaviours)
        print(f"{case.name} {case.head} {case.orientation_code}: {summaries}", flush=True)
        # Rewritten after every case, so that an interrupted run still leaves a report of the cases done.
        report.write_report(arguments.report, results, arguments, len(case_list))
    return 0


if __name__ == "__main__":
    sys.exit(main())
