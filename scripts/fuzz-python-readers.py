#!/usr/bin/python3
"""A seeded mutation fuzzer for the Python readers of outside input (tests/fuzz/python/python_readers.py).

    /usr/bin/python3 scripts/fuzz-python-readers.py [--seconds S] [--seed N] [--work FOLDER] [READER ...]

For each reader in turn (all by default), for S seconds (default 1800): take a file of its corpus or a
mutant found so far, mutate it (bit flips, bytes set, inserted or deleted, ranges copied, spliced
with another file, cut short, and the tokens these tables are made of: tabs, line ends, n/a, numbers
that are not finite, a byte order mark, text that is not UTF-8) and give it to the reader. An input the
reader neither accepts nor refuses with its own error is written to WORK/READER_crash-SHA1 (default
work-data/fuzz-python) and reported; once its defect is fixed, it goes into the reader's corpus, which
tests/fuzz/python_readers_test.py replays in CI. Mutants that reach a new refusal message or accepted
shape are kept as further starting points. Prints, per reader, the executions, seconds and crashes.
"""
import argparse
import hashlib
import pathlib
import random
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "fuzz" / "python"))

import python_readers  # noqa: E402

TOKENS = [b"\t", b"\n", b"\r\n", b"\r", b"n/a", b"", b"nan", b"inf", b"-inf", b"1e309", b"-0", b"0x10", b"1_0",
          b"\xef\xbb\xbf", b"\xff\xfe", b"\x00", b"\xc3\xa9", b"\xe2\x80\xa8", b"\x85", b"yes", b"no", b"ok",
          b"failed", b"pass", b"fail", b"unsure", b"subject", b"file", b"rating", b"note", b"status", b" ",
          b"\\", b"\"", b"'", b"#", b"99999999999999999999999"]


def mutate(data, others, rng):
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        choice = rng.randrange(8)
        where = rng.randint(0, len(data))
        if choice == 0 and data:
            spot = rng.randrange(len(data))
            data[spot] ^= 1 << rng.randrange(8)
        elif choice == 1 and data:
            data[rng.randrange(len(data))] = rng.randrange(256)
        elif choice == 2:
            data[where:where] = rng.choice(TOKENS)
        elif choice == 3 and data:
            end = min(len(data), where + rng.randint(1, 16))
            del data[where:end]
        elif choice == 4 and data:
            start = rng.randrange(len(data))
            piece = data[start:start + rng.randint(1, 64)]
            data[where:where] = piece
        elif choice == 5 and others:
            other = rng.choice(others)
            cut = rng.randint(0, len(other))
            data = data[:where] + bytearray(other[cut:])
        elif choice == 6:
            data = data[:where]
        else:
            # Replace one tab-separated field with a token.
            fields = bytes(data).split(b"\t")
            fields[rng.randrange(len(fields))] = rng.choice(TOKENS)
            data = bytearray(b"\t".join(fields))
    return bytes(data)


def shape(name, path):
    """A coarse summary of what the reader made of the input, to keep mutants that reach somewhere new."""
    read, refusals, _ = python_readers.READERS[name]
    try:
        result = read(str(path))
    except refusals as refusal:
        text = str(refusal).replace(str(path), "")
        return "refused: " + "".join(c for c in text if not c.isdigit())[:80]
    except Exception:  # noqa: BLE001
        return "defect"
    return f"accepted {min(len(result), 3)}"


def campaign(name, seconds, rng, work):
    corpus = [path.read_bytes() for path in sorted(python_readers.corpus_folder(name).iterdir())]
    pool = list(corpus)
    seen = set()
    executions = 0
    crashes = 0
    with tempfile.TemporaryDirectory() as scratch:
        path = pathlib.Path(scratch) / "input.tsv"
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            data = mutate(rng.choice(pool), corpus, rng)
            path.write_bytes(data)
            executions += 1
            defect = python_readers.run_reader(name, path)
            if defect is not None:
                digest = hashlib.sha1(data).hexdigest()
                crash = work / f"{name}_crash-{digest}"
                if not crash.exists():
                    crash.write_bytes(data)
                    crashes += 1
                    print(f"{name}: {defect} -> {crash}", flush=True)
                continue
            if executions % 8 == 0:
                found = shape(name, path)
                if found not in seen:
                    seen.add(found)
                    pool.append(data)
    return executions, crashes, len(pool) - len(corpus)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seconds", type=float, default=1800)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--work", default=str(ROOT / "work-data" / "fuzz-python"))
    parser.add_argument("readers", nargs="*", default=list(python_readers.READERS))
    arguments = parser.parse_args()
    work = pathlib.Path(arguments.work)
    work.mkdir(parents=True, exist_ok=True)
    rng = random.Random(arguments.seed)
    total_crashes = 0
    for name in arguments.readers:
        started = time.monotonic()
        executions, crashes, kept = campaign(name, arguments.seconds, rng, work)
        total_crashes += crashes
        print(f"{name}: {executions} executions in {time.monotonic() - started:.0f} s, {kept} mutants kept, "
              f"{crashes} crashes", flush=True)
    return 1 if total_crashes else 0


if __name__ == "__main__":
    sys.exit(main())
