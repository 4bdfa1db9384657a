"""A head volume sampled at world RAS millimetre points (trilinear, zero outside the grid)."""
import dataclasses

import nibabel
import numpy
from scipy import ndimage


@dataclasses.dataclass
class WorldVolume:
    voxels: numpy.ndarray  # float32, indexed [i, j, k] of the file
    voxel_to_world: numpy.ndarray  # 4 x 4, voxel indices -> world RAS mm

    def world_to_voxel(self, points):
        inverse = numpy.linalg.inv(self.voxel_to_world)
        points = numpy.asarray(points, dtype=float)
        return points @ inverse[:3, :3].T + inverse[:3, 3]

    def sample(self, points):
        """Values at world points of any shape (..., 3)."""
        points = numpy.asarray(points, dtype=float)
        indices = self.world_to_voxel(points.reshape(-1, 3)).T
        values = ndimage.map_coordinates(self.voxels, indices, order=1, mode="constant", cval=0.0)
        return values.reshape(points.shape[:-1])

    def smoothed(self, sigma_mm):
        """A copy blurred by a Gaussian of sigma_mm (per voxel axis, from the voxel sizes)."""
        sizes = numpy.linalg.norm(self.voxel_to_world[:3, :3], axis=0)
        blurred = ndimage.gaussian_filter(self.voxels, sigma=[sigma_mm / size for size in sizes])
        return WorldVolume(blurred.astype(numpy.float32), self.voxel_to_world)


def load_world_volume(path):
    """A NIfTI file's real values (scaling applied) with its sform/qform affine."""
    image = nibabel.load(str(path))
    voxels = numpy.asarray(image.get_fdata(dtype=numpy.float32))
    return WorldVolume(voxels, numpy.asarray(image.affine, dtype=float))
