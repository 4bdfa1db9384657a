#pragma once

#include "common/dim.h"

// Writes the landmark point (x, y, z, 1), in centred millimetres of the grid, of the (possibly
// fractional) voxel position (i, j, k).
void voxelPointToMillimetres(const dim& grid, float i, float j, float k, float* point);
