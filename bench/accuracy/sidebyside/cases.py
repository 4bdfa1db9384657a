"""The seeded sets of test pairs: each case is one moved copy (the subject) of an unmoved head (the target).

Rotations, shifts, noise and the bias field are drawn from the seed; orientation codes, voxel sizes and fields of
view are dealt in cycles of different lengths, so that every value of each appears with every head and the
combinations vary from case to case.

Two sets: "standard", moderate moves of the two templates (the set of the earlier reports), and "hard", the poses
and grids that break a plane search or a landmark search: real whole heads with neck, fields of view widened or
cut, voxels three times longer along one axis in every axis order, pitches of 30 degrees, rolls and yaws of 15,
shifts of 25 mm.
"""
import dataclasses

import numpy

HEADS = ("colin", "icbm")
# Both handednesses and both kinds of axis order (the working orientation PIL among them).
ORIENTATION_CODES = ("RAS", "LPS", "PIL", "ASL", "LPI")
VOXEL_SIZES = ((1.0, 1.0, 1.0), (1.2, 1.0, 1.0), (0.9, 0.9, 1.5))
# (mm cut from the top, mm cut from the bottom) of the field of view.
FIELDS_OF_VIEW = ((0.0, 0.0), (20.0, 0.0), (0.0, 20.0))
# Largest rotation in degrees about R (pitch), A (roll) and S (yaw), and largest shift in mm along each axis.
LARGEST_ROTATION = (20.0, 10.0, 10.0)
LARGEST_SHIFT = 20.0
NOISE_RANGE = (0.01, 0.04)
BIAS_FRACTION = 0.15


@dataclasses.dataclass(frozen=True)
class Case:
    name: str
    head: str
    seed: int
    rotate_degrees: tuple
    shift_mm: tuple
    orientation_code: str
    voxel_size: tuple
    cut_top_mm: float
    cut_bottom_mm: float
    noise_fraction: float
    bias_fraction: float
    pad_mm: float = 0.0

    def move_arguments(self):
        """The options of `sample_heads.py move` that make this case's subject, to repeat a case by hand."""
        arguments = ["--source", self.head, "--seed", str(self.seed),
                     "--rotate", *map(str, self.rotate_degrees), "--shift", *map(str, self.shift_mm),
                     "--code", self.orientation_code,
                     "--noise", str(self.noise_fraction), "--bias", str(self.bias_fraction)]
        if self.voxel_size:
            arguments += ["--voxel", *map(str, self.voxel_size)]
        if self.cut_top_mm:
            arguments += ["--cut-top", str(self.cut_top_mm)]
        if self.cut_bottom_mm:
            arguments += ["--cut-bottom", str(self.cut_bottom_mm)]
        if self.pad_mm:
            arguments += ["--pad", str(self.pad_mm)]
        return arguments


def make_cases(count, seed):
    """`count` cases of the standard set drawn from `seed`; the same arguments always give the same cases."""
    rng = numpy.random.default_rng(seed)
    cases = []
    for index in range(count):
        rotate = tuple(round(float(rng.uniform(-limit, limit)), 2) for limit in LARGEST_ROTATION)
        shift = tuple(round(float(rng.uniform(-LARGEST_SHIFT, LARGEST_SHIFT)), 2) for _ in range(3))
        cut_top, cut_bottom = FIELDS_OF_VIEW[(index // 2) % len(FIELDS_OF_VIEW)]
        cases.append(Case(
            name=f"case{index:02d}",
            head=HEADS[index % len(HEADS)],
            seed=seed * 1000 + index,
            rotate_degrees=rotate,
            shift_mm=shift,
            orientation_code=ORIENTATION_CODES[index % len(ORIENTATION_CODES)],
            voxel_size=VOXEL_SIZES[index % len(VOXEL_SIZES)],
            cut_top_mm=cut_top,
            cut_bottom_mm=cut_bottom,
            noise_fraction=round(float(rng.uniform(*NOISE_RANGE)), 4),
            bias_fraction=BIAS_FRACTION,
        ))
    return cases


# The hard set. Heads: the two templates and real scans (IXI numbers; --heads names others, for example the heads a
# model under test was not trained on).
HARD_HEADS = ("colin", "icbm", "IXI015", "IXI132")
HARD_ORIENTATION_CODES = ("RAS", "PSR", "LPI", "ASL", "PIL", "ILA", "LPS")
# None keeps the source's voxels; the others are 1 x 1 x 3 mm with the long side along each axis of the copy.
HARD_VOXEL_SIZES = (None, (1.0, 1.0, 3.0), (3.0, 1.0, 1.0), (1.0, 3.0, 1.0))
# (mm cut from the top, mm cut from the bottom, mm of empty margin added at both ends of every axis).
HARD_FIELDS_OF_VIEW = ((0.0, 0.0, 0.0), (0.0, 0.0, 40.0), (30.0, 0.0, 0.0), (0.0, 30.0, 0.0), (0.0, 0.0, 20.0))
HARD_LARGEST_ROTATION = (30.0, 15.0, 15.0)
HARD_LARGEST_SHIFT = 25.0
# Every other case takes its pitch at an end of the range, alternately forward and back, and one shift at the end of
# its range: the extremes are what the set is for.
HARD_PITCHES = (30.0, None, -30.0, None)


def _hard_motion(index, rng):
    rotate = [round(float(rng.uniform(-limit, limit)), 2) for limit in HARD_LARGEST_ROTATION]
    shift = [round(float(rng.uniform(-HARD_LARGEST_SHIFT, HARD_LARGEST_SHIFT)), 2) for _ in range(3)]
    pitch = HARD_PITCHES[index % len(HARD_PITCHES)]
    if pitch is not None:
        rotate[0] = pitch
        rotate[1 + index % 2] = HARD_LARGEST_ROTATION[1] * (1 if index % 3 else -1)
        shift[index % 3] = HARD_LARGEST_SHIFT * (1 if index % 5 < 3 else -1)
    return tuple(rotate), tuple(shift)


def make_hard_cases(count, seed, heads=HARD_HEADS):
    """`count` cases of the hard set drawn from `seed` over the heads named; the same arguments give the same cases."""
    rng = numpy.random.default_rng(seed)
    cases = []
    for index in range(count):
        rotate, shift = _hard_motion(index, rng)
        cut_top, cut_bottom, pad = HARD_FIELDS_OF_VIEW[(index // len(heads)) % len(HARD_FIELDS_OF_VIEW)]
        voxel_size = HARD_VOXEL_SIZES[(index + index // len(heads)) % len(HARD_VOXEL_SIZES)]
        cases.append(Case(
            name=f"hard{index:02d}",
            head=heads[index % len(heads)],
            seed=seed * 1000 + index,
            rotate_degrees=rotate,
            shift_mm=shift,
            orientation_code=HARD_ORIENTATION_CODES[index % len(HARD_ORIENTATION_CODES)],
            voxel_size=voxel_size,
            cut_top_mm=cut_top,
            cut_bottom_mm=cut_bottom,
            noise_fraction=round(float(rng.uniform(*NOISE_RANGE)), 4),
            bias_fraction=BIAS_FRACTION,
            pad_mm=pad,
        ))
    return cases
