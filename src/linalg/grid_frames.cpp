/*
 * Moves between voxel indices and millimetres measured from the grid centre, either as a matrix or
 * point by point. Going to millimetres subtracts the centre index and then scales; going back
 * divides by the voxel size and then adds the centre index. An even count puts the centre between
 * voxels, for example at 1.5 for n = 4.
 */
#include "linalg/grid_frames.h"

#include <cstdio>

Affine4 voxelToCentredMm(const dim& grid)
{
    Affine4 transformation{};
    transformation[0] = grid.dx;
    // With nx = 5 and dx = 2 this is -4, so voxel 0 maps to -4 mm and voxel 4 to +4 mm.
    transformation[3] = -(grid.nx - 1) * 0.5 * grid.dx;
    transformation[5] = grid.dy;
    transformation[7] = -(grid.ny - 1) * 0.5 * grid.dy;
    transformation[10] = grid.dz;
    transformation[11] = -(grid.nz - 1) * 0.5 * grid.dz;
    transformation[15] = 1.0;
    return transformation;
}

Point3 centredMmOfVoxel(const dim& grid, const Point3& voxel)
{
    return {(voxel[0] - (grid.nx - 1) / 2.0) * grid.dx, (voxel[1] - (grid.ny - 1) / 2.0) * grid.dy,
            (voxel[2] - (grid.nz - 1) / 2.0) * grid.dz};
}

Point3 voxelOfCentredMm(const dim& grid, const Point3& centredMm)
{
    return {centredMm[0] / grid.dx + (grid.nx - 1) * 0.5, centredMm[1] / grid.dy + (grid.ny - 1) * 0.5,
            centredMm[2] / grid.dz + (grid.nz - 1) * 0.5};
}

void ijk2xyz(float* T, int nx, int ny, int nz, float dx, float dy, float dz)
{
    for (int entry = 0; entry < 16; ++entry) {
        T[entry] = 0.0f;
    }
    // The origin is the grid's centre voxel position ((n - 1)/2 along each axis).
    T[0] = dx;
    // The extent (nx - 1) * dx is formed in float before the halving in double, so it can round
    // differently from voxelToCentredMm.
    T[3] = static_cast<float>(-((nx - 1) * dx * 0.5));
    T[5] = dy;
    T[7] = static_cast<float>(-((ny - 1) * dy * 0.5));
    T[10] = dz;
    T[11] = static_cast<float>(-((nz - 1) * dz * 0.5));
    T[15] = 1.0f;
}

void xyz2ijk(float* T, int nx, int ny, int nz, float dx, float dy, float dz)
{
    // Only an exact zero is refused; a NaN size passes through.
    if (dx == 0.0f || dy == 0.0f || dz == 0.0f) {
        std::printf("\nWarning: zero voxel dimensions encountered!\n");
        std::printf("\n");
        return;
    }
    // T is cleared only after the size check, so a refused call keeps its old contents.
    for (int entry = 0; entry < 16; ++entry) {
        T[entry] = 0.0f;
    }
    T[0] = static_cast<float>(1.0 / dx);
    // This shift is in voxels because the scale has already been applied: with dx = 2 and nx = 5,
    // x = -4 gives -2 + 2 = 0.
    T[3] = static_cast<float>((nx - 1) * 0.5);
    T[5] = static_cast<float>(1.0 / dy);
    T[7] = static_cast<float>((ny - 1) * 0.5);
    T[10] = static_cast<float>(1.0 / dz);
    T[11] = static_cast<float>((nz - 1) * 0.5);
    T[15] = 1.0f;
}

void xyz2ijk(float* T, dim grid) { xyz2ijk(T, grid.nx, grid.ny, grid.nz, grid.dx, grid.dy, grid.dz); }
