/*
 * Builds the matrix from voxel indices to world millimetres. A transform carried by the volume
 * takes precedence; otherwise one is composed from the orientation code and grid. centredToWorld
 * then re-expresses either kind for centred millimetre coordinates.
 */
#include "imageio/nifti_world_frame.h"

#include "linalg/grid_frames.h"
#include "imageio/orientation.h"

Matrix4 rasFromPil()
{
    // PIL (10, 20, 30) becomes RAS (-30, -10, -20).
    return {0,  0,  -1, 0,  //
            -1, 0,  0,  0,  //
            0,  -1, 0,  0,  //
            0,  0,  0,  1};
}

Matrix4 voxelToWorldOfCode(const std::string& code, const dim& grid)
{
    Matrix4 voxelToCentred{};
    ijk2xyz(voxelToCentred.data(), grid.nx, grid.ny, grid.nz, grid.dx, grid.dy, grid.dz);
    Matrix4 centredToPil{};
    PILtransform(code, centredToPil.data());
    Matrix4 result = rasFromPil();
    // The product applies right to left: voxel to centred, to PIL, to RAS.
    multi(result.data(), 4, 4, centredToPil.data(), 4, 4, result.data());
    multi(result.data(), 4, 4, voxelToCentred.data(), 4, 4, result.data());
    return result;
}

VolumeWorldFrame volumeWorldFrame(const InputVolume& volume)
{
    if (volume.voxelToWorld) {
        return {*volume.voxelToWorld, true};
    }
    return {voxelToWorldOfCode(volume.orientationCode, volume.grid), false};
}

Matrix4 centredToWorld(const Matrix4& voxelToWorld, const dim& grid)
{
    Matrix4 centredToVoxel{};
    xyz2ijk(centredToVoxel.data(), grid);
    Matrix4 result{};
    multi(voxelToWorld.data(), 4, 4, centredToVoxel.data(), 4, 4, result.data());
    return result;
}
