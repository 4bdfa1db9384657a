/*
 * Converts a voxel position through the grid's float matrix; the fourth component 1 brings in the
 * translation column.
 */
#include "landmarks/voxel_point.h"

#include "linalg/grid_frames.h"
#include "linalg/matrix.h"

void voxelPointToMillimetres(const dim& grid, float i, float j, float k, float* point)
{
    float toMillimetres[16];
    ijk2xyz(toMillimetres, grid.nx, grid.ny, grid.nz, grid.dx, grid.dy, grid.dz);
    const float voxel[4] = {i, j, k, 1.0f};
    multi(toMillimetres, 4, 4, voxel, 4, 1, point);
}
