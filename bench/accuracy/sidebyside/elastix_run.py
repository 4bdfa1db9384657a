"""Registers one pair with elastix (target fixed, subject moving) and converts its result to the tool's convention."""
import dataclasses
import pathlib
import shutil

import numpy

from . import elastix_transform, timing


@dataclasses.dataclass
class ElastixResult:
    timed: timing.Timed
    subject_to_target: numpy.ndarray = None  # None when the registration failed


def run_elastix(parameter_file, target, subject, folder, threads):
    """target and subject are pairs.Volume; the output folder is emptied first so no old result is read."""
    folder = pathlib.Path(folder)
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    command = ["elastix", "-f", target.nifti_path, "-m", subject.nifti_path, "-p", parameter_file, "-out", folder,
               "-threads", str(threads)]
    timed = timing.run_timed(command)
    result = ElastixResult(timed)
    parameters = folder / "TransformParameters.0.txt"
    if timed.exit_status == 0 and parameters.exists():
        fixed_to_moving = elastix_transform.euler_fixed_to_moving(elastix_transform.read_parameter_file(parameters))
        result.subject_to_target = elastix_transform.subject_to_target(
            fixed_to_moving, target.orientation_code, subject.orientation_code)
    return result
