"""The error figures of one case, measured against the truth records of the sample heads.

All positions are in a volume's centred millimetres (frames.CONVENTION). The true mid-sagittal planes of the
source heads are those of the head data README, fitted there by maximising the reflection correlation; they are
given in world RAS mm of the source files and carried here into centred mm and, through subject_to_target, into
every moved copy.
"""
import dataclasses
import math

import nibabel
import numpy

from sampleheads import comparison, frames, sources

# Unit normal and offset (normal . p = offset) in world RAS mm of the source file.
TRUE_PLANES_WORLD = {
    "colin": ((0.99994, 0.00273, -0.01053), 0.849),
    "icbm": ((0.99994, 0.01019, -0.00331), -0.256),
}
SOURCE_FILES = {"colin": sources.COLIN_FILE, "icbm": sources.DOWNLOAD_CACHE / "mni152.nii.gz"}


@dataclasses.dataclass
class Plane:
    normal: numpy.ndarray  # unit
    offset: float  # normal . p = offset

    def signed_distance(self, point):
        return float(self.normal @ point - self.offset)


def true_landmarks_mm(record):
    """AC and PC of a truth record in the volume's centred mm."""
    to_centred = frames.centred_mm(record["dims"], record["voxel_size"])
    return {name: frames.apply(to_centred, record["landmarks_voxel"][name]) for name in ("AC", "PC")}


def true_plane_of_source(head_name):
    """The source head's mid-sagittal plane in its centred mm (the target's frame)."""
    image = nibabel.load(str(SOURCE_FILES[head_name]))
    centre_world = frames.apply(image.affine, (numpy.array(image.shape[:3]) - 1) / 2.0)
    normal, offset = TRUE_PLANES_WORLD[head_name]
    normal = numpy.array(normal) / numpy.linalg.norm(normal)
    # Source axes run to R, A, S like world RAS, so only the origin moves.
    return Plane(normal, offset - float(normal @ centre_world))


def plane_in_subject(target_plane, subject_to_target):
    """A target-frame plane carried into the subject's frame by the rigid subject_to_target."""
    normal = subject_to_target[:3, :3].T @ target_plane.normal
    return Plane(normal, target_plane.offset - float(target_plane.normal @ subject_to_target[:3, 3]))


def plane_errors(found, true, midpoint):
    """(angle in degrees between the planes, offset in mm between them along the normal at the AC-PC midpoint)."""
    cosine = float(found.normal @ true.normal) / float(numpy.linalg.norm(found.normal))
    sign = 1.0 if cosine >= 0 else -1.0
    aligned = Plane(sign * found.normal / numpy.linalg.norm(found.normal),
                    sign * found.offset / float(numpy.linalg.norm(found.normal)))
    angle = math.degrees(math.acos(min(1.0, abs(cosine))))
    return angle, abs(aligned.signed_distance(midpoint) - true.signed_distance(midpoint))


def transform_errors(found, true):
    """(mean, max) displacement in mm of the points within 60 mm of the target centre."""
    distances = comparison.displacements(found, true, comparison.ball_points())
    return float(distances.mean()), float(distances.max())


def landmark_transfer_errors(found, truths):
    """AC and PC error (mm) of the target's true landmarks carried into the subject by the inverse of a found
    subject-to-target map: the landmark error of a registration that finds no landmarks of its own."""
    inverse = numpy.linalg.inv(found)
    return {name: float(numpy.linalg.norm(frames.apply(inverse, truths["target"][name]) - truths["subject"][name]))
            for name in ("AC", "PC")}
