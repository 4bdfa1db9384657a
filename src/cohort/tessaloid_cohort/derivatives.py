"""Names and contents of the derivatives of one scan, and of the dataset."""
import copy
import json
import os

from . import files, schema

# The per-volume command's output suffixes (tessaloid-acpc -all) -> the derivative name after the scan's
# entities, in the scan's anat folder unless the name starts with "figures/".
DERIVATIVE_OF_OUTPUT = {
    schema.ACPC_RESAMPLED_IMAGE_SUFFIX: "{entities}_space-ACPC_T1w.nii.gz",
    schema.ACPC_HEADER_IMAGE_SUFFIX: "{entities}_space-ACPC_desc-headeronly_T1w.nii.gz",
    schema.ITK_TRANSFORM_SUFFIX: "{entities}_from-T1w_to-ACPC_mode-image_xfm.txt",
    schema.FLIRT_MATRIX_SUFFIX: "{entities}_from-T1w_to-ACPC_mode-image_desc-flirt_xfm.mat",
    schema.MARKUPS_SUFFIX: "{entities}_desc-landmarks_markups.mrk.json",
    schema.QC_SUFFIX: "figures/{entities}_acpc.png",
    schema.RESULT_SUFFIX: "{entities}_acpc.txt",
}
HEADER_ONLY_IMAGE = DERIVATIVE_OF_OUTPUT[schema.ACPC_HEADER_IMAGE_SUFFIX]  # written on request only
SIDECAR = "{entities}_space-ACPC_desc-headeronly_T1w.json"
RESAMPLED_SIDECAR = "{entities}_space-ACPC_T1w.json"
RUN_RECORD = "logs/{entities}_run.json"
# Files beside the derivatives that BIDS does not name: the validator is told to pass over them (fixes/ and the
# ratings table are the review server's, when it is run on the output folder).
BIDS_IGNORE = ["figures/", "logs/", "fixes/", schema.GROUP_TABLE_NAME, schema.REPORT_NAME, schema.RATINGS_NAME,
               "*_acpc.txt", "*_markups.mrk.json", "*_desc-flirt_xfm.mat"]


def derivative_path(scan, pattern):
    """Path of a derivative relative to the output folder."""
    name = pattern.format(entities=scan.entities)
    if name.startswith("figures/"):
        return f"sub-{scan.subject}/{name}"
    if name.startswith("logs/"):
        return name
    return f"{scan.folder}/{name}"


def dataset_description(version, model_sha256, source_dataset_name):
    return {
        "Name": f"{source_dataset_name} in AC-PC space" if source_dataset_name else "AC-PC space",
        "BIDSVersion": "1.8.0",
        "DatasetType": "derivative",
        "GeneratedBy": [{
            "Name": "tessaloid",
            "Version": version,
            "Description": "mid-sagittal plane and AC, PC, RP landmarks of each T1w scan, and its rigid AC-PC "
                           "transformation",
            "ModelSHA256": model_sha256,
        }],
    }


def write_dataset_files(output_dir, version, model_path, bids_dir, temporary_folder=None):
    """dataset_description.json and .bidsignore, rewritten only when their content changes (through
    temporary_folder, as files.write_in_place says)."""
    source_name = ""
    try:
        with open(os.path.join(bids_dir, "dataset_description.json"), encoding="utf-8") as stream:
            source_name = json.load(stream).get("Name", "")
    except (OSError, ValueError):
        pass
    wanted = {
        "dataset_description.json": dataset_description(version, files.sha256_of(model_path), source_name),
        ".bidsignore": "\n".join(BIDS_IGNORE) + "\n",
    }
    for name, value in wanted.items():
        text = value if isinstance(value, str) else json.dumps(value, indent=2) + "\n"
        path = os.path.join(output_dir, name)
        try:
            with open(path, encoding="utf-8") as stream:
                if stream.read() == text:
                    continue
        except OSError:
            pass
        files.write_in_place(path, text, temporary_folder=temporary_folder)


def _landmark_voxels(volume):
    return {name: volume["landmarks"][name]["voxel"] for name in ("AC", "PC", "RP")}


def _resampled_voxels(volume, grid_size, grid_voxel, origin):
    """Landmarks in the voxels of the resampled image: its voxel axes run to R, A, S, its centre is the world
    origin, and its world is AC-PC space (PIL, origin midway) turned to RAS with the chosen origin."""
    shift = volume["landmarks"]["AC"]["acpcMm"] if origin == "ac" else [0.0, 0.0, 0.0]
    centre = (grid_size - 1) / 2
    voxels = {}
    for name in ("AC", "PC", "RP"):
        p = [value - offset for value, offset in zip(volume["landmarks"][name]["acpcMm"], shift)]
        ras = [-p[2], -p[0], -p[1]]
        voxels[name] = [coordinate / grid_voxel + centre for coordinate in ras]
    return voxels


def outputs_wanted(header_only_image):
    """The per-volume command's outputs a scan's derivatives are made of: every one, or all but the header-only
    image."""
    return {suffix: pattern for suffix, pattern in DERIVATIVE_OF_OUTPUT.items()
            if header_only_image or suffix != schema.ACPC_HEADER_IMAGE_SUFFIX}


def landmarks_sidecar(header_only_image):
    """The sidecar that carries the scan's landmark report: the header-only image's when there is one (the
    landmarks are voxel indices of the scan, which are that image's), else the resampled image's."""
    return SIDECAR if header_only_image else RESAMPLED_SIDECAR


def sidecars(scan, report, grid_size, grid_voxel, origin, header_only_image):
    """The image sidecars of a scan from its landmark report (whose stage times are left out, so that the
    derivatives of the same inputs are the same bytes whichever run made them): sidecar name pattern -> its
    content, the resampled image's and, when asked for, the header-only image's. The landmark report goes in
    the sidecar landmarks_sidecar names."""
    report = copy.deepcopy(report)
    volume = report["volumes"][0]
    volume.pop("stageSeconds", None)
    source = f"bids:raw:{scan.file}"
    header_only = {
        "Sources": [source],
        "SpatialReference": "AC-PC space: the AC-PC line along -y, the mid-sagittal plane at x = 0",
        "AnatomicalLandmarkCoordinates": _landmark_voxels(volume),
        "AnatomicalLandmarkCoordinateSystem": "voxel indices of this image, which are those of the T1w scan",
        "TessaloidLandmarks": report,
    }
    resampled = {
        "Sources": [source],
        "SpatialReference": header_only["SpatialReference"],
        "AnatomicalLandmarkCoordinates": _resampled_voxels(volume, grid_size, grid_voxel, origin),
        "AnatomicalLandmarkCoordinateSystem": "voxel indices of this image",
        "Resolution": f"{grid_size}^3 voxels of {grid_voxel:g} mm, origin at the {origin.upper()}",
    }
    if header_only_image:
        return {SIDECAR: header_only, RESAMPLED_SIDECAR: resampled}
    resampled["TessaloidLandmarks"] = report
    return {RESAMPLED_SIDECAR: resampled}
