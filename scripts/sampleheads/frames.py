"""The frames and the transform convention of the sample heads: the one place that states them.

CONVENTION below is quoted into every truth file. Everything that builds or reads M goes through this module.
"""
import numpy

CONVENTION = (
    "Head frame: right-handed RAS millimetres (x to the right, y to anterior, z to superior) with its origin at the "
    "centre of the ORIGINAL head's voxel grid, voxel ((nx-1)/2, (ny-1)/2, (nz-1)/2). The original is stored with "
    "code RAS, so the head frame is exactly the original's centred millimetres. "
    "M is a rigid 4x4 (row-major, acting on column vectors (x, y, z, 1)) in the head frame that maps a point of the "
    "original head to the position of the same anatomical point in the moved copy: "
    "M = Shift(tx, ty, tz) * Rz(rz) * Ry(ry) * Rx(rx), i.e. rotate first about the x (R) axis by rx, then about y (A) "
    "by ry, then about z (S) by rz, all about the head-frame origin (the original grid centre), right-handed "
    "(a positive angle turns counter-clockwise seen from the positive end of the axis), then shift. "
    "The moved copy's value at head-frame point q is the original's value at M^-1 q (trilinear, 0 outside). "
    "Copy voxel v lies at head-frame point W v, where W = A_code * C_full * Offset: Offset adds the index offset of "
    "slices cut away, C_full is the centred millimetres of the uncut copy grid (whose centre is the head-frame "
    "origin) and A_code turns copy axis n toward the direction of letter n of the copy's orientation code. "
    "subject_to_target = M^-1 * W * C_copy^-1 maps the copy's centred millimetres (the subject) to the original's "
    "centred millimetres (the target); it is orthogonal, and improper (determinant -1) when the copy's code has "
    "the other handedness than RAS."
)

# Head-frame (RAS) direction of each orientation-code letter.
LETTER_DIRECTIONS = {
    "R": (1, 0, 0), "L": (-1, 0, 0),
    "A": (0, 1, 0), "P": (0, -1, 0),
    "S": (0, 0, 1), "I": (0, 0, -1),
}
LETTER_PAIRS = ("LR", "AP", "IS")


def check_orientation_code(code):
    """Returns the upper-case code, or raises ValueError unless it names each of the pairs L/R, A/P, I/S once."""
    upper = code.upper()
    used_pairs = sorted(pair for letter in upper for pair in LETTER_PAIRS if letter in pair)
    if len(upper) != 3 or used_pairs != sorted(LETTER_PAIRS):
        raise ValueError(f"not an orientation code: {code!r}")
    return upper


def axes_to_head(code):
    """3x3 matrix whose column n is the head-frame (RAS) unit direction toward which voxel axis n increases."""
    code = check_orientation_code(code)
    return numpy.array([LETTER_DIRECTIONS[letter] for letter in code], dtype=float).T


def centred_mm(dims, voxel_size):
    """4x4 from voxel indices (i, j, k) of a grid to its centred millimetres: x = dx * (i - (nx - 1) / 2), ..."""
    matrix = numpy.eye(4)
    for axis in range(3):
        matrix[axis, axis] = voxel_size[axis]
        matrix[axis, 3] = -voxel_size[axis] * (dims[axis] - 1) / 2.0
    return matrix


def rotation(degrees_x, degrees_y, degrees_z):
    """3x3 right-handed rotation Rz * Ry * Rx: first about x, then y, then z (angles in degrees)."""
    ax, ay, az = numpy.radians([degrees_x, degrees_y, degrees_z])
    about_x = numpy.array([[1, 0, 0], [0, numpy.cos(ax), -numpy.sin(ax)], [0, numpy.sin(ax), numpy.cos(ax)]])
    about_y = numpy.array([[numpy.cos(ay), 0, numpy.sin(ay)], [0, 1, 0], [-numpy.sin(ay), 0, numpy.cos(ay)]])
    about_z = numpy.array([[numpy.cos(az), -numpy.sin(az), 0], [numpy.sin(az), numpy.cos(az), 0], [0, 0, 1]])
    return about_z @ about_y @ about_x


def head_motion(rotate_degrees, shift_mm):
    """M of the convention: rotation about the head-frame origin, then the shift (mm)."""
    motion = numpy.eye(4)
    motion[:3, :3] = rotation(*rotate_degrees)
    motion[:3, 3] = shift_mm
    return motion


def copy_voxel_to_head(code, voxel_size, full_dims, index_offset):
    """W of the convention: copy voxel indices -> head frame, for a copy cut out of a full grid at index_offset."""
    offset = numpy.eye(4)
    offset[:3, 3] = index_offset
    orientation = numpy.eye(4)
    orientation[:3, :3] = axes_to_head(code)
    return orientation @ centred_mm(full_dims, voxel_size) @ offset


def subject_to_target(motion, copy_to_head, copy_dims, copy_voxel_size):
    """The transformation the tool must find with the original as target and the copy as subject."""
    return numpy.linalg.inv(motion) @ copy_to_head @ numpy.linalg.inv(centred_mm(copy_dims, copy_voxel_size))


def apply(matrix, point):
    """Maps a 3-vector through a 4x4."""
    return (matrix @ numpy.append(numpy.asarray(point, dtype=float), 1.0))[:3]
