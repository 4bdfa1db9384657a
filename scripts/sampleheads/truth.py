"""The truth record written beside every sample head as OUTSTEM.json."""
import numpy

from . import frames


def _rounded(matrix):
    return numpy.round(numpy.asarray(matrix, dtype=float), 9).tolist()


def truth_record(source, code, voxel_size, dims, motion, copy_to_head, landmarks, extra=None):
    """Landmarks are continuous voxel indices of the stored volume; matrices are nested row lists."""
    record = {
        "convention": frames.CONVENTION,
        "source": source,
        "orientation_code": code,
        "voxel_size": [float(size) for size in voxel_size],
        "dims": [int(count) for count in dims],
        "M": _rounded(motion),
        "copy_voxel_to_head": _rounded(copy_to_head),
        "landmarks_voxel": {name: [round(float(index), 6) for index in point] for name, point in landmarks.items()},
        "subject_to_target": _rounded(frames.subject_to_target(motion, copy_to_head, dims, voxel_size)),
    }
    record.update(extra or {})
    return record


def unmoved_truth(source, head):
    """The truth of a source head stored as it is: M and subject_to_target are the identity."""
    dims = head.voxels.shape
    copy_to_head = frames.copy_voxel_to_head(head.orientation_code, head.voxel_size, dims, (0, 0, 0))
    return truth_record(source, head.orientation_code, head.voxel_size, dims, numpy.eye(4), copy_to_head,
                        head.landmarks)
