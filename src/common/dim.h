#pragma once

#include <cstddef>

// The geometry of a volume. nx, ny, nz, nt count columns (i), rows (j), slices (k) and volumes;
// dx, dy, dz are the voxel spacings in millimetres along i, j and k, dt the fourth-dimension spacing.
// Voxel (i, j, k) lies at index k*nx*ny + j*nx + i. No routine of the pipeline reads nt or dt.
struct dim {
    int nx = 0;
    int ny = 0;
    int nz = 0;
    int nt = 0;
    float dx = 0.0f;
    float dy = 0.0f;
    float dz = 0.0f;
    float dt = 0.0f;
};

// Number of voxels of one volume of the grid (nx*ny*nz), formed without 32-bit overflow.
inline std::size_t voxelCount(const dim& grid)
{
    return static_cast<std::size_t>(grid.nx) * static_cast<std::size_t>(grid.ny) * static_cast<std::size_t>(grid.nz);
}
