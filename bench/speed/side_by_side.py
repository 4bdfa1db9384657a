"""Speed side by side on the same pairs: tessaloid per pair and per volume against plastimatch's and
elastix's rigid registration.

    /usr/bin/python3 bench/speed/side_by_side.py --bin build-bench [--pairs 3] [--rounds 5] [--report bench/speed/report.md]

Each round runs every command once, in turn (tessaloid's pair, tessaloid-acpc on the subject, plastimatch,
elastix), so that a drift of the machine's speed touches them alike; the figures are medians over the
rounds of wall and CPU time (user + system, all threads) from GNU time. The load average is recorded
before and after: only a quiet machine gives figures worth comparing. The pairs are the accuracy
benchmark's moderate template cases (bench/accuracy), made and cached the same way.
"""
import argparse
import json
import os
import pathlib
import platform
import statistics
import sys

HERE = pathlib.Path(__file__).resolve().parent
REPOSITORY = HERE.parents[1]
sys.path.insert(0, str(REPOSITORY / "scripts"))
sys.path.insert(0, str(REPOSITORY / "bench" / "accuracy"))

from sidebyside import cases, pairs, timing  # noqa: E402


def pair_commands(binaries, model, target, subject, folder):
    """The commands timed for one pair, by name; each writes into its own folder."""
    folder.mkdir(parents=True, exist_ok=True)
    parameters = folder / "plastimatch.txt"
    parameters.write_text((HERE / "plastimatch_rigid.txt").read_text().format(
        fixed=target.nifti_path, moving=subject.nifti_path, xform=folder / "plastimatch_xform.txt"))
    elastix_out = folder / "elastix"
    elastix_out.mkdir(exist_ok=True)
    return {
        "tessaloid pair": [binaries / "tessaloid", "-m", model, "-trg", target.analyze_header, "-trgorient",
                           target.orientation_code, "-sub", subject.analyze_header, "-suborient",
                           subject.orientation_code, "-o", folder / "pair.txt"],
        "tessaloid-acpc, one volume": [binaries / "tessaloid-acpc", subject.nifti_path, "-m", model, "-o",
                                       folder / "subject"],
        "plastimatch": ["plastimatch", "register", parameters],
        "elastix": ["elastix", "-f", target.nifti_path, "-m", subject.nifti_path, "-p",
                    REPOSITORY / "bench" / "accuracy" / "elastix_rigid.txt", "-out", elastix_out],
    }


def measure(arguments):
    chosen = cases.make_cases(arguments.pairs, arguments.seed)
    load_before = os.getloadavg()
    rows = []
    for case in chosen:
        target = pairs.target_volume(case.head, arguments.work / "pairs")
        subject = pairs.subject_volume(case, arguments.work / "pairs")
        commands = pair_commands(arguments.bin, arguments.model, target, subject, arguments.work / "runs" / case.name)
        figures = {name: {"wall": [], "cpu": []} for name in commands}
        for _ in range(arguments.rounds):
            for name, command in commands.items():
                timed = timing.run_timed(command)
                if timed.exit_status != 0:
                    raise SystemExit(f"{name} failed on {case.name} with status {timed.exit_status}:\n{timed.output}")
                figures[name]["wall"].append(timed.wall_seconds)
                figures[name]["cpu"].append(timed.cpu_seconds)
        rows.append({"case": case.name, "figures": figures})
        print(case.name, {name: round(statistics.median(values["cpu"]), 2) for name, values in figures.items()})
    return {"pairs": rows, "rounds": arguments.rounds, "load_before": load_before, "load_after": os.getloadavg(),
            "machine": f"{platform.processor() or platform.machine()}, {os.cpu_count()} cores"}


def median(values):
    return statistics.median(values)


def write_report(results, path):
    names = list(results["pairs"][0]["figures"])
    lines = ["# Speed side by side", "",
             f"Machine: {results['machine']}; load average before {results['load_before'][0]:.2f}, after "
             f"{results['load_after'][0]:.2f}. Medians of {results['rounds']} rounds, commands in turn.", "",
             "| pair | " + " | ".join(f"{name} wall / CPU s" for name in names) + " |",
             "|---|" + "---|" * len(names)]
    for row in results["pairs"]:
        cells = [f"{median(row['figures'][n]['wall']):.2f} / {median(row['figures'][n]['cpu']):.2f}" for n in names]
        lines.append(f"| {row['case']} | " + " | ".join(cells) + " |")
    lines += ["", "Ratios to tessaloid's pair (median over the pairs of each pair's median):", ""]
    pair_name = names[0]
    for name in names[1:]:
        for figure in ("wall", "cpu"):
            ratio = median([median(row["figures"][name][figure]) / median(row["figures"][pair_name][figure])
                            for row in results["pairs"]])
            lines.append(f"- {name}: {ratio:.2f} × the {figure} time")
    path.write_text("\n".join(lines) + "\n")
    path.with_suffix(".json").write_text(json.dumps(results, indent=1) + "\n")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", type=pathlib.Path, default=REPOSITORY / "build-bench",
                        help="folder of tessaloid and tessaloid-acpc")
    parser.add_argument("--model", type=pathlib.Path, default=REPOSITORY / "models" / "T1acpc.mdl")
    parser.add_argument("--pairs", type=int, default=3)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--work", type=pathlib.Path, default=REPOSITORY / "work-data" / "speed")
    parser.add_argument("--report", type=pathlib.Path, default=HERE / "report.md")
    arguments = parser.parse_args(argv)
    write_report(measure(arguments), arguments.report)
    print(f"wrote {arguments.report}")


if __name__ == "__main__":
    main()
