"""The heads of models/training-landmarks.tsv as sample heads, with its reviewed landmarks: the real
single-subject heads (IXI) and the two templates (their consensus landmarks, on the files of the template heads).

A real head is named by its table row (e.g. IXI015-HH-1258); its file lies in the head data folder's ixi/
(the repository's data/, or $TESSALOID_HEAD_DATA). Its voxels are put in the order of code
RAS (the files are stored axis-aligned, mostly PSR), raw 8-bit values times the sources' scale, and the
landmarks become continuous voxel indices of that grid.
"""
import csv
import pathlib

import nibabel
import numpy

from .sources import INTENSITY_SCALE, Head, head_data_folder, source_file

REPOSITORY_ROOT = pathlib.Path(__file__).resolve().parents[2]
LANDMARK_TABLE = REPOSITORY_ROOT / "models" / "training-landmarks.tsv"


def _table_rows(table=LANDMARK_TABLE):
    lines = [line for line in open(table) if not line.startswith("#")]
    return {row["head"]: row for row in csv.DictReader(lines, delimiter="\t")}


# The table's template rows and the source heads whose files they were marked on.
TEMPLATE_SOURCES = {"Colin27": "colin", "ICBM152_2009": "icbm"}


def table_head_names(status="accepted"):
    """Heads of the landmark table, templates and real heads, with the given review status, in table order."""
    return [name for name, row in _table_rows().items() if row["status"] == status]


def real_head_names(status="accepted"):
    """Real heads of the landmark table with the given review status, in table order."""
    return [name for name in table_head_names(status) if is_real_head(name)]


def is_real_head(name):
    return name.startswith("IXI")


def is_table_head(name):
    return is_real_head(name) or name in TEMPLATE_SOURCES


def real_head_file(name):
    if name in TEMPLATE_SOURCES:
        return source_file(TEMPLATE_SOURCES[name])
    return head_data_folder() / "ixi" / f"{name}_T1.nii.gz"


def load_real_head(name, table=LANDMARK_TABLE, path=None):
    """The head as a Head in code RAS; `table` and `path` (its NIfTI file) default to the repository's."""
    rows = _table_rows(table)
    if name not in rows:
        raise SystemExit(f"{table}: no row for the head {name}")
    path = path or real_head_file(name)
    stored = nibabel.load(str(path))
    # The raw stored 8-bit values, ignoring any scaling slope of the file, put in code RAS order.
    image = nibabel.as_closest_canonical(nibabel.Nifti1Image(numpy.asarray(stored.dataobj.get_unscaled()),
                                                             stored.affine))
    affine = image.affine
    if numpy.count_nonzero(numpy.abs(affine[:3, :3]) > 1e-6) != 3:
        raise SystemExit(f"{path}: the voxel axes are oblique to the world axes")
    voxels = numpy.asarray(image.dataobj).astype(numpy.int16) * numpy.int16(INTENSITY_SCALE)
    world_to_voxel = numpy.linalg.inv(affine)
    row = rows[name]
    landmarks = {}
    for landmark in ("AC", "PC"):
        world = numpy.array([float(row[f"{landmark}_{axis}"]) for axis in "xyz"])
        landmarks[landmark] = tuple(float(v) for v in world_to_voxel[:3, :3] @ world + world_to_voxel[:3, 3])
    voxel_size = tuple(float(size) for size in numpy.abs(numpy.diag(affine[:3, :3])))
    return Head(voxels=voxels, voxel_size=voxel_size, landmarks=landmarks)
