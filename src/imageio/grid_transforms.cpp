/*
 * Fills 4x4 matrices, stored row by row, that convert between voxel indices and centred
 * millimetres. ijk2xyz and xyz2ijk are inverses of each other for the same grid, up to rounding.
 */
#include <cstdio>

#include "imageio/grid_transforms.h"

void ijk2xyz(float* T, int nx, int ny, int nz, float dx, float dy, float dz)
{
    for (int entry = 0; entry < 16; ++entry) {
        T[entry] = 0.0f;
    }
    // The origin is the grid's centre voxel position ((n - 1)/2 along each axis).
    T[0] = dx;
    // With nx = 5 and dx = 2 this is -4, so voxels 0 and 4 lie at -4 and +4 mm.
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
    for (int entry = 0; entry < 16; ++entry) {
        T[entry] = 0.0f;
    }
    T[0] = static_cast<float>(1.0 / dx);
    // The offset is in voxels, so dx has no part in it: -4 mm gives -4/2 + 2 = 0.
    T[3] = static_cast<float>((nx - 1) * 0.5);
    T[5] = static_cast<float>(1.0 / dy);
    T[7] = static_cast<float>((ny - 1) * 0.5);
    T[10] = static_cast<float>(1.0 / dz);
    T[11] = static_cast<float>((nz - 1) * 0.5);
    T[15] = 1.0f;
}

void xyz2ijk(float* T, dim grid) { xyz2ijk(T, grid.nx, grid.ny, grid.nz, grid.dx, grid.dy, grid.dz); }
