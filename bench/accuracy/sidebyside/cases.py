"""The seeded set of test pairs: each case is one moved copy (the subject) of an unmoved head (the target).

Rotations, shifts, noise and the bias field are drawn from the seed; orientation codes, voxel sizes and fields of
view are dealt in cycles of different lengths, so that every value of each appears with both heads and the
combinations vary from case to case.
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

    def move_arguments(self):
        """The options of `sample_heads.py move` that make this case's subject, to repeat a case by hand."""
        arguments = ["--source", self.head, "--seed", str(self.seed),
                     "--rotate", *map(str, self.rotate_degrees), "--shift", *map(str, self.shift_mm),
                     "--code", self.orientation_code, "--voxel", *map(str, self.voxel_size),
                     "--noise", str(self.noise_fraction), "--bias", str(self.bias_fraction)]
        if self.cut_top_mm:
            arguments += ["--cut-top", str(self.cut_top_mm)]
        if self.cut_bottom_mm:
            arguments += ["--cut-bottom", str(self.cut_bottom_mm)]
        return arguments


def make_cases(count, seed):
    """`count` cases drawn from `seed`; the same arguments always give the same cases."""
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
