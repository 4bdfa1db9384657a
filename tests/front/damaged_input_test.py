"""A compressed scan whose data is damaged is refused by the pair tool and the per-volume command alike,
with one line that names the file and the damage, before anything is estimated or written: an output
of an earlier run stays as it was and no new one appears."""
import os
import pathlib
import subprocess
import tempfile
import unittest

SOURCE = pathlib.Path(os.environ.get("TESSALOID_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
BINARY = pathlib.Path(os.environ.get("TESSALOID_BINARY_DIR", SOURCE / "build"))
MODEL = SOURCE / "models" / "T1acpc.mdl"
SCAN = (SOURCE / "data" / "ixi" / "IXI015-HH-1258_T1.nii.gz").read_bytes()
EARLIER_OUTPUT = b"an earlier run's result\n"


def flipped(at):
    damaged = bytearray(SCAN)
    damaged[at] ^= 0xFF
    return bytes(damaged)


# (what, bytes, the reason after "its compressed data is damaged: ", or None where only the damage is sure)
DAMAGED = [
    ("a byte flipped in the header's block", flipped(40), None),
    ("a byte flipped at a third", flipped(len(SCAN) // 3), None),
    ("a byte flipped in the middle", flipped(len(SCAN) // 2), None),
    ("a byte flipped at two thirds", flipped(2 * len(SCAN) // 3), None),
    ("a flipped CRC", flipped(len(SCAN) - 8), "it holds a CRC that does not match its content"),
    ("a wrong length trailer", flipped(len(SCAN) - 4), "it holds a length trailer that does not match its content"),
    ("cut inside the deflate stream", SCAN[:len(SCAN) // 2], "the file ends before its compressed data does"),
    ("trailing garbage", SCAN + b"garbage!",
     "8 bytes that are neither gzip members nor padding follow its last member"),
]


def pair_tool(folder, scan):
    return [str(BINARY / "tessaloid"), "-m", str(MODEL), "-trg", scan, "-sub", scan, "-o",
            str(folder / "out.txt"), "-landmarks", str(folder / "out.json")]


def per_volume_command(folder, scan):
    return [str(BINARY / "tessaloid-acpc"), scan, "-m", str(MODEL), "-o", str(folder / "out"), "-all"]


# (command, how it is run, the stream that carries its messages)
COMMANDS = [("tessaloid", pair_tool, "stdout"), ("tessaloid-acpc", per_volume_command, "stderr")]


class DamagedCompressedInput(unittest.TestCase):
    def test_every_command_refuses_every_damage_in_one_line_and_writes_nothing(self):
        for what, content, reason in DAMAGED:
            for command, arguments, stream in COMMANDS:
                with self.subTest(damage=what, command=command), tempfile.TemporaryDirectory() as folder:
                    folder = pathlib.Path(folder)
                    scan = folder / "scan.nii.gz"
                    scan.write_bytes(content)
                    earlier = folder / ("out.txt" if command == "tessaloid" else "out_acpc.txt")
                    earlier.write_bytes(EARLIER_OUTPUT)
                    run = subprocess.run(arguments(folder, str(scan)), capture_output=True, text=True)
                    self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                    printed = getattr(run, stream)
                    lines = [line for line in printed.splitlines() if "compressed data" in line]
                    self.assertEqual(len(lines), 1, printed)
                    prefix = f"Error: cannot read {scan}: its compressed data is damaged: "
                    self.assertTrue(lines[0].startswith(prefix), lines[0])
                    if reason is not None:
                        self.assertEqual(lines[0], prefix + reason + ".")
                    self.assertEqual(sorted(p.name for p in folder.iterdir()), sorted(["scan.nii.gz", earlier.name]))
                    self.assertEqual(earlier.read_bytes(), EARLIER_OUTPUT)


if __name__ == "__main__":
    unittest.main()
