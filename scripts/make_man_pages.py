#!/usr/bin/python3
"""Man pages (section 1) of the seven commands, made by Debian's help2man from each command's own help and
--version text, so that a page lists exactly the options its command takes.

    /usr/bin/python3 scripts/make_man_pages.py BIN_FOLDER OUTPUT_FOLDER [--prefix PREFIX] [--staged STAGED]

BIN_FOLDER holds the seven commands: a build tree, or the bin folder of an install. PREFIX is where the package
installs them (default /usr), named in the pages' FILES sections. STAGED, for a package build that runs the
commands from its staging folder, is that folder's prefix: a path under it in a command's help (the Python
commands' default model) is shown under PREFIX instead, where it lies once installed.

help2man reads an option table of GNU's form, an option indented and its text in a column. The compiled commands
print "-x ARG: text" lines, the form their users' scripts and habits know, so their help is turned into GNU's form
for help2man here rather than in the programs. Writes OUTPUT_FOLDER/COMMAND.1; exits 1, naming the command, when a
command's help or version text is missing or not as expected.
"""
import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile

# Command -> the option that prints its whole option table, and the line of its NAME section.
COMMANDS = {
    "tessaloid": ("-help-all", "rigid subject-to-target transformation of two T1-weighted head volumes via AC-PC"),
    "tessaloid-acpc": ("--help", "AC-PC landmarks and transformation of one T1-weighted head volume"),
    "tessaloid-compose": ("--help", "compose two tessaloid-acpc results into a subject-to-target transformation"),
    "tessaloid-train": ("-h", "train or check a landmark model for the AC-PC commands"),
    "tessaloid-bids": ("--help", "AC-PC alignment of every T1w scan of a BIDS dataset, as BIDS derivatives"),
    "tessaloid-review": ("--help", "review and fix AC-PC landmarks of an output folder in the browser"),
    "tessaloid-report": ("--help", "write the HTML QC report of a folder of AC-PC results"),
}
READS_DEFAULT_MODEL = {"tessaloid", "tessaloid-acpc", "tessaloid-bids", "tessaloid-review"}
READS_VELHOME = {"tessaloid", "tessaloid-acpc"}

DESCRIPTION_COLUMN = 24
CONTINUATION = " " * DESCRIPTION_COLUMN


class Refused(Exception):
    pass


def gnu_option_table(help_text):
    """The compiled commands' help with each option line in GNU's form: "-x ARG: text" and "-x ARG   text" (the
    pair tool's further options) become the option indented by two and its text in a column below it, a line
    indented by four continues the text, and an "Options:" heading goes before the first option, so that help2man
    gives the options a section of their own."""
    lines = []
    in_option = False
    heading_written = False
    for line in help_text.splitlines():
        columned = re.match(r"^(-\S+(?: [^\s:]+)?) {2,}(\S.*)$", line)
        colon = None if columned else re.match(r"^(-[^:]*?): (.*)$", line)
        option = columned or colon
        if option:
            if not heading_written:
                if lines and lines[-1] != "":
                    lines.append("")
                lines.append("Options:")
                heading_written = True
            lines += ["  " + option.group(1), CONTINUATION + option.group(2)]
            in_option = True
        elif in_option and line.startswith("    ") and line.strip():
            lines.append(CONTINUATION + line.strip())
        else:
            lines.append(line)
            in_option = False
    return "\n".join(lines) + "\n"


def argparse_help(help_text):
    """argparse's help, with its "options:" heading as help2man's OPTIONS section and without the build machine's
    core count, which argparse shows as the default of -j and which no reader's machine shares."""
    help_text = re.sub(r"^options:$", "Options:", help_text, flags=re.M)
    return re.sub(r", \d+ here\)", ")", help_text)


def one_synopsis_a_line(help_text, name):
    """The usage lines as help2man reads a synopsis: "Usage: NAME ..." on one line, each further form of the
    command on an "or:" line. argparse wraps a long usage over indented lines, and the trainer indents its second
    form under the first; help2man takes neither."""
    lines = help_text.split("\n")
    for start, line in enumerate(lines):
        if re.match(r"^[Uu]sage: ", line):
            break
    else:
        raise Refused(f"{name}: its help has no usage line")
    forms = [line.split(":", 1)[1].strip()]
    end = start + 1
    while end < len(lines) and lines[end].startswith(" ") and lines[end].strip():
        words = lines[end].strip()
        if words.split()[0] == name:
            forms.append(words)
        else:
            forms[-1] += " " + words
        end += 1
    synopsis = ["Usage: " + forms[0]] + ["  or: " + form for form in forms[1:]]
    return "\n".join(lines[:start] + synopsis + lines[end:])


def run(command, option):
    environment = {name: value for name, value in os.environ.items() if name != "VELHOME"}
    # argparse wraps its help to COLUMNS, and would split a long path of the staging folder over two lines
    # before it could be rewritten; help2man fills the text anew for the page in any case.
    environment.update(COLUMNS="1000", LC_ALL="C.UTF-8")
    try:
        completed = subprocess.run([command, option], capture_output=True, text=True, env=environment, timeout=60)
    except OSError as error:
        raise Refused(f"{command} cannot be run: {error.strerror}") from error
    if completed.returncode != 0 or not completed.stdout.strip():
        raise Refused(f"{command} {option} exited with status {completed.returncode} and printed "
                      f"{len(completed.stdout)} characters; a man page needs its text and status 0\n{completed.stderr}")
    return completed.stdout


def extra_sections(name, prefix):
    """help2man's include text: what a command's help leaves out and a man page reader looks for."""
    model = f"{prefix}/share/tessaloid/models/T1acpc.mdl"
    sections = []
    if name in READS_VELHOME:
        sections.append(
            "[ENVIRONMENT]\n"
            ".TP\n.B VELHOME\n"
            "When set, names the folder whose T1acpc.mdl is the default model, in place of the installed one.\n"
            ".TP\n.B TESSALOID_SIMD_TARGET\n"
            "Forces one instruction set of the SIMD kernels (AVX3, AVX2, SSE4, SSSE3 or SCALAR); every set gives\n"
            "the same results.\n")
    if name in READS_DEFAULT_MODEL:
        sections.append(
            "[FILES]\n"
            f".TP\n.I {model}\n"
            "The default landmark model, used without -m (or --model); --version names it with its SHA-256.\n"
            f".TP\n.I {model}.ranges\n"
            "The levels by which each result is judged and flagged for review.\n"
            f".TP\n.I {prefix}/share/tessaloid/models/README.md\n"
            "The model's card: how it was trained, on which heads, its accuracy and its licence\n"
            "(CC BY-SA 3.0, credit \"IXI dataset\").\n")
    see_also = ",\n".join(f".BR {other} (1)" for other in COMMANDS if other != name)
    sections.append(f"[SEE ALSO]\n{see_also}\n.PP\n"
                    f"The README of the package, {prefix}/share/doc/tessaloid/README.md.gz, describes every command\n"
                    "with examples.\n")
    return "\n".join(sections)


def make_page(name, bin_folder, output_folder, prefix, staged, scratch):
    help_option, summary = COMMANDS[name]
    command = os.path.join(bin_folder, name)
    help_text = run(command, help_option)
    version_text = run(command, "--version")
    first_line = version_text.splitlines()[0]
    if not re.fullmatch(re.escape(name) + r" \S+", first_line):
        raise Refused(f"{command} --version printed {first_line!r}, not '{name} VERSION'")
    help_text = argparse_help(help_text) if help_text.startswith("usage:") else gnu_option_table(help_text)
    help_text = one_synopsis_a_line(help_text, name)
    if staged:
        help_text = help_text.replace(staged.rstrip("/") + "/", prefix.rstrip("/") + "/")

    # help2man runs the program it documents: a stand-in of the same name prints the prepared texts.
    stand_in = os.path.join(scratch, name)
    for suffix, text in (("help", help_text), ("version", first_line + "\n")):
        with open(f"{stand_in}.{suffix}", "w") as stream:
            stream.write(text)
    with open(stand_in, "w") as stream:
        stream.write(f'#!/bin/sh\ncase "$1" in --version) exec cat {shlex.quote(stand_in + ".version")} ;; '
                     f'*) exec cat {shlex.quote(stand_in + ".help")} ;; esac\n')
    os.chmod(stand_in, 0o755)
    include = os.path.join(scratch, name + ".h2m")
    with open(include, "w") as stream:
        stream.write(extra_sections(name, prefix))
    page = os.path.join(output_folder, name + ".1")
    version = first_line.split()[1]
    completed = subprocess.run(["help2man", "--no-info", "--section=1", "--name=" + summary,
                                "--source=tessaloid " + version,
                                "--include=" + include, "--output=" + page, stand_in],
                               capture_output=True, text=True)
    if completed.returncode != 0:
        raise Refused(f"help2man failed on {name}: {completed.stderr.strip()}")
    return page


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bin_folder")
    parser.add_argument("output_folder")
    parser.add_argument("--prefix", default="/usr")
    parser.add_argument("--staged")
    arguments = parser.parse_args(argv)
    os.makedirs(arguments.output_folder, exist_ok=True)
    try:
        with tempfile.TemporaryDirectory(prefix="tessaloid-man-") as scratch:
            for name in COMMANDS:
                print(make_page(name, arguments.bin_folder, arguments.output_folder, arguments.prefix,
                                arguments.staged, scratch))
    except Refused as error:
        print(f"make_man_pages.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
