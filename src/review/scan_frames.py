"""The two frames a scan's landmarks are handled in, and the map between them.

The viewer shows the scan's header-only AC-PC image (E_space-ACPC_desc-headeronly_T1w.nii.gz: the scan's own
voxels with a header whose world is AC-PC space) where the scan has it, else its resampled one
(E_space-ACPC_T1w.nii.gz); the world of either is AC-PC space in RAS mm (the AC-PC line along -y, the
mid-sagittal plane at x = 0, the origin at the AC or the midpoint). The fix file holds the landmarks in the scan's own world RAS mm,
the frame of its NIfTI header. The scan's ITK transform (E_from-T1w_to-ACPC_mode-image_xfm.txt) maps AC-PC LPS mm
to the scan's LPS mm, which with the two flips to and from RAS is the map from the viewer's frame to the scan's.
"""

AFFINE_TYPES = ("AffineTransform_double_3_3", "AffineTransform_float_3_3", "MatrixOffsetTransformBase_double_3_3")


class RigidMap:
    """y = rotation · x + shift, for points as three numbers; rotation is 3×3, row-major."""

    def __init__(self, rotation, shift):
        self.rotation = rotation
        self.shift = shift

    def __call__(self, point):
        return [sum(row[k] * point[k] for k in range(3)) + self.shift[i] for i, row in enumerate(self.rotation)]

    def inverse(self):
        inverse = _inverse_3x3(self.rotation)
        return RigidMap(inverse, [-sum(row[k] * self.shift[k] for k in range(3)) for row in inverse])


def read_itk_affine(path):
    """The map of an ITK text transform file (one affine transform): y = A·(x − c) + t + c, as ITK defines it."""
    fields = {}
    with open(path, encoding="utf-8") as stream:
        for line in stream:
            key, _, value = line.partition(":")
            fields[key.strip()] = value.strip()
    if fields.get("Transform") not in AFFINE_TYPES:
        raise ValueError(f"{path}: not an ITK affine transform (Transform: {fields.get('Transform')})")
    try:
        parameters = [float(value) for value in fields["Parameters"].split()]
        centre = [float(value) for value in fields.get("FixedParameters", "0 0 0").split()]
    except (KeyError, ValueError):
        raise ValueError(f"{path}: its Parameters or FixedParameters are not numbers") from None
    if len(parameters) != 12 or len(centre) != 3:
        raise ValueError(f"{path}: {len(parameters)} parameters and {len(centre)} fixed ones, not 12 and 3")
    matrix = [parameters[0:3], parameters[3:6], parameters[6:9]]
    shift = [parameters[9 + i] + centre[i] - sum(matrix[i][k] * centre[k] for k in range(3)) for i in range(3)]
    return RigidMap(matrix, shift)


def viewer_to_scan(itk_path):
    """Viewer (AC-PC RAS mm) → scan world RAS mm, from the scan's ITK transform (AC-PC LPS → scan LPS)."""
    lps = read_itk_affine(itk_path)
    flip = (-1.0, -1.0, 1.0)
    rotation = [[flip[i] * lps.rotation[i][k] * flip[k] for k in range(3)] for i in range(3)]
    return RigidMap(rotation, [flip[i] * lps.shift[i] for i in range(3)])


def _inverse_3x3(m):
    cofactors = [[m[(i + 1) % 3][(k + 1) % 3] * m[(i + 2) % 3][(k + 2) % 3]
                  - m[(i + 1) % 3][(k + 2) % 3] * m[(i + 2) % 3][(k + 1) % 3] for k in range(3)] for i in range(3)]
    determinant = sum(m[0][k] * cofactors[0][k] for k in range(3))
    if abs(determinant) < 1e-12:
        raise ValueError("the transform's matrix cannot be inverted")
    return [[cofactors[k][i] / determinant for k in range(3)] for i in range(3)]
