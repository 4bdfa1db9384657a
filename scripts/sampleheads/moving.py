"""Makes a rigidly moved copy of a head, stored in another orientation code, voxel size and field of view,
optionally with noise and an intensity bias, and its truth record. The frames are those of frames.CONVENTION.
"""
import dataclasses

import numpy
from scipy import ndimage

from . import frames, truth

# Noise is a fraction of this percentile of the copy's non-zero voxels: robust to a few very bright voxels.
ROBUST_MAX_PERCENTILE = 99.0
# The bias field is a sum of this many plane waves, each at most half a period across the field of view.
BIAS_WAVES = 3
INT16_MAX = 32767


@dataclasses.dataclass
class MoveRequest:
    motion: numpy.ndarray  # M of frames.CONVENTION, 4x4
    orientation_code: str = "RAS"
    voxel_size: tuple = None  # mm; None keeps the source's
    cut_top_mm: float = 0.0  # the superior end of the field of view removed
    cut_bottom_mm: float = 0.0  # the inferior end removed
    pad_mm: float = 0.0  # empty margin added at both ends of every axis: a larger field of view
    noise_fraction: float = 0.0  # Gaussian noise sigma as a fraction of the robust maximum
    bias_fraction: float = 0.0  # multiplicative field between 1 - fraction and 1 + fraction
    seed: int = 0


def _anatomical_axis(code, copy_axis):
    """Index (0 = R/L, 1 = A/P, 2 = S/I) of the head-frame axis along which copy axis copy_axis runs."""
    return int(numpy.argmax(numpy.abs(frames.axes_to_head(code)[:, copy_axis])))


def _copy_grid(source_dims, source_voxel_size, request):
    """Full (uncut) dims of the copy, the voxel size, and the kept index range (start, stop) of each copy axis.

    The full grid spans the source's field of view, widened by the pad at both ends, along every anatomical axis and
    shares its centre.
    """
    code = frames.check_orientation_code(request.orientation_code)
    voxel_size = tuple(request.voxel_size or [source_voxel_size[_anatomical_axis(code, n)] for n in range(3)])
    full_dims = []
    for copy_axis in range(3):
        anatomical = _anatomical_axis(code, copy_axis)
        extent = source_dims[anatomical] * source_voxel_size[anatomical] + 2.0 * request.pad_mm
        full_dims.append(max(1, int(round(extent / voxel_size[copy_axis]))))
    kept = [[0, count] for count in full_dims]
    vertical = next(n for n in range(3) if code[n] in "SI")
    top_slices = int(round(request.cut_top_mm / voxel_size[vertical]))
    bottom_slices = int(round(request.cut_bottom_mm / voxel_size[vertical]))
    # Letter S: indices grow toward the vertex, so the top is cut from the high end; letter I the other way.
    high_cut, low_cut = (top_slices, bottom_slices) if code[vertical] == "S" else (bottom_slices, top_slices)
    kept[vertical] = [low_cut, full_dims[vertical] - high_cut]
    if kept[vertical][1] - kept[vertical][0] < 1:
        raise ValueError("the cut leaves no slice")
    return code, tuple(full_dims), voxel_size, kept


def _bias_field(dims, copy_to_head, fraction, rng):
    """Smooth multiplicative field 1 + fraction * f on the copy grid, f a sum of plane waves scaled to max |f| = 1."""
    indices = numpy.meshgrid(*(numpy.arange(count, dtype=numpy.float32) for count in dims), indexing="ij")
    corner_span = numpy.abs(copy_to_head[:3, :3]) @ numpy.asarray(dims, dtype=float)
    wavelength = 2.0 * float(numpy.linalg.norm(corner_span))
    field = numpy.zeros(dims, dtype=numpy.float32)
    for _ in range(BIAS_WAVES):
        direction = rng.normal(size=3)
        direction /= numpy.linalg.norm(direction)
        phase = rng.uniform(0.0, 2.0 * numpy.pi)
        # Head-frame position is linear in the voxel indices, so the wave's argument is too.
        per_index = 2.0 * numpy.pi / wavelength * (direction @ copy_to_head[:3, :3])
        start = 2.0 * numpy.pi / wavelength * (direction @ copy_to_head[:3, 3]) + phase
        field += numpy.sin(start + sum(step * index for step, index in zip(per_index, indices)))
    largest = float(numpy.abs(field).max())
    if largest > 0:
        field /= largest
    return 1.0 + fraction * field


def move_head(source_name, head, request):
    """Returns (int16 voxels of the copy indexed [i, j, k], truth record)."""
    rng = numpy.random.default_rng(request.seed)
    source_to_head = frames.centred_mm(head.voxels.shape, head.voxel_size)
    code, full_dims, voxel_size, kept = _copy_grid(head.voxels.shape, head.voxel_size, request)
    dims = tuple(stop - start for start, stop in kept)
    copy_to_head = frames.copy_voxel_to_head(code, voxel_size, full_dims, [start for start, _ in kept])
    # Copy voxel -> head frame (W) -> original position (M^-1) -> source voxel: where each copy voxel samples.
    copy_to_source = numpy.linalg.inv(source_to_head) @ numpy.linalg.inv(request.motion) @ copy_to_head
    values = ndimage.affine_transform(head.voxels.astype(numpy.float32), copy_to_source[:3, :3],
                                      offset=copy_to_source[:3, 3], output_shape=dims, order=1,
                                      mode="constant", cval=0.0)
    if request.bias_fraction:
        values *= _bias_field(dims, copy_to_head, request.bias_fraction, rng)
    if request.noise_fraction:
        bright = values[values > 0]
        robust_max = float(numpy.percentile(bright, ROBUST_MAX_PERCENTILE)) if bright.size else 0.0
        values += rng.normal(0.0, request.noise_fraction * robust_max, size=dims).astype(numpy.float32)
    voxels = numpy.clip(numpy.rint(values), 0, INT16_MAX).astype(numpy.int16)

    head_to_copy = numpy.linalg.inv(copy_to_head) @ request.motion @ source_to_head
    landmarks = {name: frames.apply(head_to_copy, point) for name, point in head.landmarks.items()}
    extra = {
        "seed": request.seed,
        "cut_top_mm": request.cut_top_mm,
        "cut_bottom_mm": request.cut_bottom_mm,
        "pad_mm": request.pad_mm,
        "noise_fraction": request.noise_fraction,
        "bias_fraction": request.bias_fraction,
        "target": {"source": source_name, "orientation_code": head.orientation_code,
                   "voxel_size": [float(size) for size in head.voxel_size],
                   "dims": [int(count) for count in head.voxels.shape]},
    }
    record = truth.truth_record(source_name, code, voxel_size, dims, request.motion, copy_to_head, landmarks, extra)
    return voxels, record
