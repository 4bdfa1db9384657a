"""What the Python side knows of the outputs, named once: the per-volume command's file suffixes and the
defaults of its aligned images (the C++ side names them in src/cohort/volume_settings.h and
src/outputs/nifti_output_options.h; tests/cohort/cohort_package.py keeps the two the same), the group level's
file names and the group table's columns. Standard library only and importing nothing, so that the report and
the review server may take it too."""

# The per-volume command's outputs, each its -o PREFIX followed by the suffix: the result file always, the others
# on request (-all writes every one).
RESULT_SUFFIX = "_acpc.txt"
LANDMARKS_SUFFIX = "_landmarks.json"
MARKUPS_SUFFIX = "_markups.mrk.json"
QC_SUFFIX = "_qc.png"
ACPC_HEADER_IMAGE_SUFFIX = "_acpc.nii.gz"
ACPC_RESAMPLED_IMAGE_SUFFIX = "_acpcres.nii.gz"
ITK_TRANSFORM_SUFFIX = "_itk.txt"
FLIRT_MATRIX_SUFFIX = "_flirt.mat"
# The option that asks for each output but the result.
OUTPUT_OPTIONS = {
    LANDMARKS_SUFFIX: "-landmarks",
    MARKUPS_SUFFIX: "-markups",
    QC_SUFFIX: "-qc",
    ACPC_HEADER_IMAGE_SUFFIX: "-acpcimage",
    ACPC_RESAMPLED_IMAGE_SUFFIX: "-acpcres",
    ITK_TRANSFORM_SUFFIX: "-oitk",
    FLIRT_MATRIX_SUFFIX: "-oflirt",
}


def output_options(header_only_image):
    """The options that ask for every output but the result, the header-only image only when it is wanted: what
    the BIDS app asks of the per-volume command, and the nipype interface's all_outputs."""
    return [option for suffix, option in OUTPUT_OPTIONS.items()
            if header_only_image or suffix != ACPC_HEADER_IMAGE_SUFFIX]

# The aligned images when their options are not given: -acpcgrid NxMM (voxels per side, mm per voxel),
# -acpcorigin (the AC or the AC-PC midpoint) and -gzlevel (libdeflate's level for the .nii.gz images).
DEFAULT_GRID_SIZE = 256
DEFAULT_GRID_VOXEL = 1.0
DEFAULT_GRID = f"{DEFAULT_GRID_SIZE}x{DEFAULT_GRID_VOXEL:g}"
ORIGINS = ("ac", "mid")
DEFAULT_ORIGIN = "ac"
DEFAULT_COMPRESSION_LEVEL = 1

# The group level's files in the output folder: the table and the report page made from it.
GROUP_TABLE_NAME = "group_acpc.tsv"
REPORT_NAME = "report.html"
# The ratings a review exports from the report page or the review server keeps, beside the table.
RATINGS_NAME = "acpc_ratings.tsv"

# The group table: one row per scan, its columns in this order, grouped by what they hold; "n/a" where a value is
# missing, as BIDS tables write it.
TEXT_COLUMNS = ("subject", "session", "file", "status", "corrected")
NUMBER_COLUMNS = ("acpc_length_mm", "plane_yaw_deg", "plane_roll_deg", "rp_score", "ac_score", "pc_score",
                  "confidence")
STAGE_COLUMNS = ("seconds_reading", "seconds_plane_search", "seconds_detection", "seconds_writing")
GROUP_TABLE_COLUMNS = (TEXT_COLUMNS + NUMBER_COLUMNS + ("needs_review",) + STAGE_COLUMNS
                       + ("flags", "message", "figure", "landmarks"))
MISSING = "n/a"
